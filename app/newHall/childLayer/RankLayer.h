#pragma once
// RankLayer (module "app.newHall.childLayer.RankLayer"): the day's rank
// window on "dt/RankPage", two tabs over the kept lists of the rank
// controller: the income list (type 1) and the single-game list (type 2),
// each with the player's own row and a tip line. The hall screen makes it
// once, hidden, at the first rank answer, fills it with every answer and
// shows it from the rank button; its close button hides it again, filled.
//
// The layout is not adapted: no name rules, no font change, no click
// sound. Beside the tabs sits the paged list of RankCell rows (ten entries
// a page) that no screen shows: no table view is made for it here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/TableViewEx.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/QXLayer.h"
#include "app/newHall/RankWindow.h"
#include "engine/base/Value.h"

namespace engine {
class ListView;
class Node;
class Widget;
}  // namespace engine

namespace hall {
namespace gallery {
class Registry;
}
namespace message {
class RankController;
}
struct AppContext;
class Player;
class RankController;
class ViewRegistry;
}  // namespace hall

namespace hall::childLayer {

namespace FUNC_TYPE {
inline constexpr int INCOME = 1, TIME = 2;
}

class RankLayer;

// A row of the paged list on "platform/rankingList/MoneyRankItem".
class RankCell : public TabCellBase {
 public:
  static constexpr std::string_view kLayout = "platform/rankingList/MoneyRankItem";
  static constexpr float kWidth = 960, kHeight = 90;
  static constexpr float kPictureScale = 0.7f;

  explicit RankCell(UiFramework& fw);
  void setMainLayer(RankLayer* layer) { main_ = layer; }
  void initData(const engine::Value& entry, int rank);
  void refresh(int index, const engine::Value& item) override;
  engine::Node* node(std::string_view name) const;

 private:
  UiFramework& fw_;
  std::shared_ptr<engine::Node> root_;
  RankLayer* main_ = nullptr;
};

class RankLayer : public QXLayer, public RankWindow {
 public:
  HALL_CLASS_NAME(RankLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.RankLayer";
  static constexpr std::string_view kLayout = "dt/RankPage";
  static constexpr std::string_view kRankPicture = "dt/image/rank/movra_phb_vq%d.png";
  static constexpr std::string_view kIncomeTips = "*玩家纯盈利排行榜，每日0点重置";
  static constexpr std::string_view kTimeTips = "*玩家单局游戏中盈利最多的玩家排行榜，每日0点重置";
  static constexpr std::string_view kLoadingText = "连接中";
  static constexpr double kLoadingSeconds = 30;
  static constexpr double kAskDelay = 0.01;
  static constexpr float kWideAspect = 1.78f;
  static constexpr float kWideBgScale = 0.9f;
  static constexpr float kIncomeShift = 60;
  static constexpr float kMineTimeGold = 385;
  static constexpr int kPageSize = 10;
  // Nicknames longer than this are cut with "..." before they reach a row.
  static constexpr int kNickLength = 8;

  // The kept lists and the requests: the rank controller's in the hall,
  // sample lists in the gallery. Each may be empty: lists then read empty
  // and nothing is asked or cleared.
  struct Services {
    MsgEvent& bus;
    const Player& player;
    std::function<const engine::Value&(int type)> stored = {};
    std::function<void()> clearStored = {};
    RankController* ranks = nullptr;
  };
  // The rank controller's lists and requests.
  static Services servicesOf(MsgEvent& bus, const Player& player, message::RankController* ranks);

  // Null when the layout does not load.
  static std::shared_ptr<RankLayer> create(UiFramework& fw, Services services);
  RankLayer(UiFramework& fw, Services services);
  ~RankLayer() override;
  void onCleanup() override;

  void showIncomeRankInfo(const engine::Value& reply) override;
  void showPhoneRankInfo(const engine::Value& reply) override;
  void showScrollView() override;

  std::shared_ptr<engine::Node> showRankItem(const engine::Value& entry, int rank);
  void showMyRank(const engine::Value& answer);
  void onDestroy();
  void getRankListData();
  // A tab's tap: its type current, its list shown, its highlight on.
  void selectTab(int type);

  // The paged list.
  std::shared_ptr<TabCellBase> createItem(int index);
  // The first page x 10 entries (all when fewer), then one empty record
  // whose cell asks for the next page.
  static engine::Value getTableViewData(const engine::Value& entries, int page);
  void refreshScrollView();
  // Nothing makes these in the hall; a table view given here is driven.
  void setTableView(int type, std::shared_ptr<TableViewEx> table);
  TableViewEx* tableView(int type) const;

  int currentType() const { return m_FuncType; }
  void setCurrentType(int type) { m_FuncType = type; }
  int page() const { return m_CurPage; }
  void setPage(int page) { m_CurPage = page; }
  // The stored answer of a type (an empty record without a controller).
  const engine::Value& storedList(int type) const;
  engine::ListView* listView(int type) const;
  engine::Node* node(std::string_view name) const;
  engine::Node* myRow() const { return mine_; }
  engine::Node* root() const { return root_.get(); }

 private:
  [[nodiscard]] bool setupViews();
  void fill(int type, const engine::Value& reply);
  // The own row's x positions as the layout has them.
  struct MinePlaces {
    float name = 0, spr = 0, numBg = 0, noRank = 0, time = 0;
  };

  Services services_;
  int m_FuncType = FUNC_TYPE::INCOME;
  int m_CurPage = 1;
  engine::Value m_incomeInfo, m_timeInfo;
  std::shared_ptr<engine::Node> root_;
  engine::Node* template_ = nullptr;  // owned by root_
  engine::Node* mine_ = nullptr;      // owned by root_
  engine::Node* tips_ = nullptr;      // owned by root_
  std::shared_ptr<engine::ListView> incomeList_, timeList_;
  std::shared_ptr<TableViewEx> incomeTable_, timeTable_;
  MinePlaces places_;
  bool asking_ = false;
  MsgOwner busOwner_;
};

// Amounts in hundredths as the rank rows show them: 150 -> "1.5".
std::string rankAmountText(std::int64_t hundredths);

// The rank window by its module path; the rank controller from the
// context's slot.
void registerRankViews(ViewRegistry& registry, AppContext& ctx);
void addRankGallery(gallery::Registry& r);

}  // namespace hall::childLayer
