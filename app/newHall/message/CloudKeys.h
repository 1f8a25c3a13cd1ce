#pragma once
// The login's and the player data's way to the cloud object store: asking
// for its temporary keys after a hall login, and handing it the answers.
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

void askAliyunKey(AppContext& ctx);
void updateAliyunInfo(AppContext& ctx, const engine::Value& reply);

}  // namespace hall
