#pragma once
// UserCenterHeadIcon (module "app.hall.userinfo.view.UserHeadIcon"): a
// player's avatar chosen by face id, centred on the node's origin,
// optionally scaled to a wanted width and cut to a circle by the lobby
// sheet's "dt_tx.png". The plain picture reports taps with
// MSG_HEADICON_CLICKED {id, btn}; a clipped one takes none. It listens to
// nothing: its owner refreshes it with updateTexture.
//
// Creation options, all optional: "_size" [w, h] (only the width counts),
// "_id" face id, "_accountID" (taken only with "_id"), "_clip" (only the
// boolean true clips, and only with "_size").
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/nodes/Picture.h"
#include "engine/scene/Node.h"

namespace engine {
class ClippingNode;
class ImageView;
}  // namespace engine

namespace hall {

struct AppContext;
class MsgEvent;
class NetSprite;
class Player;
class UiFramework;

class UserCenterHeadIcon : public engine::Node {
 public:
  static constexpr std::string_view kModule = "app.hall.userinfo.view.UserHeadIcon";
  static constexpr std::string_view kLobbyAtlas = "ui/p_lobby.plist";
  static constexpr std::string_view kStencilFrame = "dt_tx.png";
  // The seven pictures serve every face id, system or custom.
  static constexpr int kPictureCount = 7;
  // The tapped picture's name, carried as the broadcast's "btn".
  static constexpr std::string_view kPictureName = "head_icon";
  static constexpr std::string_view kColourError = "颜色格式错误";
  static constexpr std::string_view kNoUid = "没有输入uid";

  struct Services {
    UiFramework& fw;
    MsgEvent& bus;
    const Player& player;
  };

  UserCenterHeadIcon(Services services, const engine::Value& options);
  ~UserCenterHeadIcon() override;
  // Null without a UI context (nothing is drawn).
  static std::shared_ptr<UserCenterHeadIcon> create(Services services, const engine::Value& options = {});
  static std::shared_ptr<UserCenterHeadIcon> create(AppContext& ctx, const engine::Value& options = {});

  // "platform/userData/res/head/icon_<face id mod 7>.png", floored.
  static std::string pictureName(std::int64_t faceId);
  // True for robot players' ids (AI_User_id, both ends included); none,
  // with a log line, without an id.
  static std::optional<bool> checkAIuserid(std::optional<std::int64_t> accountId);

  // Missing ids are the player's current ones.
  void updateTexture(std::optional<std::int64_t> headId = std::nullopt,
                     std::optional<std::int64_t> accountId = std::nullopt);
  engine::ImageView* getHeadImg() const { return picture_; }
  // The picture's own size, before scaling.
  engine::Size getHeadBgSize() const;
  void setHeadGray(bool gray);
  // A record {r, g, b} of bytes; anything else only logs.
  void setHeadColor(const engine::Value& colour);

  // The avatar at that address through a forced URL image: a cached copy
  // is shown at once, else the download runs hidden under the widget.
  void downloadHead(const std::string& url);
  // The download's answer: the file on success, face 1 on failure.
  void win32NetSpriteCallBack(bool ok, const std::string& path);

  std::int64_t faceId() const { return faceId_; }
  std::int64_t accountId() const { return accountId_; }
  const std::string& shownPicture() const { return pictureName_; }
  bool isClipped() const { return clip_ && wantedSize_.has_value(); }
  engine::ClippingNode* clipper() const { return clipper_; }
  bool isGray() const { return gray_; }
  NetSprite* download() const { return download_; }

 private:
  // Picks the picture by face id and shows it (clipped when asked).
  void loadHead();
  // A file (or frame) into the current picture, scaled to the wanted width.
  void showPicture(const std::string& name, bool frame);
  void scaleToWidth(engine::ImageView& image) const;
  void onTapped();

  Services services_;
  std::int64_t faceId_ = 0;
  std::int64_t accountId_ = 0;
  std::string pictureName_;
  std::optional<engine::Size> wantedSize_;
  bool clip_ = false;
  bool gray_ = false;
  engine::ImageView* picture_ = nullptr;   // a child (or the clipper's)
  engine::ClippingNode* clipper_ = nullptr;  // a child
  NetSprite* download_ = nullptr;            // a child while it runs
  engine::Picture colours_;  // the picture before greying
};

}  // namespace hall
