/*
 * Runs the settings window with its four switches: music, sound, vibration and voice. The switch
 * fields are read from the utilities once at construction; from then on a tap flips a field,
 * passes it to its utility and redraws all switches from the fields. State 0 is drawn as on and 1
 * as off. Music alone is applied after a delay, so its field can be ahead of the utility until
 * applyMusic runs.
 */
#include "app/hall/set/view/NewSettingLayer.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "native/NativeBridge.h"

namespace hall {

NewSettingLayer::NewSettingLayer(AppContext& ctx) : ZxrDialog(*ctx.uiFramework), ctx_(ctx) {
  myInit();
  setupViews();
}

// The music utility answers true for on, so its answers are turned round into 0 for on; the
// vibration and voice values are taken as they are. Without a utility the fields keep their
// initial values.
void NewSettingLayer::myInit() {
  if (ctx_.gameMusicUtil) {
    music_type = ctx_.gameMusicUtil->getMusicStatus() ? 0 : 1;
    sound_type = ctx_.gameMusicUtil->getSoundStatus() ? 0 : 1;
  }
  if (ctx_.gameSwitchUtil) {
    vib_type = ctx_.gameSwitchUtil->getVibrateStatus();
    voice_type = ctx_.gameSwitchUtil->getVoiceStatus();
  }
}

// If the layout does not load, layout_ stays null and the drawing methods do nothing.
void NewSettingLayer::setupViews() {
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouchCallback(sender); });
  if (!layout_) return;
  addChild(layout_);
  updateViews();
}

engine::Node* NewSettingLayer::node(std::string_view name) const {
  return layout_ ? layout_->findDescendant(name) : nullptr;
}

// Works on the layout passed in and reads no switch field. The button's first child is the mark
// for on, its second the one for off; a button with fewer children is accepted.
void NewSettingLayer::drawSwitch(engine::Node& layout, std::string_view button, std::string_view knob, int state) {
  auto* btn = dynamic_cast<engine::Button*>(layout.findDescendant(button));
  if (!btn) return;
  const auto& marks = btn->getChildren();
  if (marks.size() > 0) marks[0]->setVisible(state == 0);
  if (marks.size() > 1) marks[1]->setVisible(state == 1);
  const std::string_view image = state == 0 ? kOnImage : kOffImage;
  btn->loadTextures(image, image, image, engine::ImageSource::Frame);
  // The knob's x is measured from the button's centre line, left for on and right for off, so
  // repeated draws do not add up. Its y is left to arrangeRows.
  if (engine::Node* k = layout.findDescendant(knob))
    k->setPosition({btn->getPosition().x + (state == 0 ? -kKnobOffset : kKnobOffset), k->getPosition().y});
}

void NewSettingLayer::updateBtnViews(std::string_view button, std::string_view knob, int state) {
  if (layout_) drawSwitch(*layout_, button, knob, state);
}

void NewSettingLayer::updateViews() {
  updateBtnViews("btn_music", "img_music", music_type);
  updateBtnViews("btn_sound", "img_sound", sound_type);
  updateBtnViews("btn_vib", "img_vib", vib_type);
  updateBtnViews("btn_voice", "img_voice", voice_type);
  updateViewForIpad();
}

// On an iPad the vibration row is hidden and the voice row takes other heights. Both cases set
// visibility and heights in full, so the result does not depend on an earlier call.
void NewSettingLayer::arrangeRows(engine::Node& layout, bool ipad) {
  for (std::string_view name : {"text4", "btn_vib", "img_vib"})
    if (engine::Node* n = layout.findDescendant(name)) n->setVisible(!ipad);
  auto placeY = [&](std::string_view name, float y) {
    if (engine::Node* n = layout.findDescendant(name)) n->setPosition({n->getPosition().x, y});
  };
  placeY("text6", ipad ? kIpadVoiceLabelY : kVoiceLabelY);
  placeY("img_voice", ipad ? kIpadVoiceSwitchY : kVoiceSwitchY);
  placeY("btn_voice", ipad ? kIpadVoiceSwitchY : kVoiceSwitchY);
}

void NewSettingLayer::updateViewForIpad() {
  if (layout_) arrangeRows(*layout_, ctx_.bridge->targetPlatform() == native::TargetPlatform::IPad);
}

// A widget with any other name changes no setting and only causes a redraw. Closing returns early,
// so nothing is drawn on a closed window.
void NewSettingLayer::onTouchCallback(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "btn_close") {
    closeDialog();
    return;
  }
  if (name == "btn_music") {
    music_type = getExBtnType(music_type);
    // A new tap restarts the wait. Two quick taps thus reach the music utility once, with the last
    // state, because applyMusic reads music_type when it fires.
    if (musicAction) stopAction(musicAction);
    musicAction = runAction(engine::Sequence::create(
        {engine::DelayTime::create(kMusicDelay), engine::CallFunc::create([this] { applyMusic(); })}));
  } else if (name == "btn_sound") {
    sound_type = getExBtnType(sound_type);
    if (ctx_.gameMusicUtil) {
      ctx_.gameMusicUtil->setSoundStatus(sound_type);
      // State 0 gives volume 1, state 1 gives volume 0.
      ctx_.gameMusicUtil->setSoundsVolume(float(1 - sound_type));
    }
  } else if (name == "btn_vib") {
    vib_type = getExBtnType(vib_type);
    if (ctx_.gameSwitchUtil) ctx_.gameSwitchUtil->setVibrateStatus(vib_type);
  } else if (name == "btn_voice") {
    voice_type = getExBtnType(voice_type);
    if (ctx_.gameSwitchUtil) ctx_.gameSwitchUtil->setVoiceStatus(voice_type);
  }
  updateViews();
}

// Clears musicAction first: the action is finished or the window is going, so a later tap must not
// stop it and onCleanup must not apply it twice.
void NewSettingLayer::applyMusic() {
  musicAction = nullptr;
  if (!ctx_.gameMusicUtil) return;
  ctx_.gameMusicUtil->setMusicStatus(music_type);
  ctx_.gameMusicUtil->setMusicVolume(float(1 - music_type));
}

void NewSettingLayer::initAgreementBtn() {
  fw_.adapter().bindingLabelBtn(node("text_agr"), [this] { agreementBtnCallback(); });
}

// The agreement is placed on this window's parent, not on the window, so it stays when the window
// closes. The parent is read before closing, while this window is still attached.
void NewSettingLayer::agreementBtnCallback() {
  ToolKitScreens::ShowUserAgreement(fw_, getParent());
  closeDialog();
}

// Covers a window closed during the music delay, when the waiting action would no longer fire. A
// null musicAction means nothing is waiting.
void NewSettingLayer::onCleanup() {
  // The switch already shows the new state: the music follows it.
  if (musicAction) applyMusic();
  ZxrDialog::onCleanup();
}

}  // namespace hall
