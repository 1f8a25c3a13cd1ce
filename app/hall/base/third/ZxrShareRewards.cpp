// The hall server's side of sharing: details, reward submits, the two
// share promotions and what they broadcast.
#include "app/hall/base/network/ShareRewards.h"
#include "app/hall/base/network/TotalController.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"

namespace hall {

using engine::Value;

namespace {

// netMsgHandler compares incoming names with these same constants, so a reply needs both a place
// in the registration list in init and a branch in the handler.
constexpr std::string_view kLobby = "LOBBY_SERVER";
constexpr std::string_view kDetailAck = "CS_LoadShareDetail_Ack", kSubmitAck = "CS_ShareSubmit_Ack",
                           kPhoneLoadAck = "CS_Share4PhoneCardLoad_Ack", kGoldLoadAck = "CS_Share4GoldLoad_Ack",
                           kPhoneSubmitAck = "CS_Share4PhoneCardSubmit_Ack";

// The fixed scheme of a promotion: the JSON list in phoneWayId of row 1.
Value schemeOf(ConfigUtil& design, std::string_view table) {
  // The table handle t stays in scope while row points into it. A missing row and a cell that does
  // not parse both leave list empty and end in the same error.
  ConfigUtil::Table t = design.fromDesign(table);
  const Value* row = t->find("1");
  std::optional<Value> list = row ? Value::parseJson(row->getString("phoneWayId")) : std::nullopt;
  if (!list || !list->isList()) {
    engine::log::error("ZxrShareUtil: no share ways in", table);
    // An empty list keeps m_shareScheme a valid list, so share() finds no button in range and
    // stops at its own check.
    return Value::list();
  }
  return *list;
}

}  // namespace

// init runs in the body, after the members are built, because registering needs netOwner_ and the
// fixed records need shareInfo_.
ZxrShareUtil::ZxrShareUtil(Deps deps, TotalController& dispatcher)
    : deps_(std::move(deps)), dispatcher_(dispatcher), generator_(std::random_device{}()) {
  init();
}

// Answers queued by answerLater carry this object as their target, so those still waiting for
// their tick are dropped here and their callbacks do not run.
ZxrShareUtil::~ZxrShareUtil() { deps_.scheduler.unscheduleAllFor(this); }

// The flag is set first and never cleared, so the check in updateShareInfo does not register the
// handlers a second time.
void ZxrShareUtil::init() {
  inited_ = true;
  for (std::string_view name : {kDetailAck, kSubmitAck, kPhoneLoadAck, kGoldLoadAck, kPhoneSubmitAck})
    dispatcher_.registerNetMsgCallback(
        netOwner_, ConnectionId(kLobby), name,
        [this](const std::string& n, const Value& msg, std::int64_t) { netMsgHandler(n, msg); });
  // These two shares get a one-button scheme without asking the server: share id 5 with button 1
  // leads to way 31, and share id 6 with button 1 to way 32.
  shareInfo_[gameType::share_lord] = Value::record({{"m_shareScheme", Value::list({31})}});
  shareInfo_[gameType::share_poker] = Value::record({{"m_shareScheme", Value::list({32})}});
}

// A pending activity id serves one load reply, whichever kind comes first. With openId_ at 12, the
// next load sends MSG_ACTIVITY_DATA_UPDATE with 12 and resets it to -1; the load after that sends
// its own message.
void ZxrShareUtil::announceLoad(std::string_view otherwise) {
  if (openId_ != -1) {
    const std::int64_t id = openId_;
    openId_ = -1;
    deps_.bus.sendMsg(MSG_ACTIVITY_DATA_UPDATE, id);
  } else {
    deps_.bus.sendMsg(otherwise);
  }
}

void ZxrShareUtil::netMsgHandler(const std::string& name, const Value& msg) {
  if (name == kDetailAck) {
    // A reply without m_result counts as -1 and is refused. The stored record and a pending
    // openId_ are left as they were.
    if (msg.getInt("m_result", -1) != 0) {
      engine::log::error("ZxrShareUtil: share details refused,", msg.getInt("m_result", -1));
      return;
    }
    if (!msg.contains("m_nShareId")) {
      engine::log::error("ZxrShareUtil: share details without a share id");
      return;
    }
    Value record = msg["m_shareInfo"].isRecord() ? msg["m_shareInfo"] : Value::record();
    record["m_shareName"] = A2U(record.getString("m_shareName"));
    Value rewards = Value::list();
    // m_count is set only for a reward that has a count, so a reader of the list must expect
    // entries with m_itemId alone.
    for (const ShareReward& r : ShareRewards::pairsOf(record["m_shareReward"])) {
      Value entry = Value::record({{"m_itemId", r.itemId}});
      if (r.count) entry["m_count"] = *r.count;
      rewards.push_back(std::move(entry));
    }
    record["m_shareRewardList"] = std::move(rewards);
    // The whole record is replaced, m_shareScheme included, and this happens before the broadcasts
    // so that listeners find the new details.
    shareInfo_[msg.getInt("m_nShareId")] = std::move(record);
    announceLoad(MSG_SET_SHARE_CD);
    deps_.bus.sendMsg(MSG_SHOW_SHARE_RED);
  } else if (name == kSubmitAck) {
    const std::int64_t shareId = msg.getInt("m_nShareId");
    auto it = shareInfo_.find(shareId);
    // The name comes from details loaded earlier; with none stored for this share it is sent as an
    // empty text.
    const std::string shareName = it != shareInfo_.end() ? it->second.getString("m_shareName") : std::string();
    const std::int64_t result = msg.getInt("m_result", -1);
    // The share id lets a screen answer only the shares it started.
    Value args = Value::record({{"name", shareName}, {"success", result == 0}, {"shareId", shareId}});
    if (result != 0) args["m_result"] = result;
    deps_.bus.sendMsg(MSG_ACT_SHARE_SUCCESS, args);
    // Details are asked for again after a refused submit too, so the stored record follows the
    // server's state in both cases.
    updateShareInfo(shareId);
  } else if (name == kPhoneSubmitAck) {
    const std::int64_t result = msg.getInt("m_result", -1);
    // Success reloads the promotion before it is announced under share id 4. A refusal goes to the
    // error tip by its code and is not broadcast.
    if (result == 0) {
      if (deps_.send) deps_.send("CS_Share4PhoneCardLoad_Req", {});
      deps_.bus.sendMsg(MSG_ACT_SHARE_SUCCESS, Value::record({{"name", ""},
                                                             {"success", true},
                                                             {"shareId", gameType::share_get_huafei}}));
    } else if (deps_.showErrorTip) {
      deps_.showErrorTip(result);
    }
  } else if (name == kPhoneLoadAck) {
    // The server's state is kept under 1002 while the button scheme stays under 4, so storing this
    // reply does not overwrite what share() reads.
    shareInfo_[shareDataId::share_get_huafei] = msg;
    announceLoad(MSG_SHARE_PHONE_CHARGE);
  } else if (name == kGoldLoadAck) {
    shareInfo_[shareDataId::share_gold] = msg["m_shareList"].isList() ? msg["m_shareList"] : Value::list();
    announceLoad(MSG_SHARE_FOR_GOLD);
  }
}

void ZxrShareUtil::updateShareInfo(std::optional<std::int64_t> shareId) {
  if (!inited_) init();
  if (!shareId) {
    engine::log::error("ZxrShareUtil: share details asked without a share id");
    return;
  }
  if (deps_.send) deps_.send("CS_LoadShareDetail_Req", {Value(*shareId)});
}

void ZxrShareUtil::updateShare4PhoneCardInfo() {
  if (deps_.send) deps_.send("CS_Share4PhoneCardLoad_Req", {});
  // The server is asked on each call, but the design table is read only while no record exists
  // under this id.
  if (!shareInfo_.contains(gameType::share_get_huafei))
    shareInfo_[gameType::share_get_huafei] = Value::record({{"m_shareScheme", schemeOf(deps_.design, "VjoNotUseCfg")}});
}

void ZxrShareUtil::updateShare4GoldInfo() {
  if (deps_.send) deps_.send("CS_Share4GoldLoad_Req", {});
  if (!shareInfo_.contains(gameType::share_gold))
    shareInfo_[gameType::share_gold] = Value::record({{"m_shareScheme", schemeOf(deps_.design, "VjoDiscardedCfg")}});
}

void ZxrShareUtil::updateActInfoById(const Value& activity) {
  // Function ids differ from share ids: 7 asks for share 1, 8 for share 2, 9 loads the gold
  // promotion and 10 the phone card one.
  switch (activity.getInt("funcId")) {
    case shareFuncId::daily_share:
      updateDailyShareInfo();
      break;
    case shareFuncId::rise_up:
      updateRiseUpShareInfo();
      break;
    case shareFuncId::share_get_huafei:
      updateShare4PhoneCardInfo();
      break;
    case shareFuncId::share_gold:
      updateShare4GoldInfo();
      break;
    default:
      break;
  }
  const Value* id = activity.find("id");
  // The id is stored for an unknown funcId as well, and then waits for the next load reply of
  // another kind.
  setOpenMsg(id && id->isInt() ? std::optional<std::int64_t>(id->asInt()) : std::nullopt);
}

// An absent id leaves an earlier pending one in place; it does not clear it.
void ZxrShareUtil::setOpenMsg(std::optional<std::int64_t> id) {
  if (id) openId_ = *id;
}

void ZxrShareUtil::requestShareReward(std::int64_t shareId) {
  // The request carries the channel as a number, so a channel id that is not a whole number goes
  // out as 0 and the submit is still sent.
  auto channel = engine::parseWholeNumber(deps_.channelId);
  if (!channel) engine::log::warn("ZxrShareUtil: channel id is not a number;", "0 sent");
  if (deps_.send) deps_.send("CS_ShareSubmit_Req", {Value(shareId), Value(channel.value_or(0)), Value(0)});
}

void ZxrShareUtil::requestShare4PhoneCardReward() {
  if (deps_.send) deps_.send("CS_Share4PhoneCardSubmit_Req", {});
}

void ZxrShareUtil::showDropGoldAminataion(std::int64_t shareId) {
  auto it = shareInfo_.find(shareId);
  // The reward list comes from an earlier details reply, so a share without a record opens
  // nothing. A record without m_shareRewardList still opens the dialog, with a null list.
  if (it == shareInfo_.end()) return;
  const Value* list = it->second.find("m_shareRewardList");
  Value params = Value::record({{"list", list ? *list : Value()}});
  if (!deps_.openDialog || !deps_.openDialog(kRewardDialog, params))
    engine::log::print("ZxrShareUtil: no reward dialog", kRewardDialog, "in this program; share", shareId);
}

}  // namespace hall
