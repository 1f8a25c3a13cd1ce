/*
 * Shows a player's avatar from a bundled picture or a downloaded file. create() builds the hidden
 * picture and its tap handler, then loadHead() picks the file by face id and, for a clipped icon,
 * rebuilds the picture inside a round mask. Downloads later replace only the texture, through
 * showPicture(), so the mask and the wanted width stay in force. The child pointers are plain
 * observers: the node tree owns the children, so whoever removes one must also reset or replace
 * its pointer.
 */
#include "app/hall/userinfo/view/UserHeadIcon.h"

#include <cstdio>
#include <filesystem>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/toolkit/ToolKitStartup.h"
#include "app/hall/base/ui/SmallWidgets.h"
#include "app/hall/base/ui/ToolKitNodes.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UrlImage.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Log.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/ImageView.h"

namespace hall {

namespace {

std::optional<std::int64_t> intOption(const engine::Value& options, std::string_view key) {
  const engine::Value* v = options.isRecord() ? options.find(key) : nullptr;
  if (!v || !v->isNumber()) return std::nullopt;
  return v->asInt();
}

// Both numbers are required although only the width is used for scaling: [80] alone gives no size,
// and so neither scaling nor clipping.
std::optional<engine::Size> sizeOption(const engine::Value& options) {
  const engine::Value* v = options.isRecord() ? options.find("_size") : nullptr;
  if (!v || !v->isList() || v->asList().size() < 2) return std::nullopt;
  const auto& l = v->asList();
  if (!l[0].isNumber() || !l[1].isNumber()) return std::nullopt;
  return engine::Size{static_cast<float>(l[0].asDouble()), static_cast<float>(l[1].asDouble())};
}

}  // namespace

UserCenterHeadIcon::UserCenterHeadIcon(Services services, const engine::Value& options) : services_(services) {
  const auto id = intOption(options, "_id");
  faceId_ = id.value_or(services_.player.getFaceID());
  // An account without its face would name someone else's avatar.
  const auto account = id ? intOption(options, "_accountID") : std::nullopt;
  accountId_ = account.value_or(services_.player.getAccountID());
  wantedSize_ = sizeOption(options);
  const engine::Value* clip = options.isRecord() ? options.find("_clip") : nullptr;
  clip_ = clip && clip->isBool() && clip->asBool();
}

UserCenterHeadIcon::~UserCenterHeadIcon() = default;

// The constructor only reads options; the picture is made here because the tap handler needs a
// weak pointer to an icon already owned by a shared one. An icon built by the constructor alone
// has no picture.
std::shared_ptr<UserCenterHeadIcon> UserCenterHeadIcon::create(Services services, const engine::Value& options) {
  engine::UiContext* ui = services.fw.ui();
  if (!ui) return nullptr;
  auto icon = std::make_shared<UserCenterHeadIcon>(services, options);
  ToolKitStartup::registDistructor(*icon, [] { engine::log::print("UserCenterHeadIcon: gone"); });
  auto image = engine::ImageView::create(*ui);
  image->setName(std::string(kPictureName));
  image->setAnchorPoint({0.5f, 0.5f});
  image->setTouchEnabled(true);
  image->setVisible(false);
  // The image is the icon's child, so a shared pointer in its handler would form a cycle and the
  // icon would never be freed.
  std::weak_ptr<UserCenterHeadIcon> weak = icon;
  services.fw.adapter().registClickCallBack(image.get(), [weak](engine::Widget&) {
    if (auto self = weak.lock()) self->onTapped();
  });
  icon->picture_ = image.get();
  icon->addChild(image);
  icon->loadHead();
  return icon;
}

std::shared_ptr<UserCenterHeadIcon> UserCenterHeadIcon::create(AppContext& ctx, const engine::Value& options) {
  if (!ctx.uiFramework) return nullptr;
  return create(Services{*ctx.uiFramework, ctx.bus, ctx.player}, options);
}

std::string UserCenterHeadIcon::pictureName(std::int64_t faceId) {
  // In C++ the remainder takes the sign of the dividend, so negative ids need the correction: -1
  // gives -1 and then 6, while 7 gives 0 and 8 gives 1.
  std::int64_t i = faceId % kPictureCount;
  if (i < 0) i += kPictureCount;
  char name[64];
  std::snprintf(name, sizeof name, "platform/userData/res/head/icon_%d.png", static_cast<int>(i));
  return name;
}

std::optional<bool> UserCenterHeadIcon::checkAIuserid(std::optional<std::int64_t> accountId) {
  if (!accountId) {
    engine::log::print(kNoUid);
    return std::nullopt;
  }
  return GlobalDefine::AI_User_id.contains(*accountId);
}

// An omitted id falls back to the player's own value, not to the one held so far: passing only a
// head id also switches the account to the player's.
void UserCenterHeadIcon::updateTexture(std::optional<std::int64_t> headId, std::optional<std::int64_t> accountId) {
  if (picture_) picture_->setVisible(false);
  faceId_ = headId.value_or(services_.player.getFaceID());
  accountId_ = accountId.value_or(services_.player.getAccountID());
  loadHead();
}

// Loads the plain picture first. A clipped icon then replaces it with a new image under a new
// mask; without a UI context it keeps the picture it has.
void UserCenterHeadIcon::loadHead() {
  pictureName_ = pictureName(faceId_);
  showPicture(pictureName_, false);
  engine::UiContext* ui = services_.fw.ui();
  if (isClipped() && ui) {
    if (!ui->frames.addSpriteFramesWithFile(kLobbyAtlas)) engine::log::warn("UserCenterHeadIcon: no atlas", kLobbyAtlas);
    auto stencil = engine::Sprite::createWithFrame(*ui, kStencilFrame);
    // The mask is scaled to the wanted width just like the picture, so the two match whatever size
    // the sheet's frame has.
    if (const float w = stencil->getContentSize().width; w > 0) stencil->setScale(wantedSize_->width / w);
    // The newest clipped picture replaces the one shown before.
    if (clipper_) clipper_->removeFromParent();
    else if (picture_) picture_->removeFromParent();
    auto image = engine::ImageView::create(*ui);
    image->setName(std::string(kPictureName));
    picture_ = image.get();
    colours_ = {};
    // System faces may come from the sheet; the pictures serve where it has none.
    const bool frame = faceId_ <= GlobalDefine::SystemHeadMax && ui->frames.contains(pictureName_);
    showPicture(pictureName_, frame);
    auto clip = ClipperRound::clipperHead(*ui, std::shared_ptr<engine::Node>(stencil), image);
    clipper_ = clip.get();
    addChild(clip);
  }
  // showPicture() has dropped the grey texture, so a grey icon has to be greyed again for its new
  // face.
  if (gray_) setHeadGray(true);
  if (picture_) picture_->setVisible(true);
}

void UserCenterHeadIcon::showPicture(const std::string& name, bool frame) {
  if (!picture_) return;
  // The saved colours belong to the previous texture; if kept, switching grey off would bring the
  // old face back.
  colours_ = {};
  picture_->loadTexture(name, frame ? engine::ImageSource::Frame : engine::ImageSource::File);
  scaleToWidth(*picture_);
}

void UserCenterHeadIcon::scaleToWidth(engine::ImageView& image) const {
  const float w = image.getContentSize().width;
  // A wanted width of 80 and a picture 160 wide give a scale of 0.5. A width of zero leaves the
  // scale alone and avoids a division by zero.
  if (wantedSize_ && w > 0) image.setScale(wantedSize_->width / w);
}

engine::Size UserCenterHeadIcon::getHeadBgSize() const { return picture_ ? picture_->getContentSize() : engine::Size{}; }

void UserCenterHeadIcon::setHeadGray(bool gray) {
  // Remembered even when there is no picture to grey yet, so that a later loadHead() can apply it.
  gray_ = gray;
  if (!picture_ || !picture_->picture()) return;
  if (gray) {
    // A filled colours_ means the picture is grey already. Going on would save the grey version as
    // the original and lose the colours.
    if (colours_) return;
    colours_ = picture_->picture();
    engine::Picture grey = colours_;
    grey.texture = ToolKitNodes::greyCopy(*colours_.texture);
    picture_->setPicture(std::move(grey));
  } else if (colours_) {
    picture_->setPicture(colours_);
    colours_ = {};
  }
}

void UserCenterHeadIcon::setHeadColor(const engine::Value& colour) {
  auto byte = [&](std::string_view key) -> std::optional<std::uint8_t> {
    const engine::Value* v = colour.isRecord() ? colour.find(key) : nullptr;
    if (!v || !v->isInt() || v->asInt() < 0 || v->asInt() > 255) return std::nullopt;
    return static_cast<std::uint8_t>(v->asInt());
  };
  const auto r = byte("r"), g = byte("g"), b = byte("b");
  // All three components must be valid: {r: 255, g: 0, b: 256} changes nothing, since 256 does not
  // fit a byte.
  if (!r || !g || !b) {
    engine::log::print(kColourError);
    return;
  }
  if (picture_) picture_->setColor({*r, *g, *b});
}

void UserCenterHeadIcon::onTapped() {
  services_.bus.sendMsg(MSG_HEADICON_CLICKED, engine::Value::record({{"id", faceId_}, {"btn", kPictureName}}));
}

void UserCenterHeadIcon::downloadHead(const std::string& url) {
  engine::UiContext* ui = services_.fw.ui();
  if (!ui || url.empty()) return;
  // Robot accounts get false. The cache lookup and the download must receive the same flag, so
  // that both refer to the same file.
  const bool jpg = !checkAIuserid(accountId_).value_or(false);
  const std::string cached = services_.fw.netSprites().cachePath(url, jpg);
  std::error_code ec;
  // With the error_code overload a file system error counts as not cached, and the download goes
  // ahead instead of an exception being thrown.
  if (std::filesystem::is_regular_file(cached, ec)) {
    pictureName_ = cached;
    showPicture(cached, false);
    if (picture_) picture_->setVisible(true);
    return;
  }
  // A newer request takes the place of one still running, so at most one download sprite hangs
  // under the icon.
  if (download_) download_->removeFromParent();
  std::weak_ptr<UserCenterHeadIcon> weak = std::static_pointer_cast<UserCenterHeadIcon>(shared_from_this());
  auto sprite = NetSprite::create(*ui, services_.fw.netSprites(), url, true,
                                  [weak](bool ok, const std::string& path) {
                                    if (auto self = weak.lock()) self->win32NetSpriteCallBack(ok, path);
                                  },
                                  jpg);
  // The sprite serves only to fetch the file; the current face stays visible until the answer
  // arrives.
  sprite->setVisible(false);
  download_ = sprite.get();
  addChild(sprite);
}

void UserCenterHeadIcon::win32NetSpriteCallBack(bool ok, const std::string& path) {
  if (download_) {
    download_->removeFromParent();
    download_ = nullptr;
  }
  if (ok) {
    pictureName_ = path;
    showPicture(path, false);
    if (picture_) picture_->setVisible(true);
    return;
  }
  // No avatar list is kept on this client: the first system face stands in.
  faceId_ = 1;
  loadHead();
}

}  // namespace hall
