/*
 * Shows the day's ranking in two tabs, income and single game, each with its own list view, above
 * a row for the player. A reply is drawn by fill, which takes the rows from the stored lists and
 * keeps the reply itself for the player's row; switching tabs only changes what is visible.
 * m_FuncType is the shared state that says which tab is meant, so it has to be set before rows or
 * the player's row are laid out. A second, paged path feeds RankCell through a table. Sample data
 * for the gallery closes the code.
 */
#include "app/newHall/childLayer/RankLayer.h"

#include <algorithm>
#include <cstdio>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/newHall/message/RankController.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/LabelAtlas.h"
#include "engine/scene/Director.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"

namespace hall::childLayer {
namespace {

// The codec holds no more than this many entries of a list.
constexpr std::size_t kMaxEntries = 1024;
// The desktop draws the design at its own width: no horizontal display
// scale, so the wide-window shift comes out as 0.
constexpr float kDisplayScaleX = 1;

// Static because storedList hands out a reference, which must stay valid after the call.
const engine::Value& emptyRecord() {
  static const engine::Value empty = engine::Value::record();
  return empty;
}

// The result refers into the answer passed in, so it is valid only while that answer lives and is
// unchanged. A missing or wrongly typed list reads as empty.
const engine::Value::List& entriesOf(const engine::Value& answer) {
  static const engine::Value::List none;
  const engine::Value* list = answer.find("m_userList");
  return list && list->isList() ? list->asList() : none;
}

// The pattern must hold exactly one %d, and n is narrowed to int to match it. The view is copied
// to a string because snprintf needs a terminated one. Text beyond 159 characters is cut off.
std::string format(std::string_view pattern, std::int64_t n) {
  char buf[160];
  std::snprintf(buf, sizeof buf, std::string(pattern).c_str(), static_cast<int>(n));
  return buf;
}

// This and the helpers below accept null, so a node that the layout lacks is skipped without a
// test at each call.
void show(engine::Node* n, bool on) {
  if (n) n->setVisible(on);
}
void setX(engine::Node* n, float x) {
  if (n) n->setPosition(x, n->getPosition().y);
}
float xOf(const engine::Node* n) { return n ? n->getPosition().x : 0.0f; }
// Numbers may sit in a plain text or in an atlas label depending on the layout; other node types
// are left alone.
void setText(engine::Node* n, const std::string& s) {
  if (auto* t = dynamic_cast<engine::Text*>(n)) t->setString(s);
  else if (auto* a = dynamic_cast<engine::LabelAtlas*>(n)) a->setString(s);
}
std::string nickOf(const engine::Value& entry) {
  return ToolKitText::shorterString(entry.getString("m_strNick"), RankLayer::kNickLength);
}

}  // namespace

std::string rankAmountText(std::int64_t hundredths) { return goldText(hundredths); }

// ---- RankCell --------------------------------------------------------------

RankCell::RankCell(UiFramework& fw) : fw_(fw) {
  // Set before the layout is tried, so a cell whose layout fails still takes its full place in the
  // table.
  setContentSize({kWidth, kHeight});
  root_ = fw_.adapter().createNode(kLayout);
  if (root_) addChild(root_);
}

engine::Node* RankCell::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

// Ranks 1 and 2 are drawn as pictures, the rest as a number. Both nodes are set in either branch
// because refresh can give the same cell another rank, and the earlier look must not stay.
void RankCell::initData(const engine::Value& entry, int rank) {
  auto* spr = dynamic_cast<engine::ImageView*>(node("Sprite_rank"));
  if (rank == 1 || rank == 2) {
    show(spr, true);
    if (spr) spr->loadTexture(format("platform/rankingList/res/paiming%d.png", rank));
    show(node("AtlasLabel_rank"), false);
  } else {
    show(spr, false);
    show(node("AtlasLabel_rank"), true);
    setText(node("AtlasLabel_rank"), std::to_string(rank));
  }
  setText(node("Text_nicheng"), nickOf(entry));
  setText(node("Text_jinbi"), rankAmountText(entry.getInt("m_nVal")));
  // Keeps the label to two digits: a level of 120 shows as 99, a negative one as 0.
  setText(node("AtlasLabel_vip"), std::to_string(std::clamp<std::int64_t>(entry.getInt("m_nVipLevel"), 0, 99)));
  if (auto* head = dynamic_cast<engine::ImageView*>(node("Image_head"))) {
    head->loadTexture(format("platform/userData/res/head/icon_%d.png", entry.getInt("m_nAvatarId")));
    head->setScale(kPictureScale);
  }
  if (auto* frame = dynamic_cast<engine::ImageView*>(node("Image_headFrame"))) {
    frame->loadTexture(format("platform/userData/res/frame/frame_%d.png", entry.getInt("m_nFrameId")));
    frame->setScale(kPictureScale);
  }
}

// Fills the cell from the full stored list by its index, which counts from 1, and not from the
// item given. Reaching an index beyond the current page also asks for the next page.
void RankCell::refresh(int index, const engine::Value& item) {
  (void)item;
  if (!main_) return;
  // Rounds up: with a page size of 10, index 10 gives 19 / 10 = 1 and index 11 gives 20 / 10 = 2.
  // The blank row that getTableViewData appends has such an index, so laying it out is what turns
  // the page.
  const int page = (index + RankLayer::kPageSize - 1) / RankLayer::kPageSize;
  if (page > main_->page()) {
    main_->setPage(page);
    // The table is laying out its cells now: it reloads after this frame.
    std::weak_ptr<engine::Node> weak = main_->weak_from_this();
    RankLayer* layer = main_;
    // The window may be gone by the next frame. The plain pointer is used only while the locked
    // weak pointer keeps the window alive.
    fw_.director().scheduler().nextFrame([weak, layer] {
      if (auto keep = weak.lock()) layer->refreshScrollView();
    });
  }
  const auto& entries = entriesOf(main_->storedList(main_->currentType() == FUNC_TYPE::INCOME ? FUNC_TYPE::INCOME
                                                                                               : FUNC_TYPE::TIME));
  // The blank row after the last entry lands here and is hidden; so does index 1 of an empty list.
  if (index < 1 || static_cast<std::size_t>(index) > entries.size()) {
    setVisible(false);
    return;
  }
  setVisible(true);
  initData(entries[static_cast<std::size_t>(index) - 1], index);
}

// ---- RankLayer -------------------------------------------------------------

std::shared_ptr<RankLayer> RankLayer::create(UiFramework& fw, Services services) {
  auto layer = std::make_shared<RankLayer>(fw, services);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

RankLayer::RankLayer(UiFramework& fw, Services services)
    : QXLayer(fw), services_(services), m_incomeInfo(engine::Value::record()), m_timeInfo(engine::Value::record()) {}

RankLayer::~RankLayer() = default;

engine::Node* RankLayer::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

// Without a controller the stored and clear functions stay empty, and the window shows empty
// lists. With one, the functions hold a plain pointer to it, so it must outlive the window, which
// still clears the lists on cleanup.
RankLayer::Services RankLayer::servicesOf(MsgEvent& bus, const Player& player, message::RankController* ranks) {
  Services s{bus, player};
  if (!ranks) return s;
  s.stored = [ranks](int type) -> const engine::Value& {
    return type == FUNC_TYPE::INCOME ? ranks->getTdIncomeRankDatas() : ranks->getTdPhoneRankDatas();
  };
  s.clearStored = [ranks] {
    ranks->removeTdPhoneRankDatas();
    ranks->removeTdIncomeRankDatas();
  };
  s.ranks = ranks;
  return s;
}

// Returns a reference to the keeper's own data, so it should not be held across a clear or a new
// answer.
const engine::Value& RankLayer::storedList(int type) const {
  return services_.stored ? services_.stored(type) : emptyRecord();
}

engine::ListView* RankLayer::listView(int type) const {
  return type == FUNC_TYPE::INCOME ? incomeList_.get() : timeList_.get();
}

// Must run after the layer is owned by a shared pointer: the listeners take weak_from_this, which
// would be empty in the constructor. Returns false when there is no UI context or the layout does
// not load.
bool RankLayer::setupViews() {
  engine::UiContext* ui = fw_.ui();
  if (!ui) return false;
  m_FuncType = FUNC_TYPE::INCOME;
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  addChild(root_);
  if (winSize_.height > 0 && winSize_.width / winSize_.height > kWideAspect) {
    setX(root_.get(), xOf(root_.get()) + (winSize_.width - winSize_.width / kDisplayScaleX) / 2);
    if (auto* bg = node("image_Bg")) bg->setScale(kWideBgScale);
  }
  // The template stays hidden where the layout keeps it: rows are copies
  // made from its description, each shown on its own.
  template_ = node("button_cellBtn");
  tips_ = node("text_rankTips");
  mine_ = node("image_cellMine");
  show(tips_, true);
  show(mine_, true);
  // The player's row is moved on each tab change, so its layout positions are noted here, before
  // the first move. showMyRank computes from these, which keeps the shift from adding up.
  if (mine_) {
    auto x = [this](std::string_view n) { return xOf(mine_->findDescendant(n)); };
    places_.name = x("text_name");
    places_.spr = x("image_rankSpr");
    places_.numBg = x("image_numBgImg");
    places_.noRank = x("image_noRank");
    places_.time = x("text_time");
  }

  std::weak_ptr<engine::Node> weak = weak_from_this();
  if (auto* close = dynamic_cast<engine::Widget*>(node("button_close"))) {
    // At the first touch already, silently and at once.
    close->addTouchEventListener([this, weak](engine::Widget&, engine::TouchEventType) {
      if (weak.expired()) return;
      setVisible(false);
      removeShade(false);
    });
  }

  // The two lists lie on top of each other at the panel's size, and one is visible at a time.
  // Without the panel both stay null and fill returns early.
  if (auto* panel = node("panel_panelList")) {
    const engine::Size size = panel->getContentSize();
    for (auto* list : {&incomeList_, &timeList_}) {
      *list = engine::ListView::create(*ui);
      (*list)->setDirection(engine::ScrollDirection::Vertical);
      (*list)->setContentSize(size);
    }
    timeList_->setVisible(false);
    panel->addChild(timeList_);
    panel->addChild(incomeList_);
  }

  // The income tab is the one shown first, so the other tab starts without its highlight.
  auto* tab2 = node("panel_tab2");
  if (tab2) {
    show(tab2->findDescendant("light"), false);
    show(tab2->findDescendant("image"), false);
  }
  for (int type : {FUNC_TYPE::INCOME, FUNC_TYPE::TIME}) {
    auto* tab = dynamic_cast<engine::Widget*>(node(type == FUNC_TYPE::INCOME ? "panel_tab1" : "panel_tab2"));
    if (!tab) continue;
    tab->addTouchEventListener([this, weak, type](engine::Widget&, engine::TouchEventType t) {
      // Acts on release alone, so one tap selects once instead of at each touch phase.
      if (t == engine::TouchEventType::Ended && !weak.expired()) selectTab(type);
    });
  }
  m_CurPage = 1;
  return true;
}

// Sends no request: it shows what fill last stored for the tab. m_FuncType comes first because
// showScrollView decides from it.
void RankLayer::selectTab(int type) {
  m_FuncType = type;
  auto highlight = [this](std::string_view tab, bool on) {
    if (auto* t = node(tab)) {
      show(t->findDescendant("light"), on);
      show(t->findDescendant("image"), on);
    }
  };
  showScrollView();
  highlight("panel_tab1", type == FUNC_TYPE::INCOME);
  highlight("panel_tab2", type == FUNC_TYPE::TIME);
}

// Also drops the stored lists through onDestroy, so they do not survive the window.
void RankLayer::onCleanup() {
  onDestroy();
  QXLayer::onCleanup();
}

void RankLayer::showIncomeRankInfo(const engine::Value& reply) { fill(FUNC_TYPE::INCOME, reply); }
void RankLayer::showPhoneRankInfo(const engine::Value& reply) { fill(FUNC_TYPE::TIME, reply); }

// The rows come from storedList, not from the reply, so the reply must already have been stored
// when this is called. The reply is kept for the player's own row. m_FuncType stays at the filled
// type afterwards, and the visible tab does not follow until showScrollView runs.
void RankLayer::fill(int type, const engine::Value& reply) {
  m_FuncType = type;
  engine::ListView* list = listView(type);
  engine::UiContext* ui = fw_.ui();
  if (!list || !ui || !template_) return;
  // Makes a second reply replace the rows instead of adding to them.
  list->removeAllItems();
  const auto& entries = entriesOf(storedList(type));
  const std::size_t n = std::min(entries.size(), kMaxEntries);
  for (std::size_t k = 0; k < n; ++k) {
    auto row = showRankItem(entries[k], static_cast<int>(k) + 1);
    if (!row) continue;
    // The list positions its items, so the row sits at the origin of a holder of the template's
    // size rather than at the place the layout gave the template.
    auto holder = engine::Widget::create(*ui);
    holder->setContentSize(template_->getContentSize());
    row->setPosition(0, 0);
    holder->addChild(row);
    list->pushBackCustomItem(holder);
  }
  (type == FUNC_TYPE::INCOME ? m_incomeInfo : m_timeInfo) = reply;
}

// Lays the row out for the current m_FuncType, not for a type passed in, so the caller has to set
// that first. Returns null when the copy cannot be made.
std::shared_ptr<engine::Node> RankLayer::showRankItem(const engine::Value& entry, int rank) {
  engine::UiContext* ui = fw_.ui();
  if (!ui || !template_) return nullptr;
  auto row = engine::cloneFromLayout(*ui, *template_);
  if (!row) return nullptr;
  // The copy takes over the template's hidden state and has to be shown itself.
  row->setVisible(true);
  auto at = [&row](std::string_view n) { return row->findDescendant(n); };
  show(at("bmfont_rankLabel"), false);
  show(at("image_rankSpr"), false);
  // Widens the background strip fourfold and keeps its height: 100x80 would become 400x80.
  if (auto* dark = at("image_darkImg")) {
    engine::Size s = dark->getContentSize();
    dark->setContentSize({s.width * 4, s.height});
  }
  // Ranks 1 to 3 get a picture; from 4 on the number is shown on its backing.
  if (rank < 4) {
    show(at("image_rankSpr"), true);
    if (auto* spr = dynamic_cast<engine::ImageView*>(at("image_rankSpr"))) spr->loadTexture(format(kRankPicture, rank));
    show(at("image_numBgImg"), false);
  } else {
    show(at("bmfont_rankLabel"), true);
    setText(at("bmfont_rankLabel"), std::to_string(rank));
    show(at("image_numBgImg"), true);
  }
  setText(at("text_name"), nickOf(entry));
  setText(at("text_goldBmf"), rankAmountText(entry.getInt("m_nVal")));
  // No entry field says when or in which game: neither is shown.
  show(at("text_time"), false);
  show(at("text_gameName"), false);
  // The amount moves next to the column of the hidden time, and the name and rank nodes move by
  // the same shift. Adding to the current position is right here because each row is a fresh copy,
  // shifted once.
  if (m_FuncType == FUNC_TYPE::INCOME) {
    if (auto* time = at("text_time")) setX(at("image_imgGold"), xOf(time) - kIncomeShift);
    for (std::string_view n : {"text_name", "image_rankSpr", "image_numBgImg"})
      setX(at(n), xOf(at(n)) + kIncomeShift);
  }
  return row;
}

// Fills the player's row from a reply, or from the empty record that stands there before the first
// reply. The row is reused, so each branch sets the picture, the backing and the unranked mark
// anew.
void RankLayer::showMyRank(const engine::Value& answer) {
  if (!mine_) return;
  auto at = [this](std::string_view n) { return mine_->findDescendant(n); };
  const engine::Value* rank = answer.find("m_myRank");
  // A missing or non-numeric rank reads as 0, which means not ranked. So 2 shows a picture, 12 a
  // number, and 0 the unranked mark.
  const std::int64_t r = rank && rank->isNumber() ? rank->asInt() : 0;
  show(at("bmfont_rankLabel"), false);
  show(at("image_rankSpr"), false);
  if (r >= 1 && r <= 3) {
    show(at("image_rankSpr"), true);
    if (auto* spr = dynamic_cast<engine::ImageView*>(at("image_rankSpr"))) spr->loadTexture(format(kRankPicture, r));
    show(at("image_noRank"), false);
    show(at("image_numBgImg"), false);
  } else if (r <= 0) {
    show(at("bmfont_rankLabel"), true);
    setText(at("bmfont_rankLabel"), "");
    show(at("image_noRank"), true);
    show(at("image_numBgImg"), false);
  } else {
    show(at("bmfont_rankLabel"), true);
    setText(at("bmfont_rankLabel"), std::to_string(r));
    show(at("image_numBgImg"), true);
    show(at("image_noRank"), false);
  }
  setText(at("text_name"), ToolKitText::shorterString(services_.player.getNickName(), kNickLength));
  // Before its answer the row has no amount to show.
  const engine::Value* amount = answer.find("m_myRankResNum");
  show(at("image_imgGold"), amount != nullptr);
  // A reply can carry an amount without a rank; the amount is then still shown beside the unranked
  // mark.
  setText(at("text_goldBmf"), amount ? rankAmountText(amount->asInt()) : std::string());
  show(at("text_time"), false);
  show(at("text_gameName"), false);
  const bool income = m_FuncType == FUNC_TYPE::INCOME;
  const float shift = income ? kIncomeShift : 0;
  // Positions are rebuilt from the noted ones, so going back and forth between the tabs ends at
  // the same places.
  setX(at("image_imgGold"), places_.time - (income ? kIncomeShift : kMineTimeGold));
  setX(at("text_name"), places_.name + shift);
  setX(at("image_rankSpr"), places_.spr + shift);
  setX(at("image_numBgImg"), places_.numBg + shift);
  setX(at("image_noRank"), places_.noRank + shift);
}

// Brings lists, titles, tip and the player's row in line with m_FuncType, and goes back to the
// first page.
void RankLayer::showScrollView() {
  m_CurPage = 1;
  const bool income = m_FuncType == FUNC_TYPE::INCOME;
  show(incomeList_.get(), income);
  show(timeList_.get(), !income);
  show(node("image_xybTitle"), !income);
  show(node("image_ylbTitle"), income);
  showMyRank(income ? m_incomeInfo : m_timeInfo);
  setText(tips_, std::string(income ? kIncomeTips : kTimeTips));
}

void RankLayer::onDestroy() {
  if (services_.clearStored) services_.clearStored();
  busOwner_.removeAll();
}

// Shows the loading dialog and sends the request after a short delay. A second call during the
// wait sends another request but adds no second listener.
void RankLayer::getRankListData() {
  ToolKitScreens::addLoadingDialog(fw_, kLoadingSeconds, std::string(kLoadingText));
  // Copied now, because the tab may change before the delay is over or the answer arrives.
  const int type = m_FuncType;
  if (!asking_) {
    asking_ = true;
    // The wait ends with the next answer of the type asked for.
    services_.bus.addMsgCallBack(busOwner_, MSG_TODAY_RANK_ASK, [this, type](std::string_view, const MsgArgs& args) {
      // Answers of another ranking type pass by, so they do not end this wait.
      if (!asking_ || args.empty() || message::RankController::rankTypeOf(args[0]) != type) return;
      asking_ = false;
      ToolKitScreens::removeLoadingDialog(fw_);
    });
  }
  std::weak_ptr<engine::Node> weak = weak_from_this();
  runAction(engine::Sequence::create({engine::DelayTime::create(kAskDelay), engine::CallFunc::create([this, weak, type] {
                                        // The window can be gone when the delay ends, and it may
                                        // have been built without a controller.
                                        if (weak.expired() || !services_.ranks) return;
                                        services_.ranks->reqTdRankList(engine::Value::list({0, type, 1}),
                                                                       services_.player.getAccountID());
                                      })}));
}

std::shared_ptr<TabCellBase> RankLayer::createItem(int index) {
  (void)index;
  auto cell = std::make_shared<RankCell>(fw_);
  cell->setMainLayer(this);
  return cell;
}

// Gives the first pages of the list as table items, each with the cell size, plus one blank
// record. With 25 entries and a page size of 10, page 1 yields 10 + 1 items and page 3 yields
// min(25, 30) + 1 = 26. A negative page counts as 0, and entries that are not a list give the
// blank record alone.
engine::Value RankLayer::getTableViewData(const engine::Value& entries, int page) {
  engine::Value::List out;
  const std::size_t all = entries.isList() ? std::min(entries.size(), kMaxEntries) : 0;
  const std::size_t n = std::min(all, static_cast<std::size_t>(std::max(page, 0)) * kPageSize);
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(engine::Value::record({{"entry", entries.at(i)},
                                         {"size", engine::Value::list({RankCell::kWidth, RankCell::kHeight})}}));
  // This extra row lies one past the loaded entries: its index makes RankCell::refresh load the
  // next page, or hides the cell at the end of the list.
  out.push_back(engine::Value::record());
  return engine::Value(std::move(out));
}

// Any type other than income goes to the time slot, and a null table empties the slot. The cell
// handler holds a plain this, so the table must not create cells after the window is gone.
void RankLayer::setTableView(int type, std::shared_ptr<TableViewEx> table) {
  if (table) {
    table->setCellSize({RankCell::kWidth, RankCell::kHeight});
    table->setCreateCellHandler([this](int index) { return createItem(index); });
  }
  (type == FUNC_TYPE::INCOME ? incomeTable_ : timeTable_) = std::move(table);
}

TableViewEx* RankLayer::tableView(int type) const {
  return type == FUNC_TYPE::INCOME ? incomeTable_.get() : timeTable_.get();
}

// Reloads the table of the current tab with the entries up to m_CurPage; without a table nothing
// happens. The data is set before the reload so that the cells are laid out from the new items.
void RankLayer::refreshScrollView() {
  TableViewEx* table = tableView(m_FuncType);
  if (!table) return;
  const engine::Value* users = storedList(m_FuncType).find("m_userList");
  table->setViewData(getTableViewData(users ? *users : engine::Value::list(), m_CurPage));
  table->reloadData();
  // Centres item 1 for page 1, item 5 for page 2 and item 9 for page 3.
  table->setItemMiddle((m_CurPage - 1) * 4 + 1);
}

// The context is kept by pointer and read at each opening, so it must outlive the registry's use
// of it. Checking the framework at opening time lets the views be registered before it exists.
void registerRankViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerWindow(RankLayer::kModule, [c](const engine::Value&) -> std::shared_ptr<engine::Node> {
    if (!c->uiFramework) return nullptr;
    // A stand-in in the slot (tests) keeps no lists: the window reads none.
    auto* ranks = dynamic_cast<message::RankController*>(c->globals.GlobalRankController.get());
    return RankLayer::create(*c->uiFramework, RankLayer::servicesOf(c->bus, c->player, ranks));
  });
}

// ---- Gallery ---------------------------------------------------------------

namespace {

// Twenty-five players of a day's lists; the gallery's player is 12th in
// the income list and not in the single-game one.
struct RankSample {
  MsgEvent bus;
  Player player;
  engine::Value income, phone;
};

// The gallery's hall: it keeps the sample as long as the window lives.
struct SampleHall : engine::Node {
  std::shared_ptr<RankSample> sample;
};

constexpr const char* kSampleNicks[] = {"龙城赌神", "幸运星", "金牌玩家", "一夜暴富", "小财迷", "牛气冲天", "财源滚滚",
                                        "风清扬", "大满贯", "好运来", "开心果", "欢乐玩家8866", "常胜将军", "锦鲤附体",
                                        "清风徐来", "步步高升", "招财猫", "夜猫子", "王者归来", "逍遥游", "小确幸",
                                        "东方不败", "百战百胜", "稳赢不输", "鸿运当头"};

// Builds an answer of the shape the window reads. Amounts fall by 310050 a place, so the income
// list's third entry holds 98765432 - 2 * 310050 = 98145332.
engine::Value sampleList(int type, bool empty) {
  engine::Value::List users;
  if (!empty)
    for (int i = 0; i < 25; ++i) {
      // The twelfth name is the gallery player's own, so the single-game list, where the player is
      // not ranked, puts another name there.
      std::string nick = type == FUNC_TYPE::TIME && i == 11 ? "天天向上" : kSampleNicks[i];
      users.push_back(engine::Value::record({{"m_strNick", nick},
                                             {"m_nVal", (type == FUNC_TYPE::INCOME ? 98765432 : 4567800) - i * 310050},
                                             {"m_nVipLevel", (25 - i) % 10},
                                             {"m_nAvatarId", i % 7},
                                             {"m_nFrameId", i % 3}}));
    }
  // In the filled income list the player's rank 12 and amount 98765432 - 11 * 310050 = 95354882
  // match the twelfth row. Otherwise the rank is 0 with an amount of 15000.
  const bool mine = type == FUNC_TYPE::INCOME && !empty;
  return engine::Value::record({{"m_userList", engine::Value(std::move(users))},
                                {"m_myRank", mine ? 12 : 0},
                                {"m_myRankResNum", mine ? 98765432 - 11 * 310050 : 15000},
                                {"m_cType", engine::Value::record({{"m_nParam1", 0}, {"m_nRankType", type}, {"m_nParam2", 1}})}});
}

std::shared_ptr<engine::Node> rankState(gallery::Stage& s, bool empty, int tab) {
  auto sample = std::make_shared<RankSample>();
  sample->player.setNickName("欢乐玩家8866");
  sample->income = sampleList(FUNC_TYPE::INCOME, empty);
  sample->phone = sampleList(FUNC_TYPE::TIME, empty);
  RankLayer::Services services{sample->bus, sample->player};
  // The function shares ownership of the sample, so the references it returns stay valid as long
  // as the window keeps it.
  services.stored = [sample](int type) -> const engine::Value& {
    return type == FUNC_TYPE::INCOME ? sample->income : sample->phone;
  };
  gallery::putHallBackground(s);
  // The hall screen holds the window; on a wide window it squeezes the
  // design's height into the window, and the window with it.
  auto hall = std::make_shared<SampleHall>();
  hall->sample = sample;
  hall->setContentSize({s.visible.width, 720});
  // Only the height is scaled: a 1600x640 stage gives 640 / 720, about 0.89, while the hall
  // already has the stage's width.
  if (s.visible.width / s.visible.height > RankLayer::kWideAspect) hall->setScale(1, s.visible.height / 720);
  auto window = RankLayer::create(s.fw, services);
  if (!window) return nullptr;
  hall->addChild(window, 999);
  // Income is filled last because fill leaves its type in m_FuncType: showScrollView then opens
  // the income tab, and the other tab has to be chosen through selectTab.
  window->showPhoneRankInfo(sample->phone);
  window->showIncomeRankInfo(sample->income);
  if (tab == FUNC_TYPE::TIME) window->selectTab(FUNC_TYPE::TIME);
  else window->showScrollView();
  // One below the window's order of 999, so the shade darkens the hall but not the window.
  window->startShade(*hall, 998, QXLayer::kShadeOpacity);
  return hall;
}

}  // namespace

void addRankGallery(gallery::Registry& r) {
  r.fitsWindow(std::string(RankLayer::kLayout));
  r.fitsWindow(std::string(RankCell::kLayout));
  r.add("RankLayer", "25 players, income tab, the player 12th",
        [](gallery::Stage& s) { return rankState(s, false, FUNC_TYPE::INCOME); });
  r.add("RankLayer", "25 players, single-game tab, the player not ranked",
        [](gallery::Stage& s) { return rankState(s, false, FUNC_TYPE::TIME); });
  // Shows the player's row with no rank but an amount, above lists without rows.
  r.add("RankLayer", "empty lists", [](gallery::Stage& s) { return rankState(s, true, FUNC_TYPE::INCOME); });
}

}  // namespace hall::childLayer
