#pragma once
// The user screens' gallery states (the user agreement's).
namespace hall {
namespace gallery {
class Registry;
}

void addUserInfoGallery(gallery::Registry& r);

}  // namespace hall
