#pragma once
// A sprite that shows a sequence of atlas frames in turn, once or looping,
// on the node's own timer (so it pauses and ends with the node).
#include <memory>
#include <string>
#include <vector>

#include "engine/nodes/Sprite.h"

namespace engine {

class FrameAnimation : public Sprite {
 public:
  explicit FrameAnimation(UiContext& ctx) : Sprite(ctx) {}
  // Frames by name from the sprite frame cache; delay seconds per frame.
  static std::shared_ptr<FrameAnimation> create(UiContext& ctx, std::vector<std::string> frames, double delay,
                                                bool loop = true);

  void setFrames(std::vector<std::string> frames, double delay);
  const std::vector<std::string>& frames() const { return frames_; }
  double delay() const { return delay_; }
  void play(bool loop = true);
  void stop();
  bool isPlaying() const { return bool(timer_); }
  std::size_t currentFrame() const { return current_; }
  // Shows frame i (modulo the count) without changing whether it plays.
  void showFrame(std::size_t i);

 protected:
  // When set, frames are drawn over this size instead of their own.
  Size fixedSize_;

 private:
  std::vector<std::string> frames_;
  double delay_ = 0.1;
  bool loop_ = true;
  std::size_t current_ = 0;
  TimerHandle timer_;
};

// Stands in for a skeletal animation made with an animation editor: a
// named description file "<name>.armature.json" through the search paths,
//   {"size": [w, h], "atlas": "tx/x.atlas.json",
//    "animations": [{"name": "loop", "frames": ["a.png", "b.png"], "delay": 0.1}]}
// It is a frame animation that keeps the described content size and holds
// any children it is given. A missing description gives an empty node of
// size zero (logged) that still accepts children.
class Armature : public FrameAnimation {
 public:
  explicit Armature(UiContext& ctx) : FrameAnimation(ctx) {}
  static std::shared_ptr<Armature> create(UiContext& ctx, const std::string& name);

  const std::string& name() const { return armature_; }
  std::size_t animationCount() const { return animations_.size(); }
  // Plays the animation of that index; false when there is none.
  bool playAnimation(std::size_t index, bool loop = true);
  bool playAnimation(std::string_view animation, bool loop = true);

 private:
  struct Clip {
    std::string name;
    std::vector<std::string> frames;
    double delay = 0.1;
  };
  std::string armature_;
  std::vector<Clip> animations_;
};

}  // namespace engine
