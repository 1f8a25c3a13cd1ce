/*
 * Builds a callback that owns its copy of the key, so it stays usable after the caller's string is
 * gone; an error code is looked at before the event name picks encryption or decryption.
 */
#include "app/hall/base/cache/XxteaJsonListener.h"

#include "engine/base/Log.h"
#include "engine/platform/Xxtea.h"

namespace hall {

engine::StateFileStore::Listener xxteaJsonListener(std::string xxteaKey) {
  return [key = std::move(xxteaKey)](const engine::StateFileStore::Event& e) -> std::optional<engine::Value> {
    if (e.errorCode) {
      engine::log::warn("errorCode", *e.errorCode);
      return std::nullopt;
    }
    if (e.name == engine::StateFileStore::kSave)
      return engine::Value::record({{"data", engine::xxtea::encrypt(e.values.dump(), key)}});
    // The text check comes first because asString() below relies on it.
    if (e.name != engine::StateFileStore::kLoad || !e.values["data"].isString()) return std::nullopt;
    std::optional<std::string> plain = engine::xxtea::decrypt(e.values["data"].asString(), key);
    if (!plain) return std::nullopt;
    std::optional<engine::Value> v = engine::Value::parseJson(*plain);
    if (!v || !v->isRecord()) return std::nullopt;
    return v;
  };
}

}  // namespace hall
