/*
 * Shows withdrawal records as rows in a scroll view. The constructor loads the layout, builds
 * hidden rows, starts listening for the record list and then asks the controller for it; the
 * answer comes back over the bus into updateList, which reuses the pooled rows, adds more if
 * needed and sizes the scroll area. The row texts come from static functions that need no dialog.
 * The registry entry opens the dialog with the live controller, while the gallery passes none and
 * hands updateList its own records.
 */
#include "app/newHall/childLayer/ExchangeRmbRecordLayer.h"

#include <ctime>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/exchangeRmb/ExchangeRmbController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/base/Log.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall::childLayer {
namespace {

// Runs parallel to kLabels: makeRow reads both with the same index, so a new label needs an x here
// too.
constexpr float kLabelX[] = {110, 270, 420, 620, 800};

}  // namespace

// When the layout does not load, the constructor returns before it listens or asks for anything.
// create still gives back the object, whose node lookups then return null.
ExchangeRmbRecordLayer::ExchangeRmbRecordLayer(UiFramework& fw, MsgEvent& bus, ExchangeRmbController* exchange,
                                               engine::Value params)
    : ZxrDialog(fw), params_(std::move(params)), bus_(bus) {
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  if (!layout_) {
    engine::log::error("ExchangeRmbRecordLayer: layout", kLayout, "does not load");
    return;
  }
  addChild(layout_);
  if (engine::Node* sample = node("item_node_test")) sample->setVisible(false);
  // The rows hang on a content node of their own, so updateList can move them all by placing that
  // one node.
  if (engine::ScrollView* view = scrollView()) {
    content_ = std::make_shared<engine::Node>();
    content_->setName("content");
    view->getInnerContainer()->addChild(content_);
    for (std::size_t i = 0; i < kPrebuiltRows; ++i) {
      auto row = makeRow();
      // No row can be made without a UI context; the pool then stays short and updateList tries
      // again when it needs one.
      if (!row) break;
      row->setVisible(false);
      content_->addChild(row);
      rows_.push_back(row);
    }
  }
  // Listening starts before the request below, so an answer sent during that call is not missed. A
  // message without arguments counts as an empty list and clears the rows.
  bus_.addMsgCallBack(busOwner_, MSG_EXCHANGECOINOUTHIST, [this](std::string_view, const MsgArgs& args) {
    updateList(args.empty() ? engine::Value::list() : args[0]);
  });
  if (exchange) exchange->reqLoadExchangeCoinOutHist();
}

ExchangeRmbRecordLayer::~ExchangeRmbRecordLayer() = default;

std::shared_ptr<ExchangeRmbRecordLayer> ExchangeRmbRecordLayer::create(UiFramework& fw, MsgEvent& bus,
                                                                       ExchangeRmbController* exchange,
                                                                       engine::Value params) {
  return std::make_shared<ExchangeRmbRecordLayer>(fw, bus, exchange, std::move(params));
}

// The bus callback captures this, so it is removed before the base class cleans up; a later list
// then cannot reach a closed dialog.
void ExchangeRmbRecordLayer::onCleanup() {
  busOwner_.removeAll();
  ZxrDialog::onCleanup();
}

engine::ScrollView* ExchangeRmbRecordLayer::scrollView() const {
  return dynamic_cast<engine::ScrollView*>(node("item_scrollview"));
}

void ExchangeRmbRecordLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  // A touch on the background closes the dialog just as the button does.
  if (name == "btn_close" || name == "layout_bg") closeDialog();
}

// The result depends on the process time zone: 0 reads "1970/01/01 08:00:00" at UTC+8. A time that
// cannot be converted gives an empty text.
std::string ExchangeRmbRecordLayer::timeText(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
  return buf;
}

// The order of the returned texts must match kLabels, because fillRow pairs them by index. Money
// is in hundredths, so 12345 becomes "123.45".
std::vector<std::string> ExchangeRmbRecordLayer::rowTexts(const engine::Value& record) {
  const std::int64_t type = record.getInt("m_type"), status = record.getInt("m_status");
  std::string target = type == 1 ? "支付宝" : type == 2 ? "银行卡" : "";
  std::string state = status == 1 ? "审核" : status == 2 ? "完成" : status == 3 ? "失败" : "";
  return {record.getString("m_order"), std::move(target), goldText(record.getInt("m_money")),
          timeText(record.getInt("m_time")), std::move(state)};
}

std::shared_ptr<engine::Node> ExchangeRmbRecordLayer::makeRow() {
  engine::UiContext* ui = fw_.ui();
  if (!ui) return nullptr;
  auto row = engine::Scale9Sprite::create(*ui, kRowImage, engine::CapInsets{20, 20, 20, 20});
  row->setContentSize({kRowWidth, kRowHeight});
  for (std::size_t i = 0; i < std::size(kLabels); ++i) {
    auto label = engine::Text::create(*ui);
    // The name is how fillRow finds the label again.
    label->setName(std::string(kLabels[i]));
    label->setFontName(std::string(kFont));
    label->setFontSize(kFontSize);
    label->setPosition(kLabelX[i], kRowHeight / 2);
    row->addChild(label);
  }
  // A new row reads as an Alipay record under review until it is filled.
  if (auto* t = dynamic_cast<engine::Text*>(row->findDescendant("label_type"))) t->setString("支付宝");
  if (auto* s = dynamic_cast<engine::Text*>(row->findDescendant("label_status"))) s->setString("审核");
  return row;
}

// All five labels are written, empty texts included, so a reused row keeps nothing of the record
// it showed before.
void ExchangeRmbRecordLayer::fillRow(engine::Node& row, const engine::Value& record) {
  std::vector<std::string> texts = rowTexts(record);
  for (std::size_t i = 0; i < std::size(kLabels); ++i)
    if (auto* t = dynamic_cast<engine::Text*>(row.findDescendant(kLabels[i]))) t->setString(texts[i]);
}

void ExchangeRmbRecordLayer::updateList(const engine::Value& records) {
  engine::ScrollView* view = scrollView();
  if (!view || !content_) return;
  // Hiding the whole pool first keeps rows of a longer earlier list from staying on screen: after
  // 60 records, a list of 2 shows two.
  for (auto& row : rows_) row->setVisible(false);
  // A value that is not a list is treated as having no records.
  const std::size_t n = records.isList() ? records.size() : 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= rows_.size()) {
      auto row = makeRow();
      if (!row) return;
      content_->addChild(row);
      rows_.push_back(row);
    }
    engine::Node& row = *rows_[i];
    // Rows hang below the content node's origin, 84 apart: the first stands at (440, -48), the
    // second at y -132.
    row.setPosition(kRowWidth / 2, -kRowHeight * static_cast<float>(i + 1) + 36);
    row.setVisible(true);
    fillRow(row, records.asList()[i]);
  }
  // The height is at least that of the view, so a short list starts at the top. 3 rows need 252
  // and get 420; 6 rows need 504 and get it. Placing the content at that height turns the negative
  // row offsets into positions down from the top edge.
  const float h = static_cast<float>(n) * kRowHeight;
  const float top = h < kViewHeight ? kViewHeight : h;
  content_->setPosition(0, top);
  view->setInnerContainerSize({kInnerWidth, top});
  // The newest list is read from its first record.
  view->jumpToTop();
}

void registerExchangeRmbRecordViews(ViewRegistry& registry, AppContext& ctx) {
  // The context is kept by pointer and read when the view is opened, so the framework and the
  // controller may be set after registration. The context must outlive the registry entry.
  AppContext* c = &ctx;
  registry.registerView(ExchangeRmbRecordLayer::kModule, [c](const engine::Value& params) -> std::shared_ptr<ViewBase> {
    if (!c->uiFramework) return nullptr;
    return ExchangeRmbRecordLayer::create(*c->uiFramework, c->bus, c->globals.g_ExchangeRmbController.get(), params);
  });
}

void addExchangeRmbRecordGallery(gallery::Registry& r) {
  struct Look {
    MsgEvent bus;
  };
  auto look = [](gallery::Stage& s, std::size_t count) -> std::shared_ptr<engine::Node> {
    auto data = std::make_shared<Look>();
    auto dialog = ExchangeRmbRecordLayer::create(s.fw, data->bus, nullptr);
    // The dialog holds a reference to this bus, so it must keep the bus alive. Its busOwner_
    // member is declared after kept_ and is therefore destroyed first, while the bus still exists.
    dialog->keepAlive(data);
    engine::Value list = engine::Value::list();
    // The remainders walk through both targets and all three states, so six records show each
    // combination once.
    for (std::size_t i = 0; i < count; ++i) {
      const auto k = static_cast<std::int64_t>(i);
      list.push_back(engine::Value::record({{"m_order", "DH" + std::to_string(20260101000 + k)},
                                            {"m_type", 1 + k % 2},
                                            {"m_money", 12345 + 100000 * k},
                                            {"m_time", 1767225600 + 3600 * k},
                                            {"m_status", 1 + k % 3}}));
    }
    dialog->updateList(list);
    dialog->showDialog();
    return dialog;
  };
  r.add("ExchangeRmbRecordLayer", "no records", [=](gallery::Stage& s) { return look(s, 0); });
  // 60 is above the 55 rows built up front, so this state also shows rows made on demand.
  r.add("ExchangeRmbRecordLayer", "60 records", [=](gallery::Stage& s) { return look(s, 60); });
}

}  // namespace hall::childLayer
