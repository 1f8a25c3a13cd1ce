#pragma once
// The services of the context that cannot be made with the context itself,
// one function per layer of the start-up, each called once at its point:
//   the context's constructor  what needs nothing but the package: files,
//                              bridge, clipboard, player, design tables, ...
//   beforeStart                the entry's constructor: preferences and the
//                              application starter, which the update run
//                              already reads;
//   (MyApp::loadModule)        the hall core: screen framework, error tips,
//                              network, platform calls;
//   beforeUtilityInit          MyApp::run: the sound (MixerAudio; tests
//                              give a silent one) and the music switches;
//   beforeLoginScene           MyApp::run: the SMS cool-downs, the cloud
//                              store and the WeChat gate, kept for the run.
// A test that skips a layer's owner calls the layer's function itself.
#include <memory>

namespace engine {
class Audio;
}  // namespace engine

namespace hall {

struct AppContext;

class StartupServices {
 public:
  static void beforeStart(AppContext& ctx);
  static void beforeUtilityInit(AppContext& ctx, std::unique_ptr<engine::Audio> sound);
  static void beforeLoginScene(AppContext& ctx);
};

}  // namespace hall
