#pragma once
// The mail folder's views and gallery states.
namespace hall {
struct AppContext;
class ViewRegistry;
namespace gallery {
class Registry;
}
}  // namespace hall

namespace hall::mail {

// MailContent: {"index": n} the mail at that position of the box, or
// {"content": text} a bulletin.
void registerMailViews(ViewRegistry& registry, AppContext& ctx);
void addMailGallery(gallery::Registry& r);

}  // namespace hall::mail
