/*
 * Fills the wheels in the constructor from Params and reads the choice back from their current
 * pages on confirm, so the page views themselves hold the state. Type 1 uses three wheels, with a
 * delayed timer that then ties the day wheel to the month wheel; other types use the middle wheel
 * alone. Pages count from 0, so month and day are page plus one, while ranges and options are
 * handed back as label text. A missing layout or wheel leaves the wheels unfilled.
 */
#include "app/hall/login/view/QuestionPickUpDialog.h"

#include <algorithm>

#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/login/view/QuestionAnswers.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"

namespace hall {
namespace {

std::vector<std::string> numbers(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
  return out;
}

}  // namespace

QuestionPickUpDialog::QuestionPickUpDialog(UiFramework& fw, Params params) : ZxrDialog(fw), params_(std::move(params)) {
  // The closure owns a copy of the callback and so does not reach into params_ when the dialog
  // closes.
  setCloseCallback([cb = params_.closeCallback](ZxrDialog&) {
    if (cb) cb();
  });
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  if (!layout_) return;
  addChild(layout_);
  engine::PageView* months = wheel(1);
  engine::PageView* middle = wheel(2);
  engine::PageView* ranges = wheel(3);
  if (!months || !middle || !ranges) return;
  if (params_.type == 1) {
    fillWheel(*months, numbers(1, 12));
    fillWheel(*middle, numbers(1, 31));
    fillWheel(*ranges, params_.list);
    std::array<std::size_t, 3> pages = params_.pageList.value_or(std::array<std::size_t, 3>{});
    engine::PageView* views[3] = {months, middle, ranges};
    // A page past the end falls back to the last one: 40 on the month wheel gives 11, December. An
    // empty wheel gets page 0.
    for (int i = 0; i < 3; ++i)
      views[i]->setCurrentPageIndex(std::min(pages[i], views[i]->getPageCount() ? views[i]->getPageCount() - 1 : 0));
    // The day wheel follows the month from here on; until then the wheels
    // are still settling on the pages given.
    monthWatch_ = fw_.director().scheduler().scheduleOnce(
        [this](float) {
          // The handle is emptied once the timer has fired; the first rebuild then fits the days
          // to the starting month, as no wheel event has been listened to yet.
          monthWatch_ = {};
          rebuildDays();
          if (auto* m = wheel(1))
            m->addEventListener([this](engine::PageView&, engine::PageViewEventType) { rebuildDays(); });
        },
        kMonthWatchDelay);
  } else {
    months->setVisible(false);
    ranges->setVisible(false);
    fillWheel(*middle, params_.list);
    std::size_t page = params_.pageIdx.value_or(0);
    if (middle->getPageCount()) middle->setCurrentPageIndex(std::min(page, middle->getPageCount() - 1));
  }
}

// The timer's closure holds this, so it must not fire after a dialog destroyed within the delay.
QuestionPickUpDialog::~QuestionPickUpDialog() { fw_.director().scheduler().unschedule(monthWatch_); }

QuestionPickUpDialog::Params QuestionPickUpDialog::paramsFrom(const engine::Value& v) {
  Params p;
  if (!v.isRecord()) return p;
  if (v["list"].isList())
    for (const auto& e : v["list"].asList())
      if (e.isString()) p.list.push_back(e.asString());
  p.type = static_cast<int>(v.getInt("type", 1));
  const engine::Value& data = v["pageData"];
  if (data.isRecord()) {
    if (data["pageList"].isList()) {
      std::array<std::size_t, 3> pages{};
      const auto& l = data["pageList"].asList();
      // A short or bad list still gives three pages: [4,-2] becomes 4, 0, 0.
      for (std::size_t i = 0; i < 3 && i < l.size(); ++i)
        pages[i] = l[i].isInt() && l[i].asInt() > 0 ? static_cast<std::size_t>(l[i].asInt()) : 0;
      p.pageList = pages;
    }
    if (data["pageIdx"].isInt() && data["pageIdx"].asInt() >= 0)
      p.pageIdx = static_cast<std::size_t>(data["pageIdx"].asInt());
  }
  return p;
}

engine::PageView* QuestionPickUpDialog::wheel(int i) const {
  return dynamic_cast<engine::PageView*>(node("PageView_" + std::to_string(i)));
}

void QuestionPickUpDialog::fillWheel(engine::PageView& view, const std::vector<std::string>& texts) {
  engine::UiContext* ui = fw_.ui();
  // Returning before the removal keeps the old pages when there is nothing to build new labels
  // with.
  if (!ui) return;
  view.removeAllPages();
  const engine::Size size = view.getContentSize();
  for (const auto& text : texts) {
    auto page = engine::Layout::create(*ui);
    page->setContentSize(size);
    auto label = engine::Label::create(*ui, text, std::string(kFont), kFontSize);
    label->setTextColor({0, 0, 0});
    label->setName("label_option");
    label->setPosition({size.width / 2, size.height / 2});
    // The view stands on its side; its labels stand upright.
    label->setRotation(-90);
    page->addChild(label);
    view.addPage(page);
  }
}

std::vector<std::string> QuestionPickUpDialog::wheelTexts(int i) const {
  std::vector<std::string> out;
  if (auto* w = wheel(i))
    for (const auto& page : w->getPages())
      if (auto* label = dynamic_cast<engine::Label*>(page->getChildByName("label_option")))
        out.push_back(label->getString());
  return out;
}

void QuestionPickUpDialog::rebuildDays() {
  engine::PageView* months = wheel(1);
  engine::PageView* days = wheel(2);
  if (!months || !days) return;
  int month = static_cast<int>(months->getCurrentPageIndex()) + 1;
  int count = question::daysInMonth(month);
  // Leaving early when the count fits, as from July to August, spares the day wheel a rebuild.
  if (static_cast<int>(days->getPageCount()) == count) return;
  // Read before fillWheel removes the pages. On the 31st, page 30, a turn to February gives
  // min(30, 28), the 29th.
  std::size_t keep = days->getCurrentPageIndex();
  fillWheel(*days, numbers(1, count));
  days->setCurrentPageIndex(std::min<std::size_t>(keep, static_cast<std::size_t>(count - 1)));
}

QuestionPickUpDialog::Choice QuestionPickUpDialog::currentChoice() const {
  Choice c;
  // A page without a label text, as on an empty wheel, gives an empty string instead of an index
  // past the end.
  auto pageText = [this](int i, std::size_t page) {
    auto texts = wheelTexts(i);
    return page < texts.size() ? texts[page] : std::string();
  };
  if (params_.type == 1) {
    for (int i = 0; i < 3; ++i)
      if (auto* w = wheel(i + 1)) c.pageList[static_cast<std::size_t>(i)] = w->getCurrentPageIndex();
    c.mon = static_cast<int>(c.pageList[0]) + 1;
    c.day = static_cast<int>(c.pageList[1]) + 1;
    c.hour = pageText(3, c.pageList[2]);
  } else {
    if (auto* w = wheel(2)) c.page = w->getCurrentPageIndex();
    c.str = pageText(2, c.page);
  }
  return c;
}

void QuestionPickUpDialog::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "confirm_btn") {
    // The choice is read and handed over while the wheels still stand; closing then runs
    // closeCallback, so the owner hears the choice first.
    if (params_.callback) params_.callback(currentChoice());
    closeDialog();
  } else if (name == "close_btn") {
    closeDialog();
  }
}

void registerQuestionPickUpView(ViewRegistry& registry, UiFramework& fw) {
  // The registered creator keeps this pointer, so the framework must outlive the registration.
  UiFramework* f = &fw;
  registry.registerView(QuestionPickUpDialog::kModule, [f](const engine::Value& params) {
    return QuestionPickUpDialog::create(*f, QuestionPickUpDialog::paramsFrom(params));
  });
}

}  // namespace hall
