#pragma once
// SelectServerDlg ("app.hall.login.view.TestLogin"): the debug build's
// picker of the login server and the product, on the login scene. It lists
// the configured login address and the local test server, keeps the choice
// in the preferences "debug_select_server" and "debug_select_product", and
// its login button logs in at the address and product shown. It stays open
// until the login scene goes; a tap beside it does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/ZxrDialog.h"

namespace engine {
class Node;
class Preferences;
class Widget;
}  // namespace engine

namespace hall {

struct AppContext;
struct GlobalConf;
class ViewRegistry;

class LoginLayerScene;

class SelectServerDlg : public ZxrDialog {
 public:
  HALL_CLASS_NAME(SelectServerDlg)
  static constexpr std::string_view kModule = "app.hall.login.view.TestLogin";
  static constexpr std::string_view kLayout = "csb/common/select_server_layer";
  static constexpr std::string_view kServerKey = "debug_select_server";
  static constexpr std::string_view kProductKey = "debug_select_product";

  struct Deps {
    GlobalConf& conf;
    // Null: nothing is remembered.
    engine::Preferences* prefs = nullptr;
    std::string testAddress;
    // The scene's login controller's login.
    std::function<void()> login;
  };

  SelectServerDlg(UiFramework& fw, Deps deps);
  // On the scene's login controller.
  static std::shared_ptr<SelectServerDlg> create(AppContext& ctx, LoginLayerScene& scene);
  static std::shared_ptr<SelectServerDlg> create(UiFramework& fw, Deps deps);

  const std::vector<std::string>& addresses() const { return addresses_; }
  const std::string& currentAddress() const { return current_; }
  std::optional<int> product() const { return product_; }
  engine::Node* node(std::string_view name) const;
  // The address list or the login button: one of them shows.
  void showList(bool on);

  // A product text the picker takes: a three-digit number (100-999); the
  // channel id is those digits and the channel's own seven.
  static std::optional<int> productOf(std::string_view text);

 private:
  void onTouch(engine::Widget& sender);
  void fillList();
  void refresh();
  void select(const std::string& address);
  void onLogin();

  Deps deps_;
  std::shared_ptr<engine::Node> layout_;
  std::vector<std::string> addresses_;
  std::string current_;
  std::optional<int> product_;
};

// The picker under its module path, on ctx's login controller.
void registerSelectServerViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
