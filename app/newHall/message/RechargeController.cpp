/*
 * Builds the shop's lists of pay rows and carries one purchase at a time from the hall's order to
 * the opened pay page. doRecharge sends the order, onOrder turns the answer into parameters and
 * posts them, onPayReply checks the pay server's reply, and openPage hands the address to the
 * system. pending_ covers the whole purchase, while request_ exists once the pay server is being
 * asked; together they tell which answer is expected. finish clears both, and fail goes through it
 * before announcing the error. Network, screens and platform are reached through deps_.
 */
#include "app/newHall/message/RechargeController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/WechatAuthorize.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/Md5.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ToolKitChannel.h"
#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"
#include "engine/scene/Director.h"
#include "native/HostApi.h"
#include "native/NativeBridge.h"
#include "native/UrlOpener.h"

namespace hall {

using engine::Value;

namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";
// The constructor registers each of these names, and msgHandler tells them apart by comparing the
// text, so a new name needs an entry here and a branch there.
constexpr std::string_view kHandled[] = {"CS_Recharge_Order_Ack", "CS_Recharge_List_Ack",
                                         "CS_H2C_mall_buy_check_Ack"};

// A number, or a text that reads as one.
std::optional<double> numberOf(const Value& v) {
  // Design tables and servers may write a number as text. The whole text has to be used up: "12"
  // gives 12, while "12a", an empty text and an overflow such as "1e999" give nothing.
  if (v.isNumber()) return v.asDouble();
  if (!v.isString() || v.asString().empty()) return std::nullopt;
  const std::string& s = v.asString();
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Values that are neither text nor number, null among them, become an empty text, which buildList
// treats as no channel at all.
std::string textOf(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isInt()) return std::to_string(v.asInt());
  if (v.isDouble()) return RechargeController::countText(v.asDouble());
  return {};
}

Value numberValue(double d) {
  if (std::floor(d) == d && std::fabs(d) < 9.0e15) return Value(static_cast<std::int64_t>(d));
  return Value(std::strtod(RechargeController::countText(d).c_str(), nullptr));
}

}  // namespace

// Anything but a record yields the default settings, and a missing gatewayPage leaves just its two
// addresses at their defaults.
RechargeSettings RechargeSettings::fromValue(const Value& v) {
  RechargeSettings s;
  if (!v.isRecord()) return s;
  const Value& gateway = v["gatewayPage"];
  if (gateway.isRecord()) {
    s.gatewayInternalTest = gateway.getString("internalTest");
    s.gatewayOther = gateway.getString("other");
  }
  s.h5PayHost = v.getString("h5PayHost");
  s.h5SignKey = v.getString("h5SignKey");
  s.payNotifyHost = v.getString("payNotifyHost");
  return s;
}

// An unreadable file is logged but does not stop the controller from being made, so the lists
// still work without it.
RechargeSettings RechargeSettings::load(const engine::FileUtils& files) {
  std::optional<Value> v = engine::loadDataFile(files, kFile);
  if (!v || !v->isRecord()) engine::log::error("RechargeController: settings unreadable", kFile);
  return fromValue(v.value_or(Value::record()));
}

// Made on first use and kept in the context. The network, design tables, director and bridge must
// be set by then, because depsOf dereferences them.
RechargeController& RechargeController::getInstance(AppContext& ctx) {
  if (!ctx.rechargeController) ctx.rechargeController = std::make_shared<RechargeController>(depsOf(ctx));
  return *ctx.rechargeController;
}

// The callbacks hold a bare pointer to the context, so it has to outlive the controller.
// uiFramework and urlOpener are looked up at each call, so they may be absent now and appear
// later; the pay address is likewise asked for anew at each post.
RechargeController::Deps RechargeController::depsOf(AppContext& ctx) {
  AppContext* c = &ctx;
  Deps d{ctx.conf,
         *ctx.design,
         ctx.player,
         ctx.bus,
         ctx.network->dispatcher(),
         ctx.director->scheduler(),
         ctx.network->http(),
         HttpSettings::fromValue(HttpUrl::loadSettings(ctx.files)),
         RechargeSettings::load(ctx.files),
         ctx.bridge->targetPlatform()};
  d.payUrl = [c] { return c->httpUrl.get(HttpUrl::RECHARGE_ANY); };
  // The result of the send is dropped. An order that could not leave gets no answer, and the
  // time-out set in doRecharge then ends the purchase.
  d.send = [c](std::string_view name, const Value::List& values) {
    (void)c->network->connections().send2Server(kLobby, name, values);
  };
  d.showLoading = [c](double seconds) {
    if (c->uiFramework) ToolKitScreens::addLoadingDialog(*c->uiFramework, seconds);
  };
  d.removeLoading = [c] {
    if (c->uiFramework) ToolKitScreens::removeLoadingDialog(*c->uiFramework);
  };
  d.openUrl = [c](std::string_view url) { return c->urlOpener && c->urlOpener->open(url); };
  d.toast = [c](std::string_view text) { c->showToast(text); };
  d.payExt = [c](std::int64_t item, double price, std::string_view goods) {
    return ToolKit::getThirdRechargeExtInfor(*c, item, price, goods);
  };
  d.appStorePurchase = [c](const Value& args) {
    return c->bridge->callIosStatic(native::host::ios::PaymentViewController, "purchaseFunc", args).ok;
  };
  d.addCallback = [c](std::function<void(const Value&)> callback) { return c->bridge->addCallback(std::move(callback)); };
  return d;
}

// Both lists are built up front; a list that comes out empty is tried again by its getter.
RechargeController::RechargeController(Deps deps) : deps_(std::move(deps)) {
  rechargeList_ = buildList(GlobalDefine::GoodsType::Coin);
  roomcardList_ = buildList(GlobalDefine::GoodsType::RoomCard);
  for (std::string_view name : kHandled)
    deps_.dispatcher.registerNetMsgCallback(
        netOwner_, ConnectionId(kLobby), name,
        [this](const std::string& n, const Value& msg, std::int64_t) { msgHandler(n, msg); });
}

// The scheduler may be gone first (the director ends before the context):
// the time-out finds the controller through alive_ instead.
RechargeController::~RechargeController() = default;

// Picks the rows of one goods type that this build may offer. A third-party channel other than
// kMzChannel is matched by channelNum, others by finding PRODUCT_ID in the JSON array of prodId. A
// row is added once per match: with product 2, "[1,2,2]" lists it twice. Without a PRODUCT_ID the
// second way offers nothing.
std::vector<Value> RechargeController::buildList(int goodsType) {
  std::vector<Value> out;
  ConfigUtil::Table table = deps_.design.fromDesign("VjoPayCfg");
  if (!table || !table->isRecord()) return out;
  const bool byChannel = ToolKitChannel::getChannelType(deps_.conf) == GlobalDefine::ChannelType::third &&
                         deps_.conf.CHANNEL_ID != kMzChannel;
  for (const auto& field : table->asRecord()) {
    const Value& row = field.value;
    // The type must really be a number. The default of -1 alone would let a row without a type
    // match a search for -1.
    if (!row.isRecord() || row.getInt("goodsType", -1) != goodsType || !row["goodsType"].isNumber()) continue;
    int times = 0;
    if (byChannel) {
      std::string num = textOf(row["channelNum"]);
      times = !num.empty() && num == deps_.conf.CHANNEL_ID ? 1 : 0;
    } else if (deps_.conf.PRODUCT_ID) {
      std::optional<Value> prods = row["prodId"].isString() ? Value::parseJson(row["prodId"].asString()) : std::nullopt;
      if (prods && prods->isList())
        for (const Value& p : prods->asList())
          if (p.isNumber() && p.asDouble() == *deps_.conf.PRODUCT_ID) ++times;
    }
    if (times == 0) continue;
    std::optional<double> iface = numberOf(row["InterfaceID"]);
    // A status of 1 for the row's interface hides the row; a row without a readable InterfaceID is
    // not checked.
    if (iface && deps_.design.getFuncOpenStatus(static_cast<std::int64_t>(*iface)) == 1) continue;
    // The id exists only as the table's key, so it is written into a copy of the row and the
    // shared table stays as it was. The key "12" becomes the number 12, and a key that is no
    // number becomes 0.
    Value entry = row;
    entry["id"] = numberValue(numberOf(Value(field.key)).value_or(0));
    for (int i = 0; i < times; ++i) out.push_back(entry);
  }
  sortList(out);
  return out;
}

// The sort is stable, so rows with equal sort values keep their order. A missing or unreadable
// value counts as 0 and comes before the positive ones.
void RechargeController::sortList(std::vector<Value>& list) const {
  std::stable_sort(list.begin(), list.end(), [](const Value& a, const Value& b) {
    return numberOf(a["sort"]).value_or(0) < numberOf(b["sort"]).value_or(0);
  });
}

// The result refers to the member itself, and a later call sorts that same list again, so callers
// that keep rows for long should copy them.
const std::vector<Value>& RechargeController::getRechargeList() {
  if (rechargeList_.empty()) rechargeList_ = buildList(GlobalDefine::GoodsType::Coin);
  sortList(rechargeList_);
  return rechargeList_;
}

const std::vector<Value>& RechargeController::getRoomCardList() {
  if (roomcardList_.empty()) roomcardList_ = buildList(GlobalDefine::GoodsType::RoomCard);
  sortList(roomcardList_);
  return roomcardList_;
}

// Rows without a readable rate are skipped, so the result belongs to the first row in sort order
// that has one. A rate of 0 counts as found, which is why buildPayParams tests for it separately.
std::optional<double> RechargeController::firstRate(const std::vector<Value>& list, std::string_view column) const {
  for (const Value& row : list)
    if (auto rate = numberOf(row[column])) return rate;
  return std::nullopt;
}

std::optional<double> RechargeController::getRate() { return firstRate(getRechargeList(), "goldRate"); }
std::optional<double> RechargeController::getRoomCardRate() { return firstRate(getRoomCardList(), "roomcardRate"); }

// The code may come as a number or as text, so "-4" and -4 give the same message.
std::string RechargeController::getErrorMessage(const Value& code) {
  std::optional<double> n = numberOf(code);
  if (!n) return "未知错误";
  // A fractional code is replaced by 1, which has no case of its own, so it ends at the default
  // text instead of being rounded to a neighbouring code.
  switch (static_cast<int>(*n == std::floor(*n) ? *n : 1)) {
    case -1: return "参数错误";
    case -2: return "无效操作";
    case -3: return "签名验证异常";
    case -4: return "网络异常";
    case -5: return "超时异常";
    case -10: return "该记录已经存在";
    case -11: return "数据保存失败";
    case -12: return "邮件结果已经处理";
    case -97: return "签名解析失败";
    case -98: return "支付失败";
    case -99: return "订单已存在";
    case -100: return "服务器内部异常";
    default: return "未知错误";
  }
}

// Writes up to 14 significant digits without trailing zeros: 100.0 gives "100" and 12.5 gives
// "12.5". From 15 whole digits on the exponent form appears, as in "1e+14".
std::string RechargeController::countText(double count) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14g", count);
  return buf;
}

// Works on bytes, so a character beyond ASCII becomes several groups: 金 turns into %E9%87%91. A
// space becomes %20, not a plus sign.
std::string RechargeController::urlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: with a signed char, values from 0x80 up would be negative and ch >>
  // 4 would index outside kHex.
  for (unsigned char ch : text) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  return out;
}

// True means that the order was started, not that it was paid; later refusals arrive as
// MSG_RECHARGE_RESULT. The row, amount and type are stored because the steps after the hall's
// answer read them from the members.
bool RechargeController::doRecharge(std::int64_t payRowId, std::uint32_t amount, int goodsType) {
  if (pending_) {
    engine::log::warn("RechargeController: a purchase is under way; this one is refused");
    return false;
  }
  pending_ = true;
  id_ = payRowId;
  rechargeRmb_ = amount;
  goodsType_ = goodsType;
  if (deps_.showLoading) deps_.showLoading(kLoadingSeconds);
  // The weak pointer is tested first, since this may already be gone when the timer fires. Once
  // request_ exists the hall has answered, so the timer leaves the purchase alone. Otherwise it
  // clears pending_, and doRecharge accepts a new purchase.
  timeout_ = deps_.scheduler.scheduleOnce(
      [alive = std::weak_ptr<bool>(alive_), this](float) {
        if (alive.expired() || !pending_ || request_) return;
        engine::log::print("RechargeController: no order answer in time; the purchase ends");
        pending_ = false;
      },
      kLoadingSeconds);
  engine::log::print("RechargeController: ordering with pay row", payRowId);
  // Sent last, so that the answer finds pending_ and the stored row and amount in place.
  deps_.send("CS_Recharge_Order_Req", {payRowId, static_cast<std::int64_t>(amount)});
  return true;
}

void RechargeController::msgHandler(const std::string& name, const Value& msg) {
  if (name == "CS_Recharge_Order_Ack") {
    onOrder(msg);
  } else if (name == "CS_Recharge_List_Ack") {
    if (deps_.removeLoading) deps_.removeLoading();
    // The callback is taken out of the member before it runs. It can therefore ask for the records
    // again and store a new callback without having it wiped afterwards.
    if (auto cb = std::exchange(recordCallback_, nullptr)) cb(msg["m_lItemList"]);
  } else if (name == "CS_H2C_mall_buy_check_Ack") {
    // The code is passed on as a number even if it came as text; an unreadable one is not
    // announced.
    if (auto code = numberOf(msg["m_nOpCode"])) deps_.bus.sendMsg(MSG_MALL_ITEM_AVAILABLE, numberValue(*code));
  }
}

// An order answer is expected while pending_ is set and request_ is not yet made. A second answer
// to the same order arrives with request_ present and is dropped, so one order is not posted
// twice.
void RechargeController::onOrder(const Value& msg) {
  if (!pending_ || request_) {
    engine::log::warn("RechargeController: an order answer with no order waiting; dropped");
    return;
  }
  // A missing result reads as -1, so an answer without one is a refusal.
  const std::int64_t result = msg.getInt("m_nResult", -1);
  if (result != 0) {
    engine::log::print("RechargeController: order refused, code", result);
    fail(Value(result));
    return;
  }
  // The hall has answered in time, so the timer is no longer needed.
  deps_.scheduler.unschedule(timeout_);
  orderNO_ = msg.getString("m_sOrder");
  std::optional<Value> params = buildPayParams(id_, rechargeRmb_, orderNO_);
  if (!params) {
    // No row or no rate: the way is not open in this build.
    std::string way;
    // The row is looked up again just to name the pay way in the message. If the row or its way is
    // unknown, the message is kNotOpen alone.
    ConfigUtil::Table table = deps_.design.fromDesign("VjoPayCfg");
    if (table && table->isRecord())
      if (const Value* row = table->find(std::to_string(id_)))
        way = RECHARGE_TYPE(static_cast<int>(row->getInt("funcId", 0))).value_or("");
    fail(Value(way + std::string(kNotOpen)));
    return;
  }
  data_ = *params;
  post(*params);
}

// Returns nothing when the pay row is missing or its goods have no usable rate; onOrder then
// reports the way as not open. Goods types outside the three branches get the common fields
// without an item.
std::optional<Value> RechargeController::buildPayParams(std::int64_t payRowId, std::uint32_t amount,
                                                       const std::string& orderNo) {
  ConfigUtil::Table table = deps_.design.fromDesign("VjoPayCfg");
  const Value* row = table && table->isRecord() ? table->find(std::to_string(payRowId)) : nullptr;
  if (!row || !row->isRecord()) return std::nullopt;
  Value p = Value::record({{"platformType", 1},
                           {"orderNO", orderNo},
                           {"userID", deps_.player.getAccountID()},
                           {"account", deps_.player.getAccountName()},
                           {"channelNO", deps_.conf.CHANNEL_ID},
                           {"payType", payRowId},
                           {"payAmount", static_cast<std::int64_t>(amount)}});
  const int kind = static_cast<int>(row->getInt("goodsType", -1));
  // Subject and body share one text made of the count and the unit. A null answer from payExt
  // leaves PayExtInfo out of the request entirely.
  auto goods = [&](int item, double count, std::string_view unit) {
    std::string subject = countText(count) + std::string(unit);
    p["itemID"] = item;
    p["itemCount"] = numberValue(count);
    p["subject"] = subject;
    p["body"] = subject;
    Value ext = deps_.payExt ? deps_.payExt(item, amount, subject) : Value("");
    if (!ext.isNull()) p["PayExtInfo"] = std::move(ext);
  };
  if (kind == GlobalDefine::GoodsType::Coin) {
    std::optional<double> rate = getRate();
    if (!rate) return std::nullopt;
    // Coins multiply by the rate: an amount of 10 at a rate of 2 gives 20.
    goods(GlobalDefine::ITEM_ID::GoldCoin, double(amount) * *rate, "金币");
  } else if (kind == GlobalDefine::GoodsType::RoomCard) {
    std::optional<double> rate = getRoomCardRate();
    // This rate is a divisor, so 0 is refused like a missing one. An amount of 10 at a rate of 50
    // gives 10 / 50 * 100 = 20 cards. An amount of 1 at a rate of 3 gives 33.333333333333, cut to
    // the same 14 digits in the count and in the subject.
    if (!rate || *rate == 0) return std::nullopt;
    goods(GlobalDefine::ITEM_ID::RoomCard, double(amount) / *rate * 100, "张房卡");
  } else if (kind == GlobalDefine::GoodsType::SuperGiftBag) {
    p["itemID"] = GlobalDefine::ITEM_ID::SUPERPACK;
    p["itemCount"] = 1;
    p["subject"] = "3元超值礼包";
    p["body"] = "3元超值礼包";
  }
  return p;
}

void RechargeController::post(const Value& params) {
  std::optional<std::string> url = deps_.payUrl ? deps_.payUrl() : std::nullopt;
  // The parameters carry the account: only over https, or to a local server.
  if (!url || !WechatAuthorize::acceptableBase(*url)) {
    engine::log::error("RechargeController: no pay server, or not https; nothing posted");
    fail(Value(kFailText));
    return;
  }
  // From here on request_ marks the purchase as being with the pay server, so both the timer and
  // further order answers pass it by.
  request_ = std::make_unique<HttpUtil>(deps_.http, *url, deps_.httpSettings);
  engine::log::print("RechargeController: order accepted; posting to", native::describeUrl(*url));
  // A false return means that the request did not start, so no event would come to end the
  // purchase; it is failed on the spot.
  if (!request_->post(params, [this](std::int64_t, const HttpEvent& e) { onPayReply(e); })) fail(Value(kFailText));
}

// Progress events are skipped, and the first final event takes the loading screen down. The reply
// must then pass three checks in turn: a completed request with status 200, a JSON record, and a
// code of 0. A record without a readable code is treated as refused.
void RechargeController::onPayReply(const HttpEvent& event) {
  if (event.name == HttpEvent::kProgress) return;
  if (deps_.removeLoading) deps_.removeLoading();
  if (!event.completed() || event.status != 200) {
    engine::log::print("RechargeController: pay server failed, status", event.status, event.errorMessage);
    fail(Value(kFailText));
    return;
  }
  std::optional<Value> reply = event.text.empty() ? std::nullopt : Value::parseJson(event.text);
  if (!reply || !reply->isRecord()) {
    engine::log::print("RechargeController: pay server answer unreadable");
    fail(Value(kFailText));
    return;
  }
  std::optional<double> code = numberOf((*reply)["code"]);
  if (!code || *code != 0) {
    std::string text = getErrorMessage((*reply)["code"]);
    engine::log::print("RechargeController: pay server refused:", text);
    fail(Value(text));
    return;
  }
  // The purchase stays pending here; openPage ends it on either outcome.
  openPage(*reply);
}

// The gateway row builds its address from the stored amount and order number and does not read the
// reply. With an amount of 30 and order A1 the query is amount=30&bankcode=904&orderid=A1. Other
// rows use the address in the reply's data field.
void RechargeController::openPage(const Value& reply) {
  std::string page;
  if (id_ == kGatewayPayRow) {
    const std::string& base =
        deps_.conf.CurServerType == GlobalConf::NC ? deps_.settings.gatewayInternalTest : deps_.settings.gatewayOther;
    page = base + "?amount=" + urlEncode(std::to_string(rechargeRmb_)) + "&bankcode=904&orderid=" + urlEncode(orderNO_);
  } else {
    page = reply["data"].isString() ? reply["data"].asString() : std::string();
  }
  // The address may come from the reply, so it is checked before it is handed to the system.
  if (!native::isOpenableUrl(page)) {
    engine::log::print("RechargeController: the pay page's address is not a web address");
    fail(Value(kFailText));
    return;
  }
  engine::log::print("RechargeController: opening the pay page at", native::describeUrl(page));
  if (!deps_.openUrl || !deps_.openUrl(page)) {
    fail(Value(kFailText));
    return;
  }
  // Opening the page ends the purchase for this controller. No result is announced, because the
  // payment itself takes place on the page.
  finish();
}

// The state is cleared before the announcement, so a listener may call doRecharge from inside it.
// The argument must not refer to anything owned by request_, which is gone by the time it is sent.
void RechargeController::fail(const Value& what) {
  if (deps_.removeLoading) deps_.removeLoading();
  finish();
  deps_.bus.sendMsg(MSG_RECHARGE_RESULT, 1, what);
}

// May run when no timer or request is left, as after an App Store failure. Inside a request's
// callback it destroys that request, so callers should return soon after it.
void RechargeController::finish() {
  pending_ = false;
  deps_.scheduler.unschedule(timeout_);
  // HttpUtil may be destroyed from inside its own callback.
  request_.reset();
}

// --- operations the running hall does not call -----------------------------

std::vector<Value> RechargeController::getRmbList() {
  // The amounts are those of the first row in sort order, whose costRMB is a JSON array written as
  // text, such as "[10,50]". Other rows are not consulted.
  const auto& list = getRechargeList();
  std::optional<Value> rmb =
      list.empty() || !list.front()["costRMB"].isString() ? std::nullopt : Value::parseJson(list.front()["costRMB"].asString());
  if (!rmb || !rmb->isList()) {
    engine::log::error("RechargeController: the gold list has no amounts");
    return {};
  }
  return rmb->asList();
}

// Works like getRmbList, but on the room-card list.
std::vector<Value> RechargeController::getRoomCardRmbList() {
  const auto& list = getRoomCardList();
  std::optional<Value> rmb =
      list.empty() || !list.front()["costRMB"].isString() ? std::nullopt : Value::parseJson(list.front()["costRMB"].asString());
  if (!rmb || !rmb->isList()) {
    engine::log::error("RechargeController: the room-card list has no amounts");
    return {};
  }
  return rmb->asList();
}

namespace {
// A row with isExtraRMB of 1 is offered for any amount. Others need the exact amount in costRMB:
// 50 matches "[10,50]" and 20 does not.
std::vector<Value> waysOf(const std::vector<Value>& list, double amount) {
  std::vector<Value> out;
  for (const Value& row : list) {
    bool offered = row.getInt("isExtraRMB", 0) == 1;
    if (!offered && row["costRMB"].isString())
      if (auto rmb = Value::parseJson(row["costRMB"].asString()); rmb && rmb->isList())
        for (const Value& v : rmb->asList()) offered = offered || (v.isNumber() && v.asDouble() == amount);
    if (offered) out.push_back(row);
  }
  return out;
}
}  // namespace

std::vector<Value> RechargeController::getWaysByRmb(double amount) {
  auto out = waysOf(getRechargeList(), amount);
  sortList(out);
  return out;
}

std::vector<Value> RechargeController::getRoomCardWaysByRmb(double amount) {
  auto out = waysOf(getRoomCardList(), amount);
  sortList(out);
  return out;
}

// There is one slot for the callback, so a second request before the answer replaces the first
// one's callback. msgHandler calls it with the item list and removes the loading screen.
void RechargeController::getRechargeRecord(std::function<void(const Value& items)> callback) {
  recordCallback_ = std::move(callback);
  if (deps_.showLoading) deps_.showLoading(3);
  deps_.send("CS_Recharge_List_Req", {});
}

// The answer comes back through msgHandler as MSG_MALL_ITEM_AVAILABLE.
void RechargeController::checkBuyCount(std::int64_t itemId, std::int64_t count) {
  deps_.send("CS_C2H_mall_buy_check_Req", {itemId, count});
}

// Uses the row and amount stored by the last purchase, while the order number is passed in.
// Without a rate the count is 0.
std::string RechargeController::getH5WebURL(const std::string& orderNo) {
  const double rate = getRate().value_or(0);
  const std::string count = countText(double(rechargeRmb_) * rate);
  // The fields stand in alphabetical order and the signature covers them in that order, so a new
  // field has to go in its sorted place.
  const std::pair<std::string_view, std::string> fields[] = {
      {"account", deps_.player.getAccountName()},
      {"body", count + "金币"},
      {"channelNO", deps_.conf.CHANNEL_ID},
      {"itemCount", count},
      {"itemID", "10000"},
      {"orderNO", orderNo},
      {"payAmount", std::to_string(rechargeRmb_)},
      {"payType", std::to_string(id_)},
      {"platformType", "1"},
      {"subject", count + "金币"},
      {"userID", std::to_string(deps_.player.getAccountID())}};
  std::string query, signedQuery;
  for (const auto& [key, value] : fields) {
    if (!query.empty()) {
      query += '&';
      signedQuery += '&';
    }
    // Two texts are built side by side: the address needs encoded values, while the signature is
    // taken over the plain ones. Encoding the second as well would change the signature for names
    // with special characters.
    query += std::string(key) + "=" + urlEncode(value);
    signedQuery += std::string(key) + "=" + value;
  }
  const std::string sign = Md5::of(signedQuery + "&signkey=" + deps_.settings.h5SignKey);
  return deps_.settings.h5PayHost + std::string(kH5Path) + "?" + query + "&sign=" + sign;
}

// Takes the first row where both goods type and price fit. A row without a readable RMB compares
// as unequal and is passed over. A code stored as a number is returned as text.
std::optional<std::string> RechargeController::getAppStoreProductId(double amount, int goodsType) {
  ConfigUtil::Table table = deps_.design.fromDesign("VjoAppstoreCfg");
  if (!table || !table->isRecord()) return std::nullopt;
  for (const auto& field : table->asRecord())
    if (field.value.getInt("goodsType", -1) == goodsType && numberOf(field.value["RMB"]) == amount)
      return textOf(field.value["iOSCode"]);
  return std::nullopt;
}

void RechargeController::getAppStoreResultAndReq(double amount, int goodsType) {
  // Only an iPhone or iPad has the App Store; elsewhere the purchase fails
  // plainly rather than pass for one that worked.
  if (!native::isIos(deps_.targetPlatform) || !deps_.appStorePurchase || !deps_.addCallback) {
    fail(Value(kFailText));
    return;
  }
  rechargeRmb_ = static_cast<std::uint32_t>(amount);
  goodsType_ = goodsType;
  std::weak_ptr<bool> alive = alive_;
  // Wraps a handler so that it does nothing once the controller is gone. The platform side may
  // call back at any later time, and the test of alive comes before this is used.
  auto live = [alive, this](auto fn) {
    return [alive, this, fn](const Value& v) {
      if (!alive.expired()) fn(*this, v);
    };
  };
  // The platform side gets three callbacks: num2 fails the purchase, num3 passes the receipt on to
  // AppStorePayReq, and num4 just removes the loading screen.
  Value args = Value::record(
      {{"num1", getAppStoreProductId(amount, goodsType).value_or("")},
       {"num2", deps_.addCallback(live([](RechargeController& c, const Value&) { c.fail(Value(kFailText)); }))},
       {"num3", deps_.addCallback(live([](RechargeController& c, const Value& receipt) {
          c.AppStorePayReq(receipt.isString() ? receipt.asString() : receipt.dump());
        }))},
       {"num4", deps_.addCallback(live([](RechargeController& c, const Value&) {
          if (c.deps_.removeLoading) c.deps_.removeLoading();
        }))},
       {"num5", kSandboxVerify}});
  // If the call itself did not go through, no callback can be counted on, so the failure is
  // reported here.
  if (!deps_.appStorePurchase(args)) fail(Value(kFailText));
}

// Posts the receipt with the account, order number and amount to the notify server. The address
// gets the same check as the pay server's before anything is sent.
void RechargeController::AppStorePayReq(const std::string& receipt) {
  const std::string url = deps_.settings.payNotifyHost + std::string(kNotifyPath);
  if (!WechatAuthorize::acceptableBase(url)) {
    fail(Value(kFailText));
    return;
  }
  request_ = std::make_unique<HttpUtil>(deps_.http, url, deps_.httpSettings);
  Value body = Value::record({{"receipt-data", receipt},
                              {"issandbox", 1},
                              {"uid", deps_.player.getAccountID()},
                              {"orderNO", orderNO_},
                              {"amount", static_cast<std::int64_t>(rechargeRmb_)}});
  request_->post(body, [this](std::int64_t, const HttpEvent& e) {
    if (e.name == HttpEvent::kProgress) return;
    if (deps_.removeLoading) deps_.removeLoading();
    std::optional<Value> reply = e.ok() && !e.text.empty() ? Value::parseJson(e.text) : std::nullopt;
    // A reply that is no record gives the general failure text, while a record with a missing or
    // non-zero code gives the text of getErrorMessage.
    std::optional<double> code = reply && reply->isRecord() ? numberOf((*reply)["code"]) : std::nullopt;
    if (!reply || !reply->isRecord()) {
      fail(Value(kFailText));
    } else if (!code || *code != 0) {
      fail(Value(getErrorMessage((*reply)["code"])));
    } else {
      finish();
      if (native::isIos(deps_.targetPlatform) && deps_.toast) deps_.toast("充值成功");
    }
  });
}

// The results 1 and 99 are announced alone. Any other ends the purchase through fail, which sends
// a text along.
void RechargeController::onRechargeCallback(std::int64_t result) {
  if (result == 1 || result == 99) {
    deps_.bus.sendMsg(MSG_RECHARGE_RESULT, result);
    return;
  }
  fail(Value(kFailText));
}

// Gives 2 for iOS, 3 for Android and 1 for other platforms.
int RechargeController::getTerminalID() const {
  if (native::isIos(deps_.targetPlatform)) return 2;
  return deps_.targetPlatform == native::TargetPlatform::Android ? 3 : 1;
}

}  // namespace hall
