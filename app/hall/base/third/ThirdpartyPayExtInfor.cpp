/*
 * Builds the extra order data by store channel: getExtPayInfor picks the builder from the channel
 * id, and forContext wraps this as a hook that reads the context on each call. The context must
 * outlive that hook.
 */
#include "app/hall/base/third/ThirdpartyPayExtInfor.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

// One price with its goods id for gold and for room cards; an empty id means that item is not sold
// at this price.
struct Goods {
  double price;
  std::optional<std::int64_t> coin, card;
};
constexpr Goods kYyhGoods[] = {{3, 9, 10},           {5, 1, std::nullopt},   {10, 2, std::nullopt},
                               {12, std::nullopt, 12}, {15, std::nullopt, 11}, {20, 3, std::nullopt},
                               {30, 4, std::nullopt},  {50, 5, std::nullopt},  {100, 6, std::nullopt},
                               {200, 7, std::nullopt}, {500, 8, std::nullopt}};

}  // namespace

// At price 3 gold gives 9 and room cards give 10; at 12 gold gives nothing and room cards give 12.
// Prices are compared exactly, so 2.99 matches no row.
std::optional<std::int64_t> ThirdpartyPayExtInfor::yyhGoodsId(std::int64_t itemId, double price) {
  if (itemId != kGoldItem && itemId != kRoomCardItem) return 0;  // other items keep goods id 0
  for (const Goods& g : kYyhGoods)
    if (g.price == price) return itemId == kGoldItem ? g.coin : g.card;
  return std::nullopt;
}

engine::Value ThirdpartyPayExtInfor::getExtPayInfor(const Source& source) const {
  if (source.channelId == kMzChannel) return makeMzPayExt(source);
  if (source.channelId == kYyhChannel) return makeYyhPayExt(source);
  return engine::Value("");
}

engine::Value ThirdpartyPayExtInfor::makeMzPayExt(const Source& source) const {
  engine::Value ext = engine::Value::record();
  // Both the function and its answer may be missing; the "uid" key is then left out rather than
  // set to an empty text.
  if (source.thirdpartyUserId)
    if (auto uid = source.thirdpartyUserId()) ext["uid"] = *uid;
  ext["user_info"] = "";
  ext["pay_type"] = 0;
  return ext;
}

engine::Value ThirdpartyPayExtInfor::makeYyhPayExt(const Source& source) const {
  auto goodsId = yyhGoodsId(itemId, price);
  // Tests for a missing id, not for zero: goods id 0 of other items still yields a full record.
  if (!goodsId) {
    engine::log::error("ERROR:获取商品号失败！！！");
    return engine::Value();
  }
  return engine::Value::record({{"waresid", *goodsId},
                                {"currency", "RMB"},
                                {"appuserid", std::to_string(source.accountId) + "#1"},
                                {"waresname", goodsName},
                                {"price", price},
                                {"cpprivateinfo", ""}});
}

PayExtInfo ThirdpartyPayExtInfor::forContext(AppContext& ctx) {
  return [&ctx](std::int64_t item, double yuan, std::string_view goods) {
    // The user id is passed as a function so that the host is asked only on the channel that needs
    // it.
    Source source{ctx.conf.CHANNEL_ID,
                  [&ctx] { return ToolKitChannel::getThirdpartyUserID(*ctx.bridge); },
                  ctx.player.getAccountID()};
    return ThirdpartyPayExtInfor(item, yuan, std::string(goods)).getExtPayInfor(source);
  };
}

}  // namespace hall
