#pragma once
// An image node: a file or an atlas frame. Its content size is the image's
// (untrimmed) size. A texture that fails to load leaves the sprite showing
// what it showed before.
#include <memory>
#include <string_view>

#include "engine/nodes/Picture.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite : public Node {
 public:
  explicit Sprite(UiContext& ctx) : ctx_(&ctx) { setAnchorPoint({0.5f, 0.5f}); }

  // An empty sprite when the image cannot be loaded (logged).
  static std::shared_ptr<Sprite> create(UiContext& ctx, std::string_view file = {});
  static std::shared_ptr<Sprite> createWithFrame(UiContext& ctx, std::string_view frame);
  static std::shared_ptr<Sprite> createWithTexture(UiContext& ctx, TexturePtr texture);

  // False, and nothing changes, when the image cannot be loaded.
  bool setTexture(std::string_view file);
  bool setTexture(TexturePtr texture);
  bool setSpriteFrame(std::string_view frame);
  bool setPicture(Picture picture);
  const TexturePtr& getTexture() const { return picture_.texture; }
  const Picture& picture() const { return picture_; }

  // Shows only these texels (top-left origin); the content size follows.
  void setTextureRect(const Rect& texels);
  Rect getTextureRect() const { return picture_.rect; }

  void setFlippedX(bool f) { flipX_ = f; }
  void setFlippedY(bool f) { flipY_ = f; }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;
  UiContext& context() const { return *ctx_; }

 private:
  UiContext* ctx_;
  Picture picture_;
  bool flipX_ = false, flipY_ = false;
};

}  // namespace engine
