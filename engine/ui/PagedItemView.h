#pragma once
// Items laid out in pages of columns by rows, with gaps between them and
// padding inside each page; pages follow each other horizontally and a
// swipe turns one page, optionally round from the last to the first. The
// owner adds items, then reload() lays them out and reports "reload" with
// the page count and the current page (1-based); every page change
// reports "pageChange".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

struct PagedItemViewParams {
  Size viewSize{1280, 720};
  int columns = 1, rows = 1;
  float columnSpace = 0, rowSpace = 0;
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  bool circular = false;
};

struct PagedItemEvent {
  std::string name;  // "reload" or "pageChange"
  int pageCount = 0;
  int currentPage = 0;  // 1-based
};

class PagedItemView : public ScrollView {
 public:
  using EventCallback = std::function<void(PagedItemView& sender, const PagedItemEvent& event)>;
  static constexpr float kTurnSeconds = 0.3f;

  PagedItemView(UiContext& ctx, const PagedItemViewParams& params);
  static std::shared_ptr<PagedItemView> create(UiContext& ctx, const PagedItemViewParams& params) {
    return std::make_shared<PagedItemView>(ctx, params);
  }
  std::string_view typeName() const override { return "PagedItemView"; }

  const PagedItemViewParams& params() const { return params_; }
  void setParams(const PagedItemViewParams& params);
  void addItem(std::shared_ptr<Node> item);
  void removeAllItems();
  const std::vector<std::shared_ptr<Node>>& getItems() const { return items_; }
  // The size each item's cell has.
  Size cellSize() const;

  void reload();
  int getPageCount() const { return pageCount_; }
  int getCurrentPage() const { return current_ + 1; }
  // 1-based; out of range is clamped (or wrapped when circular).
  void gotoPage(int page, bool animated = true);
  void nextPage() { gotoPage(getCurrentPage() + 1); }
  void prevPage() { gotoPage(getCurrentPage() - 1); }

  // A swipe longer than this turns the page; a quarter of the width by default.
  void setTurnThreshold(float t) { threshold_ = t; }
  // On: touches count only on the items, not on empty parts of the view.
  void setTouchOnContent(bool on) { touchOnContent_ = on; }
  bool isTouchOnContent() const { return touchOnContent_; }
  void addEventListener(EventCallback callback) { callback_ = std::move(callback); }

  bool hitTest(Vec2 world) const override;

 protected:
  void onDragEnded(Vec2 start, Vec2 end) override;

 private:
  void fireEvent(const std::string& name);
  PagedItemViewParams params_;
  std::vector<std::shared_ptr<Node>> items_;
  int pageCount_ = 1, current_ = 0;
  float threshold_ = 0;
  bool touchOnContent_ = false;
  EventCallback callback_;
};

}  // namespace engine
