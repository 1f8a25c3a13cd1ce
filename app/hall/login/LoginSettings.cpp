/*
 * Builds the login settings by starting from the in-class defaults and overwriting a field only
 * when the data file holds a usable value. A file that can't be loaded, or isn't a record, yields
 * the defaults whole. Entries are checked one by one, so a bad one costs only itself.
 */
#include "app/hall/login/LoginSettings.h"

#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"

namespace hall {
namespace {

// An absent key returns silently; an empty or non-string value also leaves out as it was, but
// warns.
void readText(const engine::Value& v, const char* key, std::string& out) {
  const engine::Value* f = v.find(key);
  if (!f) return;
  if (f->isString() && !f->asString().empty()) {
    out = f->asString();
    return;
  }
  engine::log::warn("LoginSettings: unusable", key, "kept the default");
}

}  // namespace

LoginSettings LoginSettings::load(const engine::FileUtils& files) {
  LoginSettings s;
  std::optional<engine::Value> v = engine::loadDataFile(files, kModule);
  if (!v || !v->isRecord()) {
    engine::log::warn("LoginSettings: no settings, defaults used");
    return s;
  }
  readText(*v, "srpGroup", s.srpGroup);
  readText(*v, "srpHash", s.srpHash);
  if (const engine::Value* t = v->find("stepTimeoutSeconds")) {
    // The range is 0 < t <= 600, so 600 is taken while 0 and 601 keep the default 10.
    if (t->isNumber() && t->asDouble() > 0 && t->asDouble() <= 600) {
      s.stepTimeoutSeconds = t->asDouble();
    } else {
      engine::log::warn("LoginSettings: unusable stepTimeoutSeconds", t->dump(), "kept the default");
    }
  }
  readText(*v, "accountStoreKey", s.accountStore.xxteaKey);
  readText(*v, "accountStoreSigningKey", s.accountStore.signingKey);
  readText(*v, "oldStateKey", s.oldState.xxteaKey);
  readText(*v, "oldStateSigningKey", s.oldState.signingKey);
  readText(*v, "debugTestServer", s.debugTestServer);
  return s;
}

}  // namespace hall
