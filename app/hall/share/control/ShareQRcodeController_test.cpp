/*
 * Pins two static helpers of the share controller that need no controller object: the escaping of
 * a link and the choice of link table by product id.
 */
#include "app/hall/share/control/ShareQRcodeController.h"

#include <gtest/gtest.h>

namespace hall {
namespace {

TEST(ShareQRcodeController, PercentEncodingKeepsOnlyLettersDigitsDotsHyphensAndSpaces) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"https://a.b-c/share/10/0?accountId=777&appNum=1",
       "https%3A%2F%2Fa.b-c%2Fshare%2F10%2F0%3FaccountId%3D777%26appNum%3D1"},
      {"a_b~c*d+e", "a%5Fb%7Ec%2Ad%2Be"},
      {"two words", "two+words"},
      {"分", "%E5%88%86"},
      {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(ShareQRcodeController::urlEncode(r.in), r.out) << r.in;
}

TEST(ShareQRcodeController, ProductsOfTheSecondGroupTakeTheirOwnLinkTable) {
  for (std::int64_t p : {103, 248}) EXPECT_EQ(ShareQRcodeController::linkTable(p), "VjoShareCfg3") << p;
  // 102, 247 and 249 border the special ids, so a range test from 103 to 248 would fail here on
  // 247.
  for (std::int64_t p : {0, 102, 247, 249}) EXPECT_EQ(ShareQRcodeController::linkTable(p), "VjoShareCfg2") << p;
}

}  // namespace
}  // namespace hall
