/*
 * Connects the rebate window to the hall in two ways. The registry gets a factory that builds the
 * window from the live services of the context each time it is asked for. The gallery gets sample
 * states of the five tabs, built without a bus or a controller and fed through the same show
 * methods that take the server's answers.
 */
#include "app/hall/rebate/view/RebateViews.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/rebate/control/RebateController.h"
#include "app/hall/rebate/view/RebateLayer.h"
#include "app/hall/share/control/ShareQRcodeController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/platform/Preferences.h"

namespace hall::rebate {

using engine::Value;

// The factory keeps a pointer to the context, which must therefore outlive the registry's use of
// it. Services are looked up at each opening, not at registration, so a controller made by a later
// login is found.
void registerRebateViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerView(RebateLayer::kModule, [c](const Value&) -> std::shared_ptr<ViewBase> {
    RebateController* rebate = c->globals.GlobalRebateController.get();
    if (!rebate || !c->uiFramework) return nullptr;
    RebateLayer::Services s;
    s.bus = &c->bus;
    s.rebate = rebate;
    s.share = c->shareUtil.get();
    s.design = c->design.get();
    // The key is the prefix plus the account number, put together at each call, so after a change
    // of account the window reads that account's own picture path.
    s.qrPath = [c] {
      if (!c->userDefault) return std::string();
      return c->userDefault->getString(std::string(ShareQRcodeController::kQrPathKey) +
                                       std::to_string(c->player.getAccountID()));
    };
    return RebateLayer::create(*c->uiFramework, std::move(s));
  });
}

namespace {

// Sample answers as the server sends them.
Value sampleInfo(int games) {
  const std::int64_t kinds[] = {106, 105, 124, 181, 141, 151, 101, 161, 999};
  Value::List rebates;
  for (int i = 0; i < games; ++i)
    rebates.push_back(Value::record(
        {{"m_gameHeadId", kinds[i % 9]}, {"m_rebateDirect", 12000 * (i + 1) + 35}, {"m_award", 360 * (i + 1)}}));
  return Value::record({{"m_historyAward", games ? 1280050 : 0}, {"m_takeAward", games ? 3500 : 0},
                        {"m_rebates", Value(std::move(rebates))}});
}

// The names include an empty and an overlong one to try the row's text handling. Every third
// player, from the first on, has m_onlineState 1.
Value samplePlayers(int n) {
  const char* nicks[] = {"小明", "阿强", "金牌推广", "好运来", "", "风清扬", "开心果", "至尊无敌欢乐斗地主大师"};
  Value::List players;
  for (int i = 0; i < n; ++i)
    players.push_back(Value::record(
        {{"m_nickName", nicks[i % 8]}, {"m_goldCoin", 100000 * (i + 1) + 55}, {"m_onlineState", i % 3 == 0 ? 1 : 0}}));
  return Value(std::move(players));
}

// Newest first: each record lies 86400 seconds, one day, before the one above it.
Value sampleHistory(int n) {
  Value::List history;
  for (int i = 0; i < n; ++i)
    history.push_back(Value::record({{"m_order", "RB2026" + std::to_string(100000 + i)},
                                     {"m_time", 1766800000 - 86400 * i},
                                     {"m_rebateCoin", 1280 + 10 * i}}));
  return Value(std::move(history));
}

// One gallery state: the tab to open, and whether answers and a QR path are supplied.
struct Sample {
  int tab;
  bool full;
};

std::shared_ptr<engine::Node> showSample(gallery::Stage& s, Sample sample) {
  gallery::putHallBackground(s);
  static const FuncOpenList open;
  // Static because the window keeps only a raw pointer to it and lives on after this function
  // returns; the next sample replaces it.
  static std::unique_ptr<ConfigUtil> design;
  design = std::make_unique<ConfigUtil>(s.ui.files, open, 102);
  RebateLayer::Services services;
  services.design = design.get();
  if (sample.full) services.qrPath = [] { return std::string("test/rebate_qr.png"); };
  auto layer = RebateLayer::create(s.fw, std::move(services));
  if (!layer) return nullptr;
  if (sample.full) {
    // The counts go past one page: 9 games are revealed as 6 and 3, 19 players make pages of 8, 8
    // and 3, and 10 records of 46 need 460, more than the minimum height of 414.
    layer->showRebateData(sampleInfo(9));
    layer->showDetailData(samplePlayers(19));
    layer->showRecordData(sampleHistory(10));
  }
  layer->selectTab(sample.tab);
  layer->showDialog();
  return layer;
}

}  // namespace

// Adds nine entries: a full state for each of the five tabs and an empty one for all but the
// explanation.
void addRebateGallery(gallery::Registry& r) {
  struct State {
    int tab;
    const char* name;
  };
  for (State st : {State{RebateLayer::SHARE, "share"}, State{RebateLayer::REBATE, "invited players"},
                   State{RebateLayer::REBATEDETAIL, "rebate per game"}, State{RebateLayer::AWARDDETAIL, "explanation"},
                   State{RebateLayer::AWARDRECORD, "settle history"}}) {
    // Copied out of the loop variable, since the lambdas run long after the loop has ended.
    const int tab = st.tab;
    r.add("RebateLayer", std::string(st.name) + ", full", [tab](gallery::Stage& s) { return showSample(s, {tab, true}); });
    if (tab != RebateLayer::AWARDDETAIL)
      r.add("RebateLayer", std::string(st.name) + ", empty",
            [tab](gallery::Stage& s) { return showSample(s, {tab, false}); });
  }
}

}  // namespace hall::rebate
