/*
 * Forwards the utility class's requests to whichever controllers the context holds at the moment
 * of the call. The login and user centre controllers may be absent, so each call looks them up
 * anew.
 */
#include "app/ClientHallActions.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/clipboardText/ClipboardTextController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/LoginController.h"
#include "app/newHall/message/UserCenterController.h"

namespace hall {

// True means only that the request was handed over; on false the callback is dropped without being
// called.
bool ClientHallActions::bindingWx(std::function<void(int result)> callback) {
  if (!ctx_.globals.g_UserCenterController) return false;
  ctx_.globals.g_UserCenterController->bingdingWx(std::move(callback));
  return true;
}

bool ClientHallActions::loginByWx(std::function<void(int result)> callback) {
  if (!ctx_.loginController) return false;
  ctx_.loginController->loginByWx(std::move(callback));
  return true;
}

bool ClientHallActions::checkServerStatus(std::int64_t roomId) {
  if (!ctx_.loginController) return false;
  ctx_.loginController->checkServerStatus(roomId);
  return true;
}

// Without a login controller there is nothing to end, and the call does nothing.
void ClientHallActions::endLogin() {
  if (ctx_.loginController) ctx_.loginController->onDestory();
}

bool ClientHallActions::setClipboardText(std::string_view text) {
  return ClipboardTextController::getInstance(ctx_).setClipboardText(text);
}

void ClientHallActions::getClipboardText(std::function<void(const std::string&)> callback) {
  ClipboardTextController::getInstance(ctx_).getClipboardText(std::move(callback));
}

}  // namespace hall
