#pragma once
// The utility class's calls into the features, on the context's controllers.
#include "app/hall/base/util/HallActions.h"

namespace hall {

struct AppContext;

class ClientHallActions : public HallActions {
 public:
  // The context must outlive this object (it owns it).
  explicit ClientHallActions(AppContext& ctx) : ctx_(ctx) {}

  bool bindingWx(std::function<void(int result)> callback) override;
  bool loginByWx(std::function<void(int result)> callback) override;
  bool checkServerStatus(std::int64_t roomId) override;
  void endLogin() override;
  [[nodiscard]] bool setClipboardText(std::string_view text) override;
  void getClipboardText(std::function<void(const std::string&)> callback) override;

 private:
  AppContext& ctx_;
};

}  // namespace hall
