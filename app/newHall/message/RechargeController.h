#pragma once
// RechargeController (g_RechargeController): buying gold with money. It asks
// the hall server for an order number, posts the order's pay parameters as
// JSON to the pay server ("/recharge/pay") and opens the pay page the pay
// server answers in the system browser. The bought gold, VIP level and
// recharged total arrive later through the hall's attribute pushes; a
// purchase changes nothing locally.
//
// One purchase at a time: from doRecharge until the order is refused, the
// pay server's answer or failure, or the 20-s order time-out. A second
// doRecharge meanwhile is refused, and an order answer with nothing pending
// (a late one) is dropped, since it would pay the wrong row and amount.
// Every failure is broadcast as MSG_RECHARGE_RESULT (1, code or text) and
// takes the loading dialog down at once.
//
// The log names the pay page's scheme and host only: the pay parameters
// and order numbers carry the account and never go there.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/HttpUtil.h"
#include "app/hall/base/network/NetMsgCallbacks.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"

namespace engine {
class FileUtils;
}

namespace hall {

struct AppContext;
struct GlobalConf;
class ConfigUtil;
class MsgEvent;
class Player;
class TotalController;

// res/app/config/Recharge.json (see its README).
struct RechargeSettings {
  static constexpr std::string_view kFile = "app.config.Recharge";
  // The bank gateway's page of pay row 50: internal-test servers, all others.
  std::string gatewayInternalTest, gatewayOther;
  // The WeChat H5 pay host and the word its addresses are signed with.
  std::string h5PayHost, h5SignKey;
  // The App Store receipts' notify host.
  std::string payNotifyHost;

  static RechargeSettings fromValue(const engine::Value& v);
  static RechargeSettings load(const engine::FileUtils& files);
};

class RechargeController {
 public:
  static constexpr double kLoadingSeconds = 20;
  static constexpr std::int64_t kScreenPayRow = 51, kGatewayPayRow = 50;
  static constexpr std::string_view kFailText = "充值失败, 请重新操作";
  static constexpr std::string_view kNotOpen = "尚未开放";
  static constexpr std::string_view kMzChannel = "1020009001";
  static constexpr std::string_view kH5Path = "/Recharge/wechath5";
  static constexpr std::string_view kNotifyPath = "/PayNotify/appstore/notify";
  static constexpr std::string_view kSandboxVerify = "https://sandbox.itunes.apple.com/verifyReceipt";

  // What the controller reads and does beyond its own state.
  struct Deps {
    const GlobalConf& conf;
    ConfigUtil& design;
    const Player& player;
    MsgEvent& bus;
    TotalController& dispatcher;
    engine::Scheduler& scheduler;
    engine::HttpClient& http;
    HttpSettings httpSettings;
    RechargeSettings settings;
    int targetPlatform = 0;
    std::function<std::optional<std::string>()> payUrl;  // RECHARGE_ANY, read at each post
    std::function<void(std::string_view name, const engine::Value::List& values)> send;
    std::function<void(double seconds)> showLoading;
    std::function<void()> removeLoading;
    std::function<bool(std::string_view url)> openUrl;
    std::function<void(std::string_view text)> toast;
    // ToolKit::getThirdRechargeExtInfor: "", a record, or null (no member).
    std::function<engine::Value(std::int64_t item, double price, std::string_view goods)> payExt;
    // The iOS App Store call; false when the bridge has none. Callbacks
    // travel to it as the bridge's handles.
    std::function<bool(const engine::Value& args)> appStorePurchase;
    std::function<int(std::function<void(const engine::Value&)> callback)> addCallback;
  };

  // Creates the context's controller on the first call.
  static RechargeController& getInstance(AppContext& ctx);
  static Deps depsOf(AppContext& ctx);

  explicit RechargeController(Deps deps);
  ~RechargeController();
  RechargeController(const RechargeController&) = delete;
  RechargeController& operator=(const RechargeController&) = delete;

  // False, sending nothing, while a purchase is pending.
  bool doRecharge(std::int64_t payRowId, std::uint32_t amount, int goodsType);
  bool pending() const { return pending_; }

  const std::vector<engine::Value>& getRechargeList();
  const std::vector<engine::Value>& getRoomCardList();
  std::optional<double> getRate();
  std::optional<double> getRoomCardRate();
  static std::string getErrorMessage(const engine::Value& code);

  // Nothing for a row that is missing or whose goods have no rate.
  std::optional<engine::Value> buildPayParams(std::int64_t payRowId, std::uint32_t amount,
                                              const std::string& orderNo);
  void msgHandler(const std::string& name, const engine::Value& msg);
  // The pay server's events (public for the tests that feed them).
  void onPayReply(const HttpEvent& event);
  const std::string& orderNO() const { return orderNO_; }

  // Operations the running hall does not call.
  std::vector<engine::Value> getRmbList();
  std::vector<engine::Value> getRoomCardRmbList();
  std::vector<engine::Value> getWaysByRmb(double amount);
  std::vector<engine::Value> getRoomCardWaysByRmb(double amount);
  void getRechargeRecord(std::function<void(const engine::Value& items)> callback);
  void checkBuyCount(std::int64_t itemId, std::int64_t count);
  std::string getH5WebURL(const std::string& orderNo);
  std::optional<std::string> getAppStoreProductId(double amount, int goodsType);
  void getAppStoreResultAndReq(double amount, int goodsType);
  void AppStorePayReq(const std::string& receipt);
  void onRechargeCallback(std::int64_t result);
  int getTerminalID() const;
  void payUrlCallback() {}

  // Whole numbers without a point, others with up to 14 significant digits,
  // as the JSON encoder writes them.
  static std::string countText(double count);
  static std::string urlEncode(std::string_view text);

 private:
  std::vector<engine::Value> buildList(int goodsType);
  void sortList(std::vector<engine::Value>& list) const;
  std::optional<double> firstRate(const std::vector<engine::Value>& list, std::string_view column) const;
  void onOrder(const engine::Value& msg);
  void post(const engine::Value& params);
  void openPage(const engine::Value& reply);
  void fail(const engine::Value& what);
  void finish();

  Deps deps_;
  std::vector<engine::Value> rechargeList_, roomcardList_;
  std::int64_t id_ = 0;
  std::uint32_t rechargeRmb_ = 0;
  int goodsType_ = 0;
  std::string orderNO_;
  engine::Value data_;
  bool pending_ = false;
  engine::TimerHandle timeout_;
  std::unique_ptr<HttpUtil> request_;
  std::function<void(const engine::Value&)> recordCallback_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  NetMsgOwner netOwner_;
};

}  // namespace hall
