// The user centre's gallery states: the personal window's two tabs and its
// picker, the nickname form, the phone form in both modes mid-countdown,
// the gift prompt and the settings panel, with a player of our own.
#include <memory>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "app/newHall/childLayer/ChangeNameLayer.h"
#include "app/newHall/childLayer/PhoneRegisterLayer.h"
#include "app/newHall/childLayer/RegisterGoldLayer.h"
#include "app/newHall/childLayer/SetLayer.h"
#include "app/newHall/childLayer/UserCenterViews.h"
#include "app/newHall/childLayer/UserInfoLayer.h"
#include "engine/scene/Director.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"

namespace hall {
namespace {

// A state's own player, bus and countdowns, kept by a node of the window so
// they go with it.
struct Look : engine::Node {
  // The countdowns run on the scheduler passed in, here the director's, so they advance with the
  // stage.
  explicit Look(engine::Scheduler& scheduler) : cool(scheduler) {}
  Player player;
  MsgEvent bus;
  SmsCoolTimeList cool;
};

// Builds the sample player. Face 14 is the fourth head of the male set, sex 0 lights the male
// sign, and 987654321 hundredths stand for 9876543.21 coins.
std::shared_ptr<Look> makeLook(gallery::Stage& s) {
  auto look = std::make_shared<Look>(s.fw.director().scheduler());
  look->player.setNickName("欢乐玩家8866");
  look->player.setAccountID(10086321);
  look->player.setGoldCoinHundredths(987654321);
  look->player.setFaceID(14);
  look->player.setSex(0);
  look->cool.init();
  return look;
}

// The result refers to the look's player, bus and countdowns without owning them, so the look must
// live as long as the window that gets it; keep() sees to that. With no preferences set, sliders
// start at 0 and store nothing.
UserCenterServices services(Look& look) {
  UserCenterServices s{look.player, look.bus};
  s.cool = &look.cool;
  return s;
}

// Hangs the look under the finished window, which ties their lifetimes together. A window that
// could not be built comes back as null, and the look then goes with the caller's last reference.
template <typename W>
std::shared_ptr<engine::Node> keep(std::shared_ptr<W> window, std::shared_ptr<Look> look) {
  if (!window) return nullptr;
  window->addChild(look);
  return window;
}

// As a child of the hall screen, which squeezes its 720 design units into
// a window wider than 16:9.
std::shared_ptr<engine::Node> inHall(gallery::Stage& s, std::shared_ptr<engine::Node> window) {
  // At a height of 720 or more the window is returned bare. At 640 it is wrapped in a node whose
  // vertical scale is 640 / 720, about 0.89, with the width left alone.
  if (!window || s.visible.height >= 720) return window;
  auto hall = engine::Node::create();
  hall->setScale(1.0f, s.visible.height / 720.0f);
  hall->addChild(window);
  return hall;
}

std::shared_ptr<engine::Node> phoneForm(gallery::Stage& s, std::optional<PhoneRegisterLayer::OpenType> type,
                                        std::size_t slot, int left) {
  auto look = makeLook(s);
  // The countdown is set before the form is made, so the form is built with it already running.
  // The slot has to fit the mode: the states below use 1 for registering and 3 for resetting.
  look->cool.setSmsCoolTimeList(left, slot);
  auto form = PhoneRegisterLayer::create(s.fw, services(*look), type);
  if (!form) return nullptr;
  // Sample input goes into whichever of the three fields the layout has; a missing one is passed
  // over.
  if (auto* f = dynamic_cast<engine::TextField*>(form->node("textField_phoneField"))) f->setString("13912345678");
  if (auto* f = dynamic_cast<engine::TextField*>(form->node("textField_passwordField"))) f->setString("abc12345");
  if (auto* f = dynamic_cast<engine::TextField*>(form->node("textField_rePasswordField"))) f->setString("abc12345");
  s.settle = 1.2;
  return inHall(s, keep(form, look));
}

}  // namespace

void addUserCenterGallery(gallery::Registry& r) {
  // These are the layouts of the windows that the states below pass through inHall().
  for (std::string_view layout : {UserInfoLayer::kLayout, UserInfoLayer::kPickerLayout, PhoneRegisterLayer::kLayout})
    r.fitsWindow(std::string(layout));
  r.add("UserInfoLayer", "information", [](gallery::Stage& s) {
    auto look = makeLook(s);
    return inHall(s, keep(UserInfoLayer::create(s.fw, services(*look)), look));
  });
  // The return type is spelled out because the body returns both nullptr and a node pointer, which
  // a lambda cannot reconcile by itself.
  r.add("UserInfoLayer", "settings tab", [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    auto look = makeLook(s);
    auto w = UserInfoLayer::create(s.fw, services(*look));
    if (!w) return nullptr;
    w->showTab(false);
    // Without preferences both sliders would stand at 0, so the state sets visible positions by
    // hand.
    if (auto* m = dynamic_cast<engine::Slider*>(w->node("slider_music"))) m->setPercent(60);
    if (auto* v = dynamic_cast<engine::Slider*>(w->node("slider_voice"))) v->setPercent(35);
    return inHall(s, keep(w, look));
  });
  r.add("UserInfoLayer", "avatar picker, male set, slot 4", [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    auto look = makeLook(s);
    auto w = UserInfoLayer::create(s.fw, services(*look));
    if (!w) return nullptr;
    w->showPicker(true);
    // The set must be chosen before the slot: chooseSet() falls back to slot 1 and face 11, and
    // pickSlot(4) then turns that into face 14. In the other order the pick would be lost.
    w->chooseSet(true);
    w->pickSlot(4);
    return inHall(s, keep(w, look));
  });
  r.add("ChangeNameLayer", "typed", [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    auto look = makeLook(s);
    // The form takes its words from a lambda here, where the personal window reads them with
    // fromFiles(), so the state does not lean on those files.
    auto w = ChangeNameLayer::create(s.fw, services(*look), SensitiveWords([] { return std::string(); }));
    if (!w) return nullptr;
    if (w->field()) w->field()->setString("新的昵称abc");
    return keep(w, look);
  });
  r.add("PhoneRegisterLayer", "register, 42 s left", [](gallery::Stage& s) {
    return phoneForm(s, PhoneRegisterLayer::OpenType::Register, 1, 42);
  });
  r.add("PhoneRegisterLayer", "reset, 42 s left", [](gallery::Stage& s) {
    return phoneForm(s, PhoneRegisterLayer::OpenType::Reset, 3, 42);
  });
  r.add("RegisterGoldLayer", "gift", [](gallery::Stage& s) {
    auto look = makeLook(s);
    return keep(RegisterGoldLayer::create(s.fw, services(*look)), look);
  });
  r.add("GameSetLayer", "panel", [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    auto look = makeLook(s);
    auto w = GameSetLayer::create(s.fw, services(*look));
    if (!w) return nullptr;
    if (auto* m = dynamic_cast<engine::Slider*>(w->node("Slider_Music"))) m->setPercent(80);
    if (auto* e = dynamic_cast<engine::Slider*>(w->node("Slider_Effect"))) e->setPercent(50);
    return keep(w, look);
  });
}

}  // namespace hall
