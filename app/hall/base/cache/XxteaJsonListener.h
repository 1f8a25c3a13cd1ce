#pragma once
// The listener both local state files use with the state-file store: a save
// stores {data = XXTEA(JSON of the values)}, a load gives the JSON object
// back; failures (logged "errorCode" and the code) and content that does
// not decrypt to a JSON object give nothing.
#include <string>

#include "engine/platform/StateFileStore.h"

namespace hall {

engine::StateFileStore::Listener xxteaJsonListener(std::string xxteaKey);

}  // namespace hall
