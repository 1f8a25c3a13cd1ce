#pragma once
// A renderer that draws nothing and counts what it was asked to draw, for
// tests and benchmarks of tree walks.
#include "engine/render/Renderer.h"

namespace engine::testing {

class NullRenderer final : public Renderer {
 public:
  Size designSize() const override { return {1280, 720}; }
  Size visibleSize() const override { return {1280, 720}; }
  float scale() const override { return 1; }
  void beginFrame(Color4B) override {}
  void endFrame() override {}
  void drawTexture(const Texture&, const Rect&, const Rect&, const Affine&, Color3B, std::uint8_t) override { ++draws; }
  void fillPolygon(std::span<const Vec2>, const Affine&, Color4B) override { ++draws; }
  void pushClip(const ClipMask&) override { ++depth_; }
  void popClip() override { --depth_; }
  std::size_t clipDepth() const override { return depth_; }

  int draws = 0;

 private:
  std::size_t depth_ = 0;
};

}  // namespace engine::testing
