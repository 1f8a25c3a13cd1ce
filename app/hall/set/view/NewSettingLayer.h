#pragma once
// NewSettingLayer ("app.hall.set.view.NewSettingLayer"): four on/off
// switches on "csb/setting/setting_layer": background music, sound effects,
// vibration and voice (0 on, 1 off, as the managers store them). A tap flips
// a switch, redraws all four and hands the state over: sound, vibration
// and voice at once, music 0.1 s later so that quick taps reach the music
// once. A close runs a music step still waiting, so the switch and the music
// never disagree. The volumes follow the switches.
//
// Nothing in the hall opens it; the registry does, by its module path.
#include <memory>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"

namespace engine {
class Action;
}  // namespace engine

namespace hall {

struct AppContext;

class NewSettingLayer : public ZxrDialog {
 public:
  HALL_CLASS_NAME(NewSettingLayer)
  static constexpr std::string_view kModule = "app.hall.set.view.NewSettingLayer";
  static constexpr std::string_view kLayout = "csb/setting/setting_layer";
  static constexpr std::string_view kOnImage = "settings_di_2.png", kOffImage = "settings_di_1.png";
  static constexpr float kKnobOffset = 50;
  static constexpr double kMusicDelay = 0.1;
  // The vibration and voice rows; an iPad has no vibration row.
  static constexpr float kVoiceLabelY = 180, kVoiceSwitchY = 182, kIpadVoiceLabelY = 230, kIpadVoiceSwitchY = 232;

  explicit NewSettingLayer(AppContext& ctx);
  static std::shared_ptr<NewSettingLayer> create(AppContext& ctx) { return std::make_shared<NewSettingLayer>(ctx); }

  void onTouchCallback(engine::Widget& sender);
  void updateViews();
  void updateBtnViews(std::string_view button, std::string_view knob, int state);
  static int getExBtnType(int state) { return state == 0 ? 1 : 0; }
  // Makes "text_agr" open the user agreement (and close the dialog); not
  // called when the dialog is built.
  void initAgreementBtn();

  // The switches drawn as the states say, and the rows as the device wants
  // (also the gallery's).
  static void drawSwitch(engine::Node& layout, std::string_view button, std::string_view knob, int state);
  static void arrangeRows(engine::Node& layout, bool ipad);

  engine::Node* node(std::string_view name) const;
  int musicType() const { return music_type; }
  int soundType() const { return sound_type; }
  int vibType() const { return vib_type; }
  int voiceType() const { return voice_type; }
  bool musicPending() const { return musicAction != nullptr; }

 protected:
  void onCleanup() override;

 private:
  void myInit();
  void setupViews();
  void updateViewForIpad();
  void applyMusic();
  void agreementBtnCallback();

  AppContext& ctx_;
  std::shared_ptr<engine::Node> layout_;
  int music_type = 0, sound_type = 0, vib_type = 0, voice_type = 0;
  engine::Action* musicAction = nullptr;  // owned by the action manager
};

}  // namespace hall
