#pragma once
// UserInfoLayer ("app.newHall.childLayer.UserInfoLayer"): the personal
// window of the hall on "dt/DTNewPersonlView", with the avatar picker on
// "dt/ModifyIcon". Information tab: sex, portrait, nickname, account id
// with copy, gold, the binding, nickname, recharge and phone forms and the
// logout; settings tab: the music and sound sliders, stored under "music"
// and "sound" whenever the window goes (closed, or cleaned up at a logout).
//
// The nickname and the portrait change only by the server's answers
// (MSG_CHANGE_NICKNAME_SUCCES, MSG_CHANGE_HEADICON_ASK). The picker starts
// on the female set with slot 1 marked and selection 1, whatever the
// current avatar; a face id outside 1-20 shows the default head.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/QXLayer.h"
#include "app/newHall/childLayer/UserCenterServices.h"

namespace engine {
class CheckBox;
class ImageView;
class Slider;
class Text;
}  // namespace engine

namespace hall {

class ChangeNameLayer;

class UserInfoLayer : public QXLayer {
 public:
  HALL_CLASS_NAME(UserInfoLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.UserInfoLayer";
  static constexpr std::string_view kLayout = "dt/DTNewPersonlView";
  static constexpr std::string_view kPickerLayout = "dt/ModifyIcon";
  static constexpr std::string_view kHeadSheet = "common/head/head.plist";
  static constexpr std::string_view kDefaultHead = "head_default.png";
  static constexpr std::string_view kChargeLayer = "app.hall.charge.ChargeLayer";
  static constexpr std::string_view kBindBankLayer = "app.newHall.childLayer.BindYHKLayer";
  static constexpr std::string_view kBindAlipayLayer = "app.newHall.childLayer.BindZFBLayer";
  static constexpr std::string_view kCopied = "复制成功";
  static constexpr std::string_view kCopyFailed = "复制失败";
  static constexpr std::string_view kRenamed = "修改成功！";
  static constexpr int kNameFormZ = 2, kPhoneFormZ = 3000, kChildZ = 10;

  UserInfoLayer(UiFramework& fw, UserCenterServices services);
  ~UserInfoLayer() override;
  static std::shared_ptr<UserInfoLayer> create(UiFramework& fw, UserCenterServices services);

  // The head frame of a system avatar; the default head outside 1-20.
  static std::string headFrame(std::int64_t faceId);

  void closeFunc() override;
  void onCleanup() override;

  engine::Node* node(std::string_view name) const;
  engine::Node* pickerNode(std::string_view name) const;
  std::int64_t selection() const { return selected_; }
  std::shared_ptr<ChangeNameLayer> nameForm() const { return nameForm_.lock(); }
  // The head frame the portrait shows.
  const std::string& portraitFrame() const { return portraitFrame_; }
  // Steps of the controls, public for the gallery's states.
  void showPicker(bool shown);
  void showTab(bool info);
  void chooseSet(bool male);
  void pickSlot(int slot);

 private:
  bool build();
  bool buildPicker();
  void onTouch(engine::Widget& sender);
  void onPickerTouch(engine::Widget& sender);
  void markSlot(int slot);
  void setPortrait(std::int64_t faceId);
  void saveSliders();
  void openChild(std::string_view path, int z);
  void openNameForm();
  void openPhoneForm();
  void copyAccount();
  void logout();
  void onAvatarAnswer(const engine::Value& answer);
  void onNicknameAnswer(std::int64_t code);

  UserCenterServices services_;
  MsgOwner busOwner_;
  std::shared_ptr<engine::Node> root_, picker_;
  engine::ImageView* portrait_ = nullptr;
  engine::Text* nickname_ = nullptr;
  engine::Slider* music_ = nullptr;
  engine::Slider* voice_ = nullptr;
  engine::CheckBox* female_ = nullptr;
  engine::CheckBox* male_ = nullptr;
  std::weak_ptr<ChangeNameLayer> nameForm_;
  std::string portraitFrame_;
  std::int64_t selected_ = 1;
  bool saved_ = false;
};

}  // namespace hall
