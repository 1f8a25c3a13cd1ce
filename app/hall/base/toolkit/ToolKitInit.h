#pragma once
// The utility class's start-up, run by MyApp::run before the login scene:
// the key-value store and the sound the context owns (each made only when
// absent, so tests can put their own in first), the music and switch
// singletons on them, the screen framework's sound through the music
// singleton, and the search paths of the updated and packaged hall settings
// ("src/app/hall/config/code"; appended again at every run). It seeds
// nothing: the program keeps no shared random generator.
namespace hall {

struct AppContext;

void toolKitInit(AppContext& ctx);

}  // namespace hall
