#pragma once
// QuestionPickUpDialog ("app.hall.login.view.QuestionLoginSubView"): the
// wheel picker of the security questions on "csb/bag/area_pick_up". Three
// page views turned on their side, one label a page: for the time of the
// last login the months, the days (rebuilt as the month wheel turns) and the
// time-of-day ranges; for the other questions one wheel of options.
// "confirm_btn" hands the choice to the callback, then closes; "close_btn",
// a tap outside and the back key close; every close calls closeCallback.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/ZxrDialog.h"

namespace engine {
class PageView;
}

namespace hall {

class QuestionPickUpDialog : public ZxrDialog {
 public:
  HALL_CLASS_NAME(QuestionPickUpDialog)
  static constexpr std::string_view kModule = "app.hall.login.view.QuestionLoginSubView";
  static constexpr std::string_view kLayout = "csb/bag/area_pick_up";
  static constexpr std::string_view kFont = "ttf/jcy.TTF";
  static constexpr float kFontSize = 36;
  static constexpr double kMonthWatchDelay = 0.5;

  // Question 1: mon, day, hour and pageList; the others: str and page.
  struct Choice {
    int mon = 0, day = 0;
    std::string hour;
    std::array<std::size_t, 3> pageList{};
    std::string str;
    std::size_t page = 0;
  };
  struct Params {
    std::vector<std::string> list;  // the one wheel's options, or the ranges
    int type = 1;                   // question id
    std::function<void(const Choice&)> callback;
    std::function<void()> closeCallback;
    std::optional<std::array<std::size_t, 3>> pageList;  // question 1
    std::optional<std::size_t> pageIdx;                  // the others
  };

  QuestionPickUpDialog(UiFramework& fw, Params params);
  ~QuestionPickUpDialog() override;
  static std::shared_ptr<QuestionPickUpDialog> create(UiFramework& fw, Params params) {
    return std::make_shared<QuestionPickUpDialog>(fw, std::move(params));
  }
  // The registry's form: {list, type, pageData: {pageList | pageIdx}}; no callbacks.
  static Params paramsFrom(const engine::Value& v);

  // Closes like "close_btn".
  void closePickUpDialog() { closeDialog(); }

  engine::PageView* wheel(int i) const;  // 1 to 3
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }
  // The texts of a wheel's pages, in order.
  std::vector<std::string> wheelTexts(int i) const;
  Choice currentChoice() const;

 private:
  void onTouch(engine::Widget& sender);
  void fillWheel(engine::PageView& view, const std::vector<std::string>& texts);
  void rebuildDays();

  Params params_;
  std::shared_ptr<engine::Node> layout_;
  engine::TimerHandle monthWatch_;
};

class ViewRegistry;
void registerQuestionPickUpView(ViewRegistry& registry, UiFramework& fw);

}  // namespace hall
