/*
 * Turns a native host's answer into text and hands it on through a delayed action. passedOnLater
 * joins the two steps into a bridge callback, so both the text and the running scene are taken
 * when the answer arrives, not when the request is made.
 */
#include "app/hall/base/util/HostAnswer.h"

#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall {

std::string hostText(const engine::Value& answer) {
  if (answer.isString()) return answer.asString();
  if (answer.isNull()) return {};
  return answer.dump();
}

void passOnLater(engine::Director& director, HostTextCallback callback, std::string text) {
  engine::Scene* scene = director.getRunningScene();
  if (!scene) {
    engine::log::print("host answer dropped: no running scene");
    return;
  }
  scene->runAction(engine::Sequence::create(
      {engine::DelayTime::create(kHostAnswerDelay),
       engine::CallFunc::create([callback = std::move(callback), text = std::move(text)] {
         // An empty callback is allowed: the delay runs and nothing is called.
         if (callback) callback(text);
       })}));
}

native::NativeBridge::Callback passedOnLater(engine::Director& director, HostTextCallback callback) {
  return [&director, callback = std::move(callback)](const engine::Value& answer) {
    passOnLater(director, callback, hostText(answer));
  };
}

}  // namespace hall
