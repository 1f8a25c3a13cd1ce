/*
 * Runs the rebate window: five tabs, two paged tables, the settle button, the settle history and
 * sharing. Touches send requests through the controller, whose answers come back as bus messages,
 * and each handler copies the stored data into the window and redraws its part. The tables ask the
 * window for records while laying out their cells, and that call also drives paging: reaching the
 * row after the last full page shows or requests more. Callbacks that can outlive the window check
 * a weak pointer first.
 */
#include "app/hall/rebate/view/RebateLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/TableViewEx.h"
#include "app/hall/base/ui/ToolKitWidgets.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/rebate/control/RebateController.h"
#include "app/hall/rebate/view/RebateCell.h"
#include "app/hall/rebate/view/RebateDetailCell.h"
#include "app/hall/rebate/view/RebateRecordCell.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/nodes/LabelAtlas.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ScrollView.h"

namespace hall::rebate {
namespace {

using engine::Value;

struct Tab {
  int type;
  std::string_view button, label, labelOn, labelOff, page;
};
// The page names do not follow the tab types: REBATE shows "award_node" and REBATEDETAIL shows
// "rebate_node". Go by the pairs in this table.
constexpr Tab kTabs[] = {
    {RebateLayer::SHARE, "btn_1", "btn_sa_img", "rebate_zi_fxzj.png", "rebate_zi_fxzj2.png", "share_node"},
    {RebateLayer::REBATE, "btn_2", "btn_ra_img", "rebate_zi_tglbiao.png", "rebate_zi_tglbiao2.png", "award_node"},
    {RebateLayer::REBATEDETAIL, "btn_3", "btn_dt_img", "rebate_zi_jlxq1.png", "rebate_zi_jlxq2.png", "rebate_node"},
    {RebateLayer::AWARDDETAIL, "btn_4", "btn_sm_img", "rebate_zi_jlsm.png", "rebate_zi_jlsm2.png", "detail_node"},
    {RebateLayer::AWARDRECORD, "btn_5", "btn_rc_img", "rebate_zi_jl.png", "rebate_zi_jl2.png", "record_node"},
};

// The codec bounds the history at 4096 records; the window draws no more.
constexpr std::size_t kMaxRecords = 4096;
constexpr int kNameLength = 10;

void show(engine::Node* n, bool on) {
  if (n) n->setVisible(on);
}

// Null and a record or list without entries count as empty; a plain number or string does not.
bool empty(const Value& v) { return v.isNull() || ((v.isRecord() || v.isList()) && v.size() == 0); }

// Returns a reference into v, so v must outlive its use. For a value that is no list, the static
// empty list keeps the reference valid.
const Value::List& listOf(const Value& v) {
  static const Value::List none;
  return v.isList() ? v.asList() : none;
}

}  // namespace

// Fourteen significant digits hide binary rounding, so 0.1 + 0.2 prints as "0.3", and a whole
// double such as 5.0 prints as "5". Missing, non-finite and unsupported values give "0", the text
// that drawSettleButton() takes as nothing to settle.
std::string RebateLayer::numberText(const Value& v) {
  if (v.isInt()) return std::to_string(v.asInt());
  if (v.isDouble()) {
    const double d = v.asDouble();
    if (!std::isfinite(d)) return "0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14g", d);
    return buf;
  }
  if (v.isString()) return ToolKitText::shorterString(v.asString(), 20);
  return "0";
}

RebateLayer::RebateLayer(UiFramework& fw, Services services) : ZxrDialog(fw), services_(std::move(services)) {}

RebateLayer::~RebateLayer() = default;

// Returns null when the layout could not be loaded, so callers have to check the result.
std::shared_ptr<RebateLayer> RebateLayer::create(UiFramework& fw, Services services) {
  auto layer = std::make_shared<RebateLayer>(fw, std::move(services));
  layer->setupViews();
  if (!layer->root_) return nullptr;
  return layer;
}

engine::Node* RebateLayer::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

// Clearing the details also resets the controller's page count, so a page still on its way is
// dropped when it arrives.
void RebateLayer::clearSlots() {
  if (!services_.rebate) return;
  services_.rebate->removeRebateDatas();
  services_.rebate->removeRebateBalanceDatas();
  services_.rebate->removeRebateDetailDatas();
  services_.rebate->removeRebateRecordDatas();
}

void RebateLayer::setupViews() {
  // A window starts without data: whatever an earlier one left behind, or
  // an answer that came after it closed, is no one's now.
  clearSlots();
  // These handlers hold this and the controller as raw pointers; onCleanup() removes them through
  // busOwner_.
  if (MsgEvent* bus = services_.bus) {
    bus->addMsgCallBack(busOwner_, MSG_ACT_SHARE_SUCCESS,
                        [this](std::string_view, const MsgArgs& args) { showSuccessTips(args); });
    if (RebateController* rebate = services_.rebate) {
      bus->addMsgCallBack(busOwner_, MSG_REBATE_DATA_ASK,
                          [this, rebate](std::string_view, const MsgArgs&) { showRebateData(rebate->getRebateDatas()); });
      bus->addMsgCallBack(busOwner_, MSG_REBATE_BALANCE_DATA_ASK, [this, rebate](std::string_view, const MsgArgs&) {
        showBalanceData(rebate->getRebateBalanceDatas());
      });
      bus->addMsgCallBack(busOwner_, MSG_REBATE_DETAIL_ASK, [this, rebate](std::string_view, const MsgArgs&) {
        showDetailData(rebate->getRebateDetailDatas());
      });
      bus->addMsgCallBack(busOwner_, MSG_REBATE_RECORDE_ASK, [this, rebate](std::string_view, const MsgArgs&) {
        showRecordData(rebate->getRebateRecordDatas());
      });
    }
  }
  if (services_.design) {
    // A table that failed to load, is null or is no list leaves rooms_ unset, and gameName() then
    // falls back to "--".
    if (auto rooms = services_.design->designTable("VjoGameRoomCfg"); rooms && *rooms && (*rooms)->isList())
      rooms_ = *rooms;
    else
      engine::log::warn("RebateLayer: no room table; games show \"--\"");
  }
  root_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouchCallback(sender); });
  if (!root_) return;
  addChild(root_);
  // Nothing is known to settle before the server says so.
  if (auto* settle = dynamic_cast<engine::Widget*>(node("account_btn"))) settle->setEnabled(false);
  if (services_.rebate) {
    RebateController* rebate = services_.rebate;
    // Only the first detail page is asked for here, after a short delay; later pages are requested
    // by detailRowShown() as the list is scrolled.
    runAction(engine::Sequence::create({engine::DelayTime::create(static_cast<float>(kFirstPageDelay)),
                                        engine::CallFunc::create([this, rebate] { rebate->reqRebateDetailInfo(m_CurPage); })}));
  }
  // Comes last because it looks up buttons, labels and pages in the loaded layout.
  selectTab(SHARE);
}

// Data is cleared before the handlers go, so the next window does not start with this one's rows.
void RebateLayer::onCleanup() {
  clearSlots();
  busOwner_.removeAll();
  ZxrDialog::onCleanup();
}

// Every tab is redrawn on each call, so exactly the chosen one ends up lit. The type is stored
// first because tables created later read it to decide whether they start visible.
void RebateLayer::selectTab(int type) {
  m_FuncType = type;
  for (const Tab& tab : kTabs) {
    const bool on = tab.type == type;
    if (auto* button = dynamic_cast<engine::Button*>(node(tab.button))) {
      const std::string_view frame = on ? kTabOn : kTabOff;
      button->loadTextures(frame, frame, frame, engine::ImageSource::Frame);
    }
    if (auto* label = dynamic_cast<engine::ImageView*>(node(tab.label)))
      label->loadTexture(on ? tab.labelOn : tab.labelOff, engine::ImageSource::Frame);
    show(node(tab.page), on);
  }
  // The tables appear only after their first answer, and show() skips a null one. Each belongs to
  // the tab its name does not suggest: the per-game table to REBATEDETAIL, the player table to
  // REBATE.
  show(m_RebateTableView.get(), type == REBATEDETAIL);
  show(m_RebateDetailTableVeiw.get(), type == REBATE);
  if (type == SHARE) showQRCode();
}

void RebateLayer::showQRCode() {
  engine::Node* holder = node("ercode_node");
  // The named child marks the code as already drawn. Every failure below leaves it absent, so the
  // next visit to the tab tries again.
  if (!holder || holder->getChildByName(kQrSprite)) return;
  const std::string path = services_.qrPath ? services_.qrPath() : std::string();
  if (path.empty()) return;
  engine::UiContext* ui = fw_.ui();
  if (!ui) return;
  auto sprite = engine::Sprite::create(*ui, path);
  if (!sprite) return;
  sprite->setName(std::string(kQrSprite));
  holder->addChild(sprite);
}

void RebateLayer::onTouchCallback(engine::Widget& sender) {
  const std::string& name = sender.getName();
  RebateController* rebate = services_.rebate;
  if (name == "btn_close") {
    closeDialog();
  } else if (name == "btn_1") {
    selectTab(SHARE);
  } else if (name == "btn_2") {
    selectTab(REBATE);
  } else if (name == "btn_3") {
    selectTab(REBATEDETAIL);
    // Asked only while nothing is stored, so returning to the tab after an answer reuses the data.
    if (rebate && empty(rebate->getRebateDatas())) rebate->reqRebateInfo();
  } else if (name == "btn_4") {
    selectTab(AWARDDETAIL);
  } else if (name == "btn_5") {
    selectTab(AWARDRECORD);
    if (rebate && empty(rebate->getRebateRecordDatas())) rebate->reqRebateRecordInfo();
  } else if (name == "account_btn") {
    // Disabled until the answer: one settle at a time, on the server's word.
    if (rebate && rebate->reqRebateBalanceInfo()) sender.setEnabled(false);
  } else if (name == "go_btn") {
    share(1);
  } else if (name == "share_btn_c") {
    share(2);
  }
}

// ---- totals and settle button ----------------------------------------------

void RebateLayer::drawTotals(const Value& answer) {
  engine::UiContext* ui = fw_.ui();
  // label refers to the member itself, so a label created in the loop is kept in hisNum_ or
  // getNum_ and later answers only change its text.
  struct Total {
    std::string_view holder, field;
    std::shared_ptr<engine::LabelAtlas>& label;
  };
  for (Total t : {Total{"hisNum", "m_historyAward", hisNum_}, Total{"getNum", "m_takeAward", getNum_}}) {
    const std::string text = numberText(answer[t.field]);
    if (!t.label) {
      engine::Node* holder = node(t.holder);
      // Skips this total alone; the other one and the settle button are still updated.
      if (!holder || !ui) continue;
      t.label = engine::LabelAtlas::create(*ui, text, kDigits, {kGlyph, kGlyph}, U'/');
      t.label->setAnchorPoint({0, 0.5f});
      holder->addChild(t.label);
    } else {
      t.label->setString(text);
    }
  }
  // Kept so the button can be redrawn after an unanswered settle, when there is no new answer to
  // read.
  takeShown_ = answer["m_takeAward"];
  drawSettleButton();
}

void RebateLayer::drawSettleButton() {
  auto* button = dynamic_cast<engine::Button*>(node("account_btn"));
  // A null amount means no answer has named one yet, so the button stays as it is.
  if (!button || takeShown_.isNull()) return;
  button->setVisible(true);
  // Comparing the text treats an integer 0, a double 0.0 and the string "0" alike.
  const bool nothing = numberText(takeShown_) == "0";
  const std::string_view frame = nothing ? kSettleOff : kSettleOn;
  button->loadTextures(frame, frame, frame, engine::ImageSource::Frame);
  const bool settling = services_.rebate && services_.rebate->isSettling();
  // While a settle waits the button is disabled even if its frame shows an amount, which keeps a
  // redraw from enabling it too early.
  button->setEnabled(!nothing && !settling);
}

void RebateLayer::showBalanceData(const Value& balance) {
  if (empty(balance)) {
    // The settle went unanswered: the button comes back, the totals stay.
    drawSettleButton();
    return;
  }
  // A settle answer carries both totals, so it goes through the same drawing as the rebate answer.
  m_RebateBalanceData = balance;
  drawTotals(balance);
}

// ---- per-game table --------------------------------------------------------

void RebateLayer::showRebateData(const Value& info) {
  if (empty(info)) return;
  m_RebateData = info;
  // The totals are drawn before the row check, so they show even when no game has a rebate.
  drawTotals(info);
  if (listOf(info["m_rebates"]).empty()) return;
  if (m_RebateTableView) {
    reloadRebateTable();
    return;
  }
  engine::UiContext* ui = fw_.ui();
  engine::Node* holder = node("rebate_tableview");
  if (!ui || !holder) return;
  // The view is one page high. Cells keep a raw pointer to this window and fetch their records
  // through rebateRowShown().
  m_RebateTableView = ToolKitWidgets::createTableView(
      *ui, {kRowWidth, kRowHeight * kAwardPageRows}, {kRowWidth, kRowHeight}, rebateRows(), [this](int) {
        auto cell = std::make_shared<RebateCell>(fw_);
        cell->setMainLayer(this);
        return std::static_pointer_cast<TabCellBase>(cell);
      });
  holder->addChild(m_RebateTableView);
  // The answer may come after the player has moved to another tab, so the new table takes its
  // visibility from the current one.
  show(m_RebateTableView.get(), m_FuncType == REBATEDETAIL);
}

// Describes the rows of all pages opened so far plus one. Taking 10 rows a page as an example, 25
// records on page 1 give 11 rows; row 11 works out as page (11 + 10 - 1) / 10 = 2, which makes
// rebateRowShown() open the next page.
Value RebateLayer::rebateRows() const {
  const auto& records = listOf(m_RebateData["m_rebates"]);
  const std::size_t n = std::min(records.size(), static_cast<std::size_t>(kAwardPageRows * m_AwardCurPage));
  Value::List rows;
  for (std::size_t i = 0; i <= n; ++i)  // one extra row at the end
    rows.push_back(Value::record({{"size", Value::list({kRowWidth, kRowHeight})}}));
  return Value(std::move(rows));
}

void RebateLayer::reloadRebateTable() {
  if (!m_RebateTableView) return;
  m_RebateTableView->setViewData(rebateRows());
  m_RebateTableView->reloadData();
  // Rows count from 1, so this is the first row of the newest page; without it the reload could
  // lose the reader's place.
  m_RebateTableView->setItemMiddle(kAwardPageRows * (m_AwardCurPage - 1) + 1);
}

// Called by a cell with its row number, counted from 1. The result points into m_RebateData and is
// valid only until the next answer replaces it.
const Value* RebateLayer::rebateRowShown(int index) {
  const int page = (index + kAwardPageRows - 1) / kAwardPageRows;
  if (page > m_AwardCurPage) {
    // Raised at once, so other cells of the same page do not trigger another reload. With the last
    // page exactly full the extra row still opens one more page, which adds no records, and the
    // paging stops there.
    m_AwardCurPage = page;
    // The table is laying out its cells now: it reloads after this frame.
    if (!reloadPending_) {
      // One reload serves all page changes made during the same layout pass.
      reloadPending_ = true;
      std::weak_ptr<engine::Node> weak = weak_from_this();
      fw_.director().scheduler().nextFrame([weak, this] {
        // The window may be gone by the next frame, so this comes before any member is touched.
        if (weak.expired()) return;
        reloadPending_ = false;
        reloadRebateTable();
      });
    }
  }
  const auto& records = listOf(m_RebateData["m_rebates"]);
  // The extra row has no record and gets null.
  if (index < 1 || static_cast<std::size_t>(index) > records.size()) return nullptr;
  return &records[static_cast<std::size_t>(index) - 1];
}

// Scans the room table and takes the first entry whose kind is an integer equal to kind; the name
// is shortened before it is returned.
std::string RebateLayer::gameName(std::int64_t kind) const {
  if (rooms_)
    for (const Value& room : rooms_->asList())
      if (const Value* k = room.find("gameKindType"); k && k->isInt() && k->asInt() == kind)
        return ToolKitText::shorterString(room.getString("gameKindName"), kNameLength);
  return "--";
}

// ---- invited players -------------------------------------------------------

void RebateLayer::showDetailData(const Value& players) {
  if (empty(players)) return;
  // The controller appends pages, so this is the full list so far and the table can be rebuilt
  // from it.
  m_RebateDetailData = players;
  if (m_RebateDetailTableVeiw) {
    m_RebateDetailTableVeiw->setViewData(detailRows());
    m_RebateDetailTableVeiw->reloadData();
    // Brings the first row of the page last asked for into place, so the list continues where the
    // player had scrolled to.
    m_RebateDetailTableVeiw->setItemMiddle(kDetailPageRows * (m_CurPage - 1) + 1);
    return;
  }
  engine::UiContext* ui = fw_.ui();
  engine::Node* holder = node("award_tableview");
  if (!ui || !holder) return;
  m_RebateDetailTableVeiw = ToolKitWidgets::createTableView(
      *ui, {kRowWidth, kRowHeight * kDetailPageRows}, {kRowWidth, kRowHeight}, detailRows(), [this](int) {
        auto cell = std::make_shared<RebateDetailCell>(fw_);
        cell->setMainLayer(this);
        return std::static_pointer_cast<TabCellBase>(cell);
      });
  holder->addChild(m_RebateDetailTableVeiw);
  show(m_RebateDetailTableVeiw.get(), m_FuncType == REBATE);
}

Value RebateLayer::detailRows() const {
  Value::List rows;
  const std::size_t n = listOf(m_RebateDetailData).size();
  // The condition i <= n adds one row without a record; when it comes into view, it can start the
  // request for the next page.
  for (std::size_t i = 0; i <= n; ++i)
    rows.push_back(Value::record({{"size", Value::list({kRowWidth, kRowHeight})}}));
  return Value(std::move(rows));
}

// Works like rebateRowShown(), but the next page comes from the server. With 10 rows a page as an
// example, 20 records on page 2 put the extra row at 21, page 3, which is requested. If only 15
// records came, the extra row 16 is still page 2 and nothing is sent.
const Value* RebateLayer::detailRowShown(int index) {
  const int page = (index + kDetailPageRows - 1) / kDetailPageRows;
  if (page > m_CurPage) {
    // Each page once per window: the count rises before the answer.
    m_CurPage = page;
    if (services_.rebate) services_.rebate->reqRebateDetailInfo(page);
  }
  const auto& records = listOf(m_RebateDetailData);
  // Rows whose records have not arrived yet, and the extra row, get null.
  if (index < 1 || static_cast<std::size_t>(index) > records.size()) return nullptr;
  return &records[static_cast<std::size_t>(index) - 1];
}

// ---- settle history --------------------------------------------------------

void RebateLayer::showRecordData(const Value& history) {
  if (empty(history)) return;
  m_RebateRecordData = history;
  auto* scroll = dynamic_cast<engine::ScrollView*>(node("record_scroll"));
  if (!scroll) return;
  const auto& records = listOf(history);
  const std::size_t n = std::min(records.size(), kMaxRecords);
  // A second answer replaces the rows of the first.
  scroll->getInnerContainer()->removeAllChildren();
  // The minimum height keeps a short history at the top of the view, because rows are placed
  // downwards from this height.
  const float height = std::max(kRecordStep * static_cast<float>(n), kRecordMinHeight);
  scroll->setInnerContainerSize({scroll->getInnerContainerSize().width, height});
  for (std::size_t i = 0; i < n; ++i) {
    auto row = std::make_shared<RebateRecordCell>(fw_, records[i]);
    // y grows upwards: with 3 rows and no minimum in force, the rows sit at 3, 2 and 1 steps.
    row->setPosition(0, height - kRecordStep * static_cast<float>(i));
    scroll->getInnerContainer()->addChild(row);
  }
  // The container has just been resized, so the view is moved back to the first row.
  scroll->jumpToTop();
}

// ---- sharing ---------------------------------------------------------------

void RebateLayer::share(std::int64_t position) {
  if (!services_.share) {
    engine::log::warn("RebateLayer: no share utility");
    return;
  }
  // The share result can arrive after the window has closed; the callback tests this pointer
  // before it uses this.
  std::weak_ptr<engine::Node> self = weak_from_this();
  services_.share->share({.gameType = ZxrShareUtil::gameType::share_gift,
                          .tag = position,
                          .callback =
                              [self, this](const std::string& result) {
                                if (self.lock()) onShareResultCallback(result);
                              },
                          .gameId = std::nullopt});
}

void RebateLayer::onShareResultCallback(const std::string& result) {
  // The outcome is handled after a delay as an action of this window, not inside the share
  // callback itself.
  runAction(engine::Sequence::create(
      {engine::DelayTime::create(static_cast<float>(kOutcomeDelay)), engine::CallFunc::create([this, result] {
         if (!services_.share) return;
         if (result == ZxrShareUtil::WX_SHARE_OK) {
           // Set before the request, so a reward message that arrives during the call is not
           // ignored.
           awaitingReward_ = true;
           services_.share->requestShareReward(ZxrShareUtil::gameType::share_gift);
         } else {
           services_.share->showResultMsg(Value(result));
         }
       })}));
}

void RebateLayer::showSuccessTips(const MsgArgs& args) {
  if (args.empty() || !args[0].isRecord()) return;
  const Value& data = args[0];
  // Only the reward this window asked for, as the share dialogs do.
  if (!awaitingReward_ || data.getInt("shareId", -1) != ZxrShareUtil::gameType::share_gift) return;
  // One request accepts one answer; a repeated broadcast is ignored until the next successful
  // share.
  awaitingReward_ = false;
  if (!services_.share) return;
  const std::string name = data.getString("name");
  // A missing or non-boolean "success" counts as no reward, and the player then gets the message
  // without the gold animation.
  if (data["success"].isBool() && data["success"].asBool()) {
    services_.share->showDropGoldAminataion(ZxrShareUtil::gameType::share_gift);
    services_.share->showResultMsg(Value(ZxrShareUtil::SHARE_SUCCESS_REWARD), name);
  } else {
    services_.share->showResultMsg(Value(ZxrShareUtil::SHARE_SUCCESS_NO_REWARD_DAILY), name);
  }
}

}  // namespace hall::rebate
