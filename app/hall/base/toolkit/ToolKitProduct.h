#pragma once
// The utility class's product and function-node queries, and the ways out
// of the hall: the exit prompts of the official and store channels, ending
// the application and going back to the login scene.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/scene/Node.h"

namespace hall {

struct AppContext;
class ConfigUtil;
class DlgAlert;

class ToolKitProduct {
 public:
  ToolKitProduct() = delete;
  static constexpr std::string_view kInvalidId = "ERROR: 传  入  的  节  点  id  无  效  ！";
  static constexpr std::string_view kNoRow = "********读取节点信息失败*********";
  static constexpr std::string_view kNoParent = "********获取父节点信息失败*********";
  static constexpr std::string_view kNoProduct = "[ERROR]: get nil when attempt to get function database name!";
  static constexpr std::string_view kSwitchAccountLayer = "src.app.hall.userinfo.view.UserAccountLoginLayer";
  static constexpr std::string_view kLoginScene = "app.hall.login.view.LoginScene";

  // --- the node tree ---------------------------------------------------------
  static std::optional<std::int64_t> getParentFuncid(ConfigUtil& design, std::optional<std::int64_t> nodeId);
  // Follows the parents to the node whose father is 0; nothing for an
  // invalid id, a missing row or a cycle.
  static std::optional<std::int64_t> getRootFuncid(ConfigUtil& design, std::optional<std::int64_t> nodeId);

  // --- the product -------------------------------------------------------------
  static std::pair<bool, std::int64_t> isSinglePack(AppContext& ctx);
  // The product's hall icon layout (2 when unknown); the row is kept in
  // ctx.g_ProdAndEntry after the first find.
  static std::int64_t getLobbyShowType(AppContext& ctx);
  static bool showBigCion(AppContext& ctx);
  static std::optional<std::pair<std::int64_t, std::int64_t>> getRoomCardGiveRate(ConfigUtil& design);
  static int checkRoomType(AppContext& ctx);

  // Hidden (1), shown greyed and unusable (2), shown and usable (0) by the
  // node's status; unchanged when the node has no status.
  static void setBtnStatusByFuncStatus(ConfigUtil& design, engine::Node& node, std::int64_t nodeId);

  // --- prompts and exits ---------------------------------------------------------
  static std::shared_ptr<DlgAlert> toPhoneBunding(AppContext& ctx, std::shared_ptr<DlgAlert> dialog = nullptr,
                                                  std::optional<std::int64_t> nodeId = std::nullopt,
                                                  std::optional<bool> show = std::nullopt);
  static void toRegularAccount(AppContext&, std::shared_ptr<DlgAlert>, std::int64_t, bool) {}
  static void ShowExitGame(AppContext& ctx);
  static std::shared_ptr<DlgAlert> ZxrExitGame(AppContext& ctx);
  static std::shared_ptr<DlgAlert> ThirdpartyExitGame(AppContext& ctx);
  // Android asks the store SDK; elsewhere no SDK confirms, so it exits.
  static void reqThirdExitGame(AppContext& ctx);
  static void exitGame(AppContext& ctx);
  // Heartbeat stopped, both login connections closed, the login scene anew.
  static void returnToLoginScene(AppContext& ctx);

  static bool isDebug() { return true; }
  static bool checkUserData(const std::weak_ptr<engine::Node>& object);
  static bool checkUserData(std::nullptr_t);
};

}  // namespace hall
