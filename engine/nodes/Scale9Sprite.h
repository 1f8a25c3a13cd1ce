#pragma once
// A nine-slice image: the corners keep their size and the rest stretches
// to the content size. The content size starts at the image's size.
#include <memory>
#include <string_view>

#include "engine/nodes/Picture.h"
#include "engine/scene/Node.h"

namespace engine {

class Scale9Sprite : public Node {
 public:
  explicit Scale9Sprite(UiContext& ctx) : ctx_(&ctx) { setAnchorPoint({0.5f, 0.5f}); }
  static std::shared_ptr<Scale9Sprite> create(UiContext& ctx, std::string_view name, CapInsets caps = {},
                                              ImageSource source = ImageSource::File);

  // False, keeping the old image, when the new one cannot be loaded. The
  // content size follows only an image set while the sprite had none.
  bool setImage(std::string_view name, ImageSource source = ImageSource::File);
  bool setPicture(Picture picture);
  const Picture& picture() const { return picture_; }
  void setCapInsets(CapInsets caps) { caps_ = caps; }
  CapInsets getCapInsets() const { return caps_; }
  void setPreferredSize(Size size) { setContentSize(size); }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 private:
  UiContext* ctx_;
  Picture picture_;
  CapInsets caps_;
};

}  // namespace engine
