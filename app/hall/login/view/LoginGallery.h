#pragma once
// The login views' gallery states; the gallery's main calls the folder's
// function, which calls one per file.
namespace hall {
namespace gallery {
class Registry;
struct Stage;

// The login scene's picture on the stage's running scene, for what the
// login road shows over it; made by the login screen's folder.
void putLoginPicture(Stage& s);
}  // namespace gallery

void addLoginViewGallery(gallery::Registry& r);
void addQuestionGallery(gallery::Registry& r);
void addSelectServerGallery(gallery::Registry& r);
void addProtectionGallery(gallery::Registry& r);
namespace loginAlerts {
void addGallery(gallery::Registry& r);
}

}  // namespace hall
