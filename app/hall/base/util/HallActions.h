#pragma once
// What the utility class asks of the features above the framework: the
// login controller, the user centre and the clipboard controller. The app's
// root implements it (ClientHallActions) and the context holds it, so the
// framework calls them without including them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hall {

class HallActions {
 public:
  virtual ~HallActions() = default;
  // False, with nothing done, when the controller that answers is not there.
  virtual bool bindingWx(std::function<void(int result)> callback) = 0;
  virtual bool loginByWx(std::function<void(int result)> callback) = 0;
  virtual bool checkServerStatus(std::int64_t roomId) = 0;
  // Ends the login controller's work before the login scene comes back.
  virtual void endLogin() = 0;
  // Through the context's clipboard controller.
  [[nodiscard]] virtual bool setClipboardText(std::string_view text) = 0;
  virtual void getClipboardText(std::function<void(const std::string&)> callback) = 0;
};

}  // namespace hall
