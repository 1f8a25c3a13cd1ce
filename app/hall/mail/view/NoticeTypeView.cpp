/*
 * Shows one bulletin record as a page: an outlined title and a formatted text inside a scrolling
 * list. The constructor loads the layout first and fills it second, since the second step finds
 * its nodes by name in the loaded layout. The list's own first item serves as the template for the
 * single item that holds the text.
 */
#include "app/hall/mail/view/NoticeTypeView.h"

#include "app/hall/base/ui/RichTextWidgets.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/base/Log.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

// A missing or null field, or a bulletin that is not a record, gives an empty string. Other values
// that are not strings are shown as their dump.
std::string textOf(const engine::Value& bulletin, std::string_view field) {
  const engine::Value* v = bulletin.isRecord() ? bulletin.find(field) : nullptr;
  if (!v || v->isNull()) return {};
  return v->isString() ? v->asString() : v->dump();
}

}  // namespace

BulletinDetail::BulletinDetail(UiFramework& fw, native::UrlOpener* opener, engine::Value bulletin)
    : ViewBase(fw), opener_(opener), bulletin_(std::move(bulletin)) {
  setupViews();
  setupBulletinViews();
}

void BulletinDetail::setupViews() {
  layout_ = fw_.adapter().createNode(kLayout);
  if (!layout_) return;
  fw_.adapter().adapter(layout_.get(), {}, false);
  setContentSize(layout_->getContentSize());
  addChild(layout_);
}

void BulletinDetail::setupBulletinViews() {
  if (auto* title = dynamic_cast<engine::Text*>(node("txt_notice_title"))) {
    title->setString(textOf(bulletin_, "Title"));
    title->enableOutline({90, 150, 190, 255}, 2);
  }
  auto* list = dynamic_cast<engine::ListView*>(node("listview"));
  if (!list || list->getItems().empty()) return;
  // The model must be taken before the list is emptied, as it is one of the items being removed.
  list->setItemModel(list->getItems().front());
  list->removeAllItems();
  std::shared_ptr<engine::Widget> item = list->pushBackDefaultItem();
  if (!item) return;
  // The template's plain text is blanked so it does not show behind the formatted area.
  if (auto* content = dynamic_cast<engine::Text*>(item->findDescendant("txt_notice_content"))) content->setString("");
  auto area = ColorTextArea::create(fw_, opener_,
                                    {.text = textOf(bulletin_, "Content"),
                                     .width = kTextWidth,
                                     .height = kTextHeight,
                                     .font = std::string(kFont),
                                     .fontSize = kFontSize,
                                     .isWebSize = false,
                                     // The paper is light; server colours still win.
                                     .defaultColor = engine::Color3B{0x5a, 0x34, 0x18}});
  if (!area) return;
  const float height = area->getSizeHeight();
  // The item takes the text's real height, so the list scrolls exactly as far as the text goes.
  item->setContentSize({kItemWidth, height});
  // Its lines run down from the top of its box (kTextHeight tall): the
  // box's top goes to the item's top.
  area->setPosition(0, height - kTextHeight);
  item->addChild(area);
  area_ = area.get();
  // Refreshed before the jump so that the top is worked out from the new item height.
  list->refreshView();
  list->jumpToTop();
}

}  // namespace hall
