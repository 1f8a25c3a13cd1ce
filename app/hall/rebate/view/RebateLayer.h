#pragma once
// RebateLayer ("app.hall.rebate.view.RebateLayer", layout
// "csb/rebate/rebate_layer"): the promotion rebate in five tabs: the share
// QR code, the invited players (8 a page, asked as the list scrolls), the
// rebate per game (revealed six rows at a time), the explanation and the
// settle history, with the two totals and the settle button.
//
// It keeps nothing of its own: it asks the rebate controller and redraws
// on its broadcasts. The controller's slots are emptied when the window
// opens and when it closes, so an answer that came for an earlier window
// never counts as this one's data. Totals change only by a server answer;
// the settle button stays disabled from the tap to the answer (or the
// controller's time-out).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Value.h"

namespace engine {
class LabelAtlas;
class Widget;
}  // namespace engine

namespace hall {
class ConfigUtil;
class TableViewEx;
class ZxrShareUtil;
}  // namespace hall

namespace hall::rebate {

class RebateController;

class RebateLayer : public ZxrDialog {
 public:
  HALL_CLASS_NAME(RebateLayer)
  static constexpr std::string_view kModule = "app.hall.rebate.view.RebateLayer";
  static constexpr std::string_view kLayout = "csb/rebate/rebate_layer";
  static constexpr std::string_view kDigits = "ui/rebate_shuzi_jinse.png";
  static constexpr float kGlyph = 24;
  static constexpr std::string_view kTabOn = "sc_button_yellow.png", kTabOff = "sc_button_blue.png";
  static constexpr std::string_view kSettleOn = "common_anniu_ls.png", kSettleOff = "share_anniu_hongse.png";
  static constexpr std::string_view kQrSprite = "netSprteErCode";
  static constexpr int kAwardPageRows = 6, kDetailPageRows = 8;
  static constexpr float kRowWidth = 900, kRowHeight = 52;
  static constexpr float kRecordStep = 46, kRecordMinHeight = 414;
  static constexpr double kFirstPageDelay = 0.01, kOutcomeDelay = 0.5;

  enum FUNC_TYPE { SHARE = 1, REBATE = 2, REBATEDETAIL = 3, AWARDDETAIL = 4, AWARDRECORD = 5 };

  struct Services {
    MsgEvent* bus = nullptr;
    RebateController* rebate = nullptr;  // null: a sample window, nothing sent
    ZxrShareUtil* share = nullptr;
    ConfigUtil* design = nullptr;        // game kind names
    std::function<std::string()> qrPath; // the stored QR picture, empty when none
  };

  RebateLayer(UiFramework& fw, Services services);
  ~RebateLayer() override;
  // Null when the layout is missing.
  static std::shared_ptr<RebateLayer> create(UiFramework& fw, Services services);

  void selectTab(int type);
  int funcType() const { return m_FuncType; }
  int curPage() const { return m_CurPage; }
  int awardCurPage() const { return m_AwardCurPage; }
  engine::Node* node(std::string_view name) const;
  TableViewEx* rebateTable() const { return m_RebateTableView.get(); }
  TableViewEx* detailTable() const { return m_RebateDetailTableVeiw.get(); }

  // What the broadcasts hand over; the gallery passes sample answers.
  void showRebateData(const engine::Value& info);
  void showBalanceData(const engine::Value& balance);
  void showDetailData(const engine::Value& players);
  void showRecordData(const engine::Value& history);

  // For the rows: the record shown at a 1-based row, or null beyond the
  // records; each call may reveal or ask for the next page.
  const engine::Value* rebateRowShown(int index);
  const engine::Value* detailRowShown(int index);
  // gameKindName of the first room of that kind, "--" when none.
  std::string gameName(std::int64_t kind) const;
  // An amount as the server sent it: integers in decimal, fractions in at
  // most 14 significant digits, text as it came.
  static std::string numberText(const engine::Value& v);

  void onShareResultCallback(const std::string& result);

 protected:
  void onCleanup() override;

 private:
  void setupViews();
  void onTouchCallback(engine::Widget& sender);
  void share(std::int64_t position);
  void showSuccessTips(const MsgArgs& args);
  void showQRCode();
  void drawTotals(const engine::Value& answer);
  void drawSettleButton();
  void reloadRebateTable();
  void clearSlots();
  engine::Value rebateRows() const;
  engine::Value detailRows() const;

  Services services_;
  std::shared_ptr<engine::Node> root_;
  int m_FuncType = SHARE;
  int m_CurPage = 1;
  int m_AwardCurPage = 1;
  engine::Value m_RebateData;
  engine::Value m_RebateBalanceData;
  engine::Value m_RebateDetailData;
  engine::Value m_RebateRecordData;
  std::shared_ptr<TableViewEx> m_RebateTableView;
  std::shared_ptr<TableViewEx> m_RebateDetailTableVeiw;
  std::shared_ptr<engine::LabelAtlas> hisNum_, getNum_;
  // The settlable amount last drawn; null before any answer.
  engine::Value takeShown_;
  bool reloadPending_ = false;
  bool awaitingReward_ = false;
  std::shared_ptr<engine::Value> rooms_;
  MsgOwner busOwner_;  // last: its registrations go first
};

}  // namespace hall::rebate
