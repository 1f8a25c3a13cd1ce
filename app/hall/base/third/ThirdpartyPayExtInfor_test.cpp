/*
 * Checks the extra pay data at three levels: the goods id table, the records built from a
 * hand-made Source, and the path through ToolKit with a fake phone bridge. The first levels need
 * no context; the last one shows that channel, account and platform are read at call time.
 */
#include "app/hall/base/third/ThirdpartyPayExtInfor.h"

#include <gtest/gtest.h>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "engine/base/Log.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"

namespace hall {
namespace {

using engine::Value;
namespace TP = native::TargetPlatform;

// Source with the fixed account id 10001; leaving out uid plays a host that has no store user.
ThirdpartyPayExtInfor::Source channel(std::string id, std::optional<std::string> uid = std::nullopt) {
  return {std::move(id), [uid] { return uid; }, 10001};
}

TEST(ThirdpartyPayExtInfor, GoodsIdsOfTheSecondStoreGoByItemAndPrice) {
  struct Case {
    std::int64_t item;
    double price;
    std::optional<std::int64_t> goods;
  };
  // Covers prices sold for the item, prices sold only for the other item (gold at 12, cards at 5),
  // a price in no row (7), and item 207, which gets 0 without a price lookup.
  for (const Case& c : {Case{10000, 100, 6}, Case{10000, 3, 9}, Case{10000, 500, 8}, Case{9999, 3, 10},
                        Case{9999, 12, 12}, Case{9999, 15, 11}, Case{10000, 12, std::nullopt},
                        Case{10000, 7, std::nullopt}, Case{9999, 5, std::nullopt}, Case{207, 30, 0}})
    EXPECT_EQ(ThirdpartyPayExtInfor::yyhGoodsId(c.item, c.price), c.goods) << c.item << " for " << c.price;
}

TEST(ThirdpartyPayExtInfor, TheSecondStoreGetsTheWholeRecordOrNothingForAnUnsoldPrice) {
  engine::log::Capture log;
  EXPECT_EQ(ThirdpartyPayExtInfor(10000, 100, "10000金币").getExtPayInfor(channel("1020010001")),
            Value::record({{"waresid", 6},
                           {"currency", "RMB"},
                           {"appuserid", "10001#1"},
                           {"waresname", "10000金币"},
                           {"price", 100},
                           {"cpprivateinfo", ""}}));
  // Has to come before the unsold price below, because the capture would then already hold the
  // error text.
  EXPECT_FALSE(log.contains("ERROR:获取商品号失败！！！"));
  EXPECT_TRUE(ThirdpartyPayExtInfor(10000, 7, "700金币").getExtPayInfor(channel("1020010001")).isNull());
  EXPECT_TRUE(log.contains("ERROR:获取商品号失败！！！"));
}

TEST(ThirdpartyPayExtInfor, TheFirstStoreGetsItsUserIdOnlyWhenTheHostHasOneAndOtherChannelsAnEmptyText) {
  ThirdpartyPayExtInfor gold(10000, 30, "30000金币");
  EXPECT_EQ(gold.getExtPayInfor(channel("1020009001", "mz-77")),
            Value::record({{"uid", "mz-77"}, {"user_info", ""}, {"pay_type", 0}}));
  EXPECT_EQ(gold.getExtPayInfor(channel("1020009001")), Value::record({{"user_info", ""}, {"pay_type", 0}}));
  // "1020009002" differs from the first store's id in its last digit only, so the whole id must
  // match. The user id is supplied to show that it is ignored here.
  for (const char* other : {"1020001001", "1020009002", ""})
    EXPECT_EQ(gold.getExtPayInfor(channel(other, "mz-77")), Value("")) << other;
}

TEST(ThirdpartyPayExtInfor, TheRunningClientAsksTheHostOnAndroidOnly) {
  engine::testing::TempDir dir;
  auto bridge = std::make_unique<native::FakeBridge>(TP::Android);
  // Taken before the bridge is moved into the context, so the test can still steer the fake
  // afterwards.
  native::FakeBridge& phone = *bridge;
  phone.answerValue(native::host::android::AppActivity, "getThirdpartyUserID", Value("mz-88"));
  AppContext ctx(engine::FileUtils(dir.path(), dir / "writable/"), std::move(bridge));
  ctx.conf.CHANNEL_ID = "1020009001";
  // Price 6 has no goods row, yet the record is complete: the first store's data does not depend
  // on the table.
  EXPECT_EQ(ToolKit::getThirdRechargeExtInfor(ctx, 10000, 6, "6000金币"),
            Value::record({{"uid", "mz-88"}, {"user_info", ""}, {"pay_type", 0}}));
  ctx.conf.CHANNEL_ID = "1020010001";
  ctx.player.setAccountID(4321);
  EXPECT_EQ(ToolKit::getThirdRechargeExtInfor(ctx, 9999, 15, "房卡")["appuserid"], Value("4321#1"));

  phone.setTargetPlatform(TP::IPhone);
  // Channel, account and arguments are those of the call above, so the platform alone accounts for
  // the empty text.
  EXPECT_EQ(ToolKit::getThirdRechargeExtInfor(ctx, 9999, 15, "房卡"), Value(""));
}

}  // namespace
}  // namespace hall
