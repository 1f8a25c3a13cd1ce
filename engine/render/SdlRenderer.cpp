/*
 * Draws through one SDL_Renderer and keeps what that needs: the design-to-pixel transform, device
 * copies of textures and a stack of clips. beginFrame() measures the output and resets target and
 * scissor, draw calls go to whichever target is current, and endFrame() closes leftover clips,
 * frees device copies whose owner is gone and presents. pushClip() either narrows scissor_ or
 * redirects drawing into a layer, and popClip() undoes that step, so the two must pair up in stack
 * order.
 */
#include "engine/render/SdlRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace engine {
namespace {
bool integral(float v) { return v == std::floor(v); }

// Pixel rectangle ∩ other, empty when they do not meet.
SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{0, 0, 0, 0};
  if (!SDL_IntersectRect(&a, &b, &out)) return {0, 0, 0, 0};
  return out;
}
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, Size design) : renderer_(renderer), design_(design) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info;
  // If the query fails both limits stay 0, which deviceTexture() takes as no limit.
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    maxTextureW_ = info.max_texture_width;
    maxTextureH_ = info.max_texture_height;
  }
  updateOutputSize();
}

SdlRenderer::~SdlRenderer() { releaseDevice(); }

void SdlRenderer::releaseDevice() {
  if (!renderer_) return;
  // Destroying the renderer frees every texture made on it.
  SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  deviceTextures_.clear();
  layers_.clear();
  composite_ = nullptr;
}

void SdlRenderer::updateOutputSize() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  // An unchanged size keeps the scale and the layers, which is why setFitWholeDesign() zeroes the
  // stored size to force a new measurement.
  if (w == pixelW_ && h == pixelH_) return;
  pixelW_ = w;
  pixelH_ = h;
  scale_ = float(w) / design_.width;
  offsetX_ = offsetY_ = 0;
  // The smaller of the two scales lets the whole design fit. A 640x480 design in a 1280x720 output
  // has scales 2 and 1.5, takes 1.5, and leaves (1280 - 960) / 2 = 160 pixels on each side.
  if (fit_) {
    scale_ = std::min(scale_, float(h) / design_.height);
    offsetX_ = (float(w) - design_.width * scale_) / 2;
    offsetY_ = (float(h) - design_.height * scale_) / 2;
  }
  // Layers and composite have the old output size, so they are dropped here and made again on
  // demand. At frame start the clip stack is already empty, so no layer is in use.
  for (SDL_Texture* t : layers_) SDL_DestroyTexture(t);
  layers_.clear();
  if (composite_) SDL_DestroyTexture(composite_);
  composite_ = nullptr;
}

void SdlRenderer::beginFrame(Color4B clear) {
  if (!clips_.empty()) {
    log::error("renderer: clip stack not empty at frame start", clips_.size());
    clips_.clear();
    layeredDepth_ = 0;
  }
  updateOutputSize();
  SDL_SetRenderTarget(renderer_, nullptr);
  scissor_.reset();
  applyScissor();
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderClear(renderer_);
}

void SdlRenderer::endFrame() {
  // Popping, rather than clearing, composites leftover layers down to the output before it is
  // presented.
  while (!clips_.empty()) {
    log::error("renderer: clip pushed and never popped");
    popClip();
  }
  // Remembered failures have a null texture and leave the map in the same way once their owner is
  // gone.
  std::erase_if(deviceTextures_, [](auto& entry) {
    if (!entry.second.owner.expired()) return false;
    if (entry.second.texture) SDL_DestroyTexture(entry.second.texture);
    return true;
  });
  SDL_RenderPresent(renderer_);
}

// The map is keyed by id and not by address, since a new Texture may be allocated where a freed
// one was.
SDL_Texture* SdlRenderer::deviceTexture(const Texture& texture) {
  auto it = deviceTextures_.find(texture.id());
  if (it != deviceTextures_.end()) return it->second.texture;
  // A failure is remembered so that its line is written once, not every frame.
  SDL_Texture* t = nullptr;
  if ((maxTextureW_ > 0 && texture.pixelWidth() > maxTextureW_) ||
      (maxTextureH_ > 0 && texture.pixelHeight() > maxTextureH_)) {
    // Never asked of the device: what a driver does with it varies.
    log::warn("renderer: texture beyond the renderer's limit", texture.name(), texture.pixelWidth(),
              texture.pixelHeight(), maxTextureW_, maxTextureH_);
  } else if (!(t = SDL_CreateTextureFromSurface(renderer_, texture.surface()))) {
    log::warn("renderer: cannot upload texture", texture.name(), SDL_GetError());
  } else {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    if (releaseUploaded_) texture.releasePixels();
  }
  deviceTextures_[texture.id()] = {texture.weak_from_this(), t};
  return t;
}

void SdlRenderer::drawTexture(const Texture& texture, const Rect& source, const Rect& dest, const Affine& world,
                              Color3B tint, std::uint8_t opacity) {
  if (opacity == 0 || dest.empty() || (scissor_ && (scissor_->w <= 0 || scissor_->h <= 0))) return;
  SDL_Texture* t = deviceTexture(texture);
  if (!t) return;
  // An empty source stands for the whole image.
  Rect src = source.empty() ? texture.fullRect() : source;
  bool axisAligned = world.b == 0 && world.c == 0;
  bool wholeTexels = integral(src.minX()) && integral(src.minY()) && integral(src.size.width) &&
                     integral(src.size.height);
  // SDL_RenderCopyExF takes its source in whole texels, so a fractional source goes through the
  // triangles below even when nothing is rotated.
  if (axisAligned && wholeTexels) {
    SDL_FPoint p0 = toPixel(world.apply({dest.minX(), dest.maxY()}));  // local top-left
    SDL_FPoint p1 = toPixel(world.apply({dest.maxX(), dest.minY()}));  // local bottom-right
    int flip = SDL_FLIP_NONE;
    // A mirroring transform puts the first corner beyond the second. Swapping them keeps the size
    // positive, and the flip flag keeps the picture mirrored.
    if (p0.x > p1.x) std::swap(p0.x, p1.x), flip |= SDL_FLIP_HORIZONTAL;
    if (p0.y > p1.y) std::swap(p0.y, p1.y), flip |= SDL_FLIP_VERTICAL;
    SDL_Rect s{int(src.minX()), int(src.minY()), int(src.size.width), int(src.size.height)};
    // Edges snap to whole pixels, each edge rounded once, so quads that
    // share an edge (the nine slices) meet without a seam at any scale.
    p0 = {std::round(p0.x), std::round(p0.y)};
    p1 = {std::round(p1.x), std::round(p1.y)};
    // A quad can round away to nothing: edges at 10.1 and 10.4 both become 10.
    if (p1.x <= p0.x || p1.y <= p0.y) return;
    SDL_FRect d{p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
    SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(t, opacity);
    SDL_RenderCopyExF(renderer_, t, &s, &d, 0, nullptr, SDL_RendererFlip(flip));
    return;
  }
  // Rotated or skewed: two triangles, tinted through the vertex colours.
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_SetTextureAlphaMod(t, 255);
  float tw = float(texture.pixelWidth()), th = float(texture.pixelHeight());
  // Texture rows run downward while design y runs up, so the vertices at dest.minY() take v1, the
  // lower edge of the source.
  float u0 = src.minX() / tw, u1 = src.maxX() / tw, v0 = src.minY() / th, v1 = src.maxY() / th;
  SDL_Color c{tint.r, tint.g, tint.b, opacity};
  SDL_Vertex v[4] = {
      {toPixel(world.apply({dest.minX(), dest.minY()})), c, {u0, v1}},
      {toPixel(world.apply({dest.maxX(), dest.minY()})), c, {u1, v1}},
      {toPixel(world.apply({dest.maxX(), dest.maxY()})), c, {u1, v0}},
      {toPixel(world.apply({dest.minX(), dest.maxY()})), c, {u0, v0}},
  };
  static constexpr int indices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, t, v, 4, indices, 6);
}

void SdlRenderer::fillPolygon(std::span<const Vec2> points, const Affine& world, Color4B color) {
  if (points.size() < 3 || color.a == 0 || (scissor_ && (scissor_->w <= 0 || scissor_->h <= 0))) return;
  std::vector<SDL_Vertex> v(points.size());
  SDL_Color c{color.r, color.g, color.b, color.a};
  for (std::size_t i = 0; i < points.size(); ++i) v[i] = {toPixel(world.apply(points[i])), c, {0, 0}};
  std::vector<int> indices;
  indices.reserve((points.size() - 2) * 3);
  // A fan around point 0: five points give (0,1,2), (0,2,3), (0,3,4). It matches the outline only
  // if every part of the polygon is visible from that point, as in any convex one.
  for (int i = 1; i + 1 < int(points.size()); ++i) indices.insert(indices.end(), {0, i, i + 1});
  SDL_RenderGeometry(renderer_, nullptr, v.data(), int(v.size()), indices.data(), int(indices.size()));
}

SDL_Texture* SdlRenderer::layerTarget(std::size_t depth) {
  // Layers are created the first time a depth is reached and then kept for later frames, so they
  // still hold old pixels when reused.
  while (layers_.size() <= depth) {
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, pixelW_, pixelH_);
    if (!t) {
      log::error("renderer: cannot create clip layer", SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    layers_.push_back(t);
  }
  return layers_[depth];
}

SDL_Texture* SdlRenderer::currentTarget() const {
  // Null is the renderer's own output. With n layers open, drawing goes to layers_[n - 1].
  return layeredDepth_ == 0 ? nullptr : layers_[layeredDepth_ - 1];
}

void SdlRenderer::applyScissor() {
  // SDL_SetRenderTarget also changes the clip rectangle in force, so this has to run after a
  // target switch, not before it.
  if (scissor_ && scissor_->w > 0 && scissor_->h > 0)
    SDL_RenderSetClipRect(renderer_, &*scissor_);
  else
    SDL_RenderSetClipRect(renderer_, nullptr);  // an empty scissor is handled by skipping draws
}

void SdlRenderer::pushClip(const ClipMask& mask) {
  Clip clip{mask, false, scissor_};
  const Affine& w = mask.world;
  if (!mask.inverted && mask.shape == ClipMask::Shape::Rect && w.b == 0 && w.c == 0) {
    Rect r = w.applyRect(mask.local);
    SDL_FPoint p0 = toPixel({r.minX(), r.maxY()}), p1 = toPixel({r.maxX(), r.minY()});
    // Pixels whose centres lie inside the rectangle.
    int x0 = int(std::lround(p0.x)), y0 = int(std::lround(p0.y));
    // Edges at 10.4 and 20.6 round to 10 and 21, giving pixels 10 to 20, whose centres run from
    // 10.5 to 20.5.
    int x1 = int(std::lround(p1.x)), y1 = int(std::lround(p1.y));
    SDL_Rect px{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    // Intersecting with the outer scissor means that a nested clip can only shrink the visible
    // area.
    scissor_ = scissor_ ? intersect(*scissor_, px) : intersect(px, {0, 0, pixelW_, pixelH_});
    applyScissor();
  } else if (SDL_Texture* layer = layerTarget(layeredDepth_)) {
    clip.layered = true;
    // maskArea() reads scissor_, so it must run while that still holds the outer clip.
    clip.area = maskArea(mask);
    ++layeredDepth_;
    SDL_SetRenderTarget(renderer_, layer);
    // Only the mask's area is ever read back, so only it is cleared and drawn.
    scissor_ = clip.area;
    if (clip.area.w > 0 && clip.area.h > 0) {
      // Blending a fill of alpha 0 would change nothing, so blending is off while the area is made
      // transparent.
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
      SDL_RenderFillRect(renderer_, &clip.area);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    applyScissor();
  }
  // Pushed even when no layer could be made. The entry then has layered false and the scissor is
  // unchanged, so the matching popClip() still finds its own entry.
  clips_.push_back(std::move(clip));
}

void SdlRenderer::popClip() {
  if (clips_.empty()) {
    log::error("renderer: popClip without pushClip");
    return;
  }
  Clip clip = std::move(clips_.back());
  clips_.pop_back();
  if (clip.layered) {
    // Lowered first, so that currentTarget() in compositeLayer() names the target below while SDL
    // is still set to the popped layer.
    --layeredDepth_;
    compositeLayer(clip);
  }
  scissor_ = clip.scissorBefore;
  applyScissor();
}

SDL_Rect SdlRenderer::maskArea(const ClipMask& mask) const {
  SDL_Rect area{0, 0, pixelW_, pixelH_};
  // An inverted mask lets through what lies outside its shape, so its area starts as the whole
  // output.
  if (!mask.inverted) {
    Rect r = mask.world.applyRect(mask.local);
    SDL_FPoint p0 = toPixel({r.minX(), r.maxY()}), p1 = toPixel({r.maxX(), r.minY()});
    // Rounded outward, unlike the scissor in pushClip(), because pixels cut by the edge get
    // partial coverage: 10.4 to 20.6 spans pixels 10 to 20, and 10.6 still starts at 10.
    int x0 = int(std::floor(p0.x)), y0 = int(std::floor(p0.y));
    SDL_Rect box{x0, y0, int(std::ceil(p1.x)) - x0, int(std::ceil(p1.y)) - y0};
    area = intersect(area, box);
  }
  if (scissor_) area = intersect(area, *scissor_);
  return area;
}

// The layer being popped is the current target.
void SdlRenderer::compositeLayer(const Clip& clip) {
  const ClipMask& mask = clip.mask;
  const SDL_Rect area = clip.area;
  std::size_t bytes = std::size_t(area.w) * area.h * 4;
  if (bytes > 0) {
    scratch_.resize(bytes);
    // SDL reads from the current target, so this must come before the switch to the target below.
    if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, scratch_.data(), area.w * 4) != 0) {
      log::error("renderer: cannot read clip layer", SDL_GetError());
      bytes = 0;
    }
  }
  // Runs for an empty area and after a failed read too: only the drawing is skipped, never the
  // return to the outer target.
  SDL_SetRenderTarget(renderer_, currentTarget());
  scissor_ = clip.scissorBefore;
  applyScissor();
  if (bytes == 0) return;

  // Coverage from the mask sampled at pixel corners: each pixel takes the
  // share of its four corners inside, and neighbours share their samples.
  const Affine pixelToDesign{1 / scale_, 0, 0, -1 / scale_, -offsetX_ / scale_, (float(pixelH_) - offsetY_) / scale_};
  // pixelToDesign is toDesign() written as a matrix. The product takes a pixel corner straight
  // into the mask's own space, where covers() tests it.
  const Affine pixelToLocal = mask.world.inverse() * pixelToDesign;
  std::vector<std::uint8_t> above(std::size_t(area.w) + 1), below(std::size_t(area.w) + 1);
  auto sampleRow = [&](int py, std::vector<std::uint8_t>& out) {
    for (int x = 0; x <= area.w; ++x)
      out[std::size_t(x)] = mask.covers(pixelToLocal.apply({float(area.x + x), float(py)})) != mask.inverted;
  };
  // A row of w pixels has w + 1 corners. Each row's lower samples become the next row's upper ones
  // through the swap, so a 3x2 area takes 12 samples instead of 24.
  sampleRow(area.y, above);
  for (int y = 0; y < area.h; ++y) {
    sampleRow(area.y + y + 1, below);
    std::uint8_t* row = scratch_.data() + std::size_t(y) * area.w * 4;
    for (int x = 0; x < area.w; ++x) {
      std::uint8_t* p = row + std::size_t(x) * 4;
      if (p[3] == 0) continue;
      int inside = above[std::size_t(x)] + above[std::size_t(x) + 1] + below[std::size_t(x)] + below[std::size_t(x) + 1];
      // The layer holds premultiplied colour; the composite is drawn with
      // straight alpha.
      int a = p[3];
      if (inside == 0) {
        p[3] = 0;
        continue;
      }
      // Dividing by alpha restores the straight colour: 64 at alpha 128 gives (64 * 255 + 64) /
      // 128 = 128. Alpha 0 was skipped above, so there is no division by zero.
      if (a < 255)
        for (int i = 0; i < 3; ++i) p[i] = std::uint8_t(std::min(255, (p[i] * 255 + a / 2) / a));
      // Rounded quarter steps: alpha 128 with three corners inside becomes (384 + 2) / 4 = 96, and
      // four corners leave it unchanged.
      p[3] = std::uint8_t((a * inside + 2) / 4);
    }
    above.swap(below);
  }
  if (!composite_) {
    composite_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, pixelW_, pixelH_);
    if (!composite_) {
      log::error("renderer: cannot create clip composite", SDL_GetError());
      return;
    }
    SDL_SetTextureBlendMode(composite_, SDL_BLENDMODE_BLEND);
  }
  // The composite lines up with the output pixel for pixel, so one rectangle serves as upload
  // area, source and destination.
  SDL_UpdateTexture(composite_, &area, scratch_.data(), area.w * 4);
  SDL_RenderCopy(renderer_, composite_, &area, &area);
}

}  // namespace engine
