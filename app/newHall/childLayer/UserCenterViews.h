#pragma once
// The user centre's windows in the view registry: the personal window and
// the registration-gift prompt that the hall screen opens, the settings
// panel (opened by nothing), and the login screen's phone form in Reset
// mode (AppContext::phoneRegisterLayer). Each window takes its services
// from the context when it is made.
namespace hall {

class ViewRegistry;
struct AppContext;
struct UserCenterServices;
namespace gallery {
class Registry;
}

void registerUserCenterViews(ViewRegistry& registry, AppContext& ctx);
// The user centre's gallery states.
void addUserCenterGallery(gallery::Registry& r);

}  // namespace hall
