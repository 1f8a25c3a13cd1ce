#pragma once
// ZxrPageView: the engine's paged item view with a row of page dots and a
// marker on the current page, an optional background, and a choice of
// where touches count. The dots are rebuilt on each "reload" event; the
// marker slides to the current dot over 0.2 s on "pageChange". Every event
// then goes on to the owner's listener. Touches are not swallowed, so they
// also reach what lies below.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/ui/PagedItemView.h"

namespace hall {

class ZxrPageView : public engine::Layer {
 public:
  static constexpr float kDefaultSpace = 50;
  static constexpr float kDotRadius = 12;
  static constexpr engine::Color3B kDotColor{11, 77, 108};
  static constexpr engine::Color3B kMarkerColor{5, 173, 167};
  static constexpr engine::Color3B kRimColor{232, 207, 160};
  static constexpr float kRimWidth = 3;
  static constexpr double kMarkerSeconds = 0.2;

  struct Params {
    std::optional<engine::Rect> viewRect;  // default: the whole screen
    int column = 1, row = 1;
    float columnSpace = 0, rowSpace = 0;
    float padding[4] = {0, 0, 0, 0};  // left, right, top, bottom
    bool bCirc = false;
    bool touchOnContent = false;
    std::string bg;
    bool bgScale9 = false;
    engine::CapInsets capInsets;
    std::string normal, selected;
  };
  using Listener = engine::PagedItemView::EventCallback;

  ZxrPageView(engine::UiContext& ui, engine::Size screen, Params params);
  static std::shared_ptr<ZxrPageView> create(engine::UiContext& ui, engine::Size screen, Params params) {
    return std::make_shared<ZxrPageView>(ui, screen, std::move(params));
  }

  engine::PagedItemView& getSuper() { return *inner_; }
  ZxrPageView& onTouch(Listener listener);
  void setSpace(float space) { space_ = space; }
  void setPageIndexPosY(float offset) { pageIndexPosY_ = rect_.origin.y + offset; }
  void setPageIndexVisible(bool visible);
  ZxrPageView& setTouchType(bool onContentOnly);

  // The dots in page order, and the marker.
  std::vector<engine::Node*> dots() const;
  engine::Node* marker() const { return marker_.get(); }
  int pageCountOld() const { return pageCountOld_; }
  // Where dot i (1-based) of n stands.
  engine::Vec2 dotPosition(int i, int n) const;

 private:
  void onEvent(engine::PagedItemView& sender, const engine::PagedItemEvent& event);
  std::shared_ptr<engine::Node> makeDot(bool marker) const;
  bool images() const { return !params_.normal.empty() && !params_.selected.empty(); }

  engine::UiContext& ui_;
  Params params_;
  engine::Rect rect_;
  float space_ = kDefaultSpace;
  int pageCountOld_ = 0;
  std::optional<float> pageIndexPosY_;
  std::shared_ptr<engine::PagedItemView> inner_;
  std::shared_ptr<engine::Node> dotNode_;
  std::shared_ptr<engine::Node> marker_;
  Listener listener_;
};

}  // namespace hall
