#pragma once
// Horizontal pages of the view's size. A drag released further than the
// scroll threshold from the page's place turns to the next or previous
// page, otherwise the page slides back; each release reports turning.
// The threshold is half the view's width unless a custom one is used.
#include <functional>
#include <memory>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

enum class PageViewEventType { Turning };

class PageView : public ScrollView {
 public:
  using EventCallback = std::function<void(PageView& sender, PageViewEventType type)>;
  static constexpr float kTurnSeconds = 0.3f;

  explicit PageView(UiContext& ctx);
  static std::shared_ptr<PageView> create(UiContext& ctx) { return std::make_shared<PageView>(ctx); }
  std::string_view typeName() const override { return "PageView"; }

  // Pages take the view's size.
  void addPage(std::shared_ptr<Layout> page);
  void insertPage(std::shared_ptr<Layout> page, std::size_t index);
  void removePageAtIndex(std::size_t index);
  void removeAllPages();
  const std::vector<std::shared_ptr<Layout>>& getPages() const { return pages_; }
  std::size_t getPageCount() const { return pages_.size(); }
  Layout* getPage(std::size_t index) const { return index < pages_.size() ? pages_[index].get() : nullptr; }

  std::size_t getCurrentPageIndex() const { return current_; }
  // At once.
  void setCurrentPageIndex(std::size_t index);
  // Slides there over seconds (0: at once).
  void scrollToPage(std::size_t index, float seconds = kTurnSeconds);

  void setCustomScrollThreshold(float threshold) { threshold_ = threshold; }
  float getCustomScrollThreshold() const { return threshold_; }
  void setUsingCustomScrollThreshold(bool on) { useThreshold_ = on; }
  bool isUsingCustomScrollThreshold() const { return useThreshold_; }
  void addEventListener(EventCallback callback) { pageCallback_ = std::move(callback); }

  // Lays the pages out again (after the view was resized).
  void refreshPages();

 protected:
  void onDragEnded(Vec2 start, Vec2 end) override;

 private:
  std::vector<std::shared_ptr<Layout>> pages_;
  std::size_t current_ = 0;
  float threshold_ = 0;
  bool useThreshold_ = false;
  EventCallback pageCallback_;
};

}  // namespace engine
