#pragma once
// The drawing shared by the SDL backends, on one SDL_Renderer. Design space
// (y up) maps to output pixels (y down) with fixed-width scaling.
//
// Axis-aligned rectangle masks become a scissor rectangle. Every other mask
// renders the clipped content into an intermediate target, reads it back,
// multiplies its alpha by the mask's coverage on the CPU and composites the
// result onto the target below: exact on every backend, and slow enough that
// it suits a few avatars per frame, not every sprite.
#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class SdlRenderer : public Renderer {
 public:
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  Size designSize() const override { return design_; }
  Size visibleSize() const override { return fit_ ? design_ : Size{design_.width, float(pixelH_) / scale_}; }
  float scale() const override { return scale_; }

  void beginFrame(Color4B clear) override;
  void endFrame() override;
  void drawTexture(const Texture& texture, const Rect& source, const Rect& dest, const Affine& world,
                   Color3B tint = {}, std::uint8_t opacity = 255) override;
  void fillPolygon(std::span<const Vec2> points, const Affine& world, Color4B color) override;
  void pushClip(const ClipMask& mask) override;
  void popClip() override;
  std::size_t clipDepth() const override { return clips_.size(); }

  SDL_Renderer* sdlRenderer() const { return renderer_; }
  // The largest texture the device takes; 0 where it names no limit.
  int maxTextureWidth() const { return maxTextureW_; }
  int maxTextureHeight() const { return maxTextureH_; }
  // Device textures alive, for tests of their release.
  std::size_t deviceTextureCount() const { return deviceTextures_.size(); }
  // On: a texture's decoded pixels are freed once uploaded, where they can be
  // decoded again (Texture::releasePixels); the device copy is then the only
  // one. For a renderer that outlives its frames (the window).
  void setReleasesUploadedPixels(bool on) { releaseUploaded_ = on; }

 protected:
  // Takes ownership of the renderer.
  SdlRenderer(SDL_Renderer* renderer, Size design);
  // Destroys the device objects; derived classes call it before they free
  // what the renderer draws on. Safe to call twice.
  void releaseDevice();
  // Reads the output size again; called at the start of every frame.
  void updateOutputSize();
  // On: the whole design is scaled into the output and centred, with bars
  // where the output's shape differs (a window the player resized).
  // Off: fixed-width scaling, the visible height following the output.
  void setFitWholeDesign(bool on) {
    fit_ = on;
    pixelW_ = pixelH_ = 0;  // measured again on the next frame
    updateOutputSize();
  }
  SDL_FPoint toPixel(Vec2 world) const {
    return {offsetX_ + world.x * scale_, float(pixelH_) - offsetY_ - world.y * scale_};
  }
  Vec2 toDesign(float px, float py) const {
    return {(px - offsetX_) / scale_, (float(pixelH_) - offsetY_ - py) / scale_};
  }
  int pixelWidth() const { return pixelW_; }
  int pixelHeight() const { return pixelH_; }

 private:
  struct DeviceTexture {
    std::weak_ptr<const Texture> owner;
    SDL_Texture* texture = nullptr;
  };
  struct Clip {
    ClipMask mask;
    bool layered = false;               // false: a scissor rectangle only
    std::optional<SDL_Rect> scissorBefore;
    SDL_Rect area{0, 0, 0, 0};          // layered: the output pixels the mask can let through
  };

  SDL_Texture* deviceTexture(const Texture& texture);
  SDL_Texture* layerTarget(std::size_t depth);
  SDL_Texture* currentTarget() const;
  void applyScissor();
  SDL_Rect maskArea(const ClipMask& mask) const;
  void compositeLayer(const Clip& clip);

  SDL_Renderer* renderer_;
  Size design_;
  int pixelW_ = 0, pixelH_ = 0;
  int maxTextureW_ = 0, maxTextureH_ = 0;
  float scale_ = 1;
  bool fit_ = false;
  bool releaseUploaded_ = false;
  float offsetX_ = 0, offsetY_ = 0;  // the bars' widths, left and bottom
  std::unordered_map<std::uint64_t, DeviceTexture> deviceTextures_;
  std::vector<Clip> clips_;
  std::vector<SDL_Texture*> layers_;  // one per layered depth, output-sized
  std::size_t layeredDepth_ = 0;
  SDL_Texture* composite_ = nullptr;  // streaming upload of masked layers
  std::optional<SDL_Rect> scissor_;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace engine
