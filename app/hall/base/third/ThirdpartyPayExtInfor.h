#pragma once
// The extra pay information two Android store channels need in an order:
//   "1020009001": {"uid": the store's user id (absent when the host has
//                  none), "user_info": "", "pay_type": 0}
//   "1020010001": {"waresid": goods id by price, "currency": "RMB",
//                  "appuserid": "<account id>#1", "waresname", "price",
//                  "cpprivateinfo": ""}; nothing (null) when the price has
//                  no goods id, so the order goes without extras
//   any other channel: "".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/util/ToolKitChannel.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

class ThirdpartyPayExtInfor {
 public:
  static constexpr std::string_view kMzChannel = "1020009001", kYyhChannel = "1020010001";
  static constexpr std::int64_t kGoldItem = 10000, kRoomCardItem = 9999;

  // What the extras read of the running client.
  struct Source {
    std::string channelId;
    std::function<std::optional<std::string>()> thirdpartyUserId;
    std::int64_t accountId = 0;
  };

  ThirdpartyPayExtInfor(std::int64_t item, double yuan, std::string goods)
      : itemId(item), price(yuan), goodsName(std::move(goods)) {}

  engine::Value getExtPayInfor(const Source& source) const;

  // The goods id of the second channel: nothing for a price it does not sell.
  static std::optional<std::int64_t> yyhGoodsId(std::int64_t itemId, double price);
  // ToolKit's hook: each call makes one instance over the context.
  static PayExtInfo forContext(AppContext& ctx);

  std::int64_t itemId;
  double price;
  std::string goodsName;

 private:
  engine::Value makeMzPayExt(const Source& source) const;
  engine::Value makeYyhPayExt(const Source& source) const;
};

}  // namespace hall
