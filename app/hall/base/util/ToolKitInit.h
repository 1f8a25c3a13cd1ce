#pragma once
// The utility class's start-up, run by MyApp::run before the login scene:
// the key-value store and the sound the context owns (each made only when
// absent, so tests can put their own in first), and the music and switch
// singletons on them.
namespace hall {

struct AppContext;

void toolKitInit(AppContext& ctx);

}  // namespace hall
