#pragma once
// The utility class's start-up, run by MyApp::run before the login scene,
// once the music switches exist: the screen framework's sound through the
// music singleton, and the search paths of the updated and packaged hall settings
// ("src/app/hall/config/code"; appended again at every run). It seeds
// nothing: the program keeps no shared random generator.
namespace hall {

struct AppContext;

void toolKitInit(AppContext& ctx);

}  // namespace hall
