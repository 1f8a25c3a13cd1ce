/*
 * Steps a sprite through named frames on a timer, and builds named clips for it from a data file.
 * setFrames() stores the list and shows the first frame, play() starts the timer, and showFrame()
 * does each step. An Armature loads its clips once in create(), then playAnimation() passes one of
 * them through the same two calls.
 */
#include "engine/nodes/FrameAnimation.h"

#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"

namespace engine {

std::shared_ptr<FrameAnimation> FrameAnimation::create(UiContext& ctx, std::vector<std::string> frames, double delay,
                                                       bool loop) {
  auto a = std::make_shared<FrameAnimation>(ctx);
  a->setFrames(std::move(frames), delay);
  a->play(loop);
  return a;
}

void FrameAnimation::setFrames(std::vector<std::string> frames, double delay) {
  frames_ = std::move(frames);
  delay_ = delay > 0 ? delay : 0.1;
  current_ = 0;
  if (!frames_.empty()) showFrame(0);
}

void FrameAnimation::showFrame(std::size_t i) {
  if (frames_.empty()) return;
  // Wraps past the end: with 3 frames, index 3 shows frame 0.
  current_ = i % frames_.size();
  setSpriteFrame(frames_[current_]);
  // Comes after the frame change so that a fixed size has the last word.
  if (fixedSize_ != Size{}) setContentSize(fixedSize_);
}

void FrameAnimation::play(bool loop) {
  stop();
  loop_ = loop;
  // A single frame needs no timer.
  if (frames_.size() < 2) return;
  showFrame(0);
  timer_ = schedule(
      [this](float) {
        // With 3 frames and no loop, two ticks show frames 1 and 2, and the third stops the timer
        // with frame 2 still showing.
        if (!loop_ && current_ + 1 >= frames_.size()) {
          stop();
          return;
        }
        showFrame(current_ + 1);
      },
      delay_);
}

void FrameAnimation::stop() {
  if (timer_) unschedule(timer_);
  timer_ = {};
}

std::shared_ptr<Armature> Armature::create(UiContext& ctx, const std::string& name) {
  auto a = std::make_shared<Armature>(ctx);
  a->armature_ = name;
  auto desc = loadDataFile(ctx.files, name + ".armature.json");
  // A file that is missing or not a record still gives an armature, but one without clips, so
  // playAnimation() returns false.
  if (!desc || !desc->isRecord()) return a;
  if (auto* size = desc->find("size"); size && size->isList() && size->size() == 2)
    a->fixedSize_ = {float(size->at(0).asDouble()), float(size->at(1).asDouble())};
  if (auto atlas = desc->getString("atlas"); !atlas.empty()) ctx.frames.addSpriteFramesWithFile(atlas);
  if (auto* clips = desc->find("animations"); clips && clips->isList()) {
    for (const auto& c : clips->asList()) {
      // Skipped entries take no index; playAnimation() counts only the clips kept.
      if (!c.isRecord()) continue;
      Clip clip{c.getString("name"), {}, c.getDouble("delay", 0.1)};
      if (auto* frames = c.find("frames"); frames && frames->isList())
        for (const auto& f : frames->asList())
          if (f.isString()) clip.frames.push_back(f.asString());
      a->animations_.push_back(std::move(clip));
    }
  }
  a->setContentSize(a->fixedSize_);
  return a;
}

bool Armature::playAnimation(std::size_t index, bool loop) {
  if (index >= animations_.size()) {
    log::warn("armature has no animation", armature_, index);
    return false;
  }
  // Must come before play(), which decides from the new list whether a timer is needed.
  setFrames(animations_[index].frames, animations_[index].delay);
  play(loop);
  return true;
}

bool Armature::playAnimation(std::string_view animation, bool loop) {
  // If names repeat, the first match plays.
  for (std::size_t i = 0; i < animations_.size(); ++i)
    if (animations_[i].name == animation) return playAnimation(i, loop);
  log::warn("armature has no animation", armature_, animation);
  return false;
}

}  // namespace engine
