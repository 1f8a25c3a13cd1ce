/*
 * Pins down the boundaries of the shared constants and helpers: both ends of the length ranges,
 * the first game kind id, the neighbours of the pay function ids, and the form of the embedded
 * public key.
 */
#include "app/hall/base/define/Macro.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace hall {
namespace {

TEST(Macro, LengthLimitsIncludeBothEnds) {
  struct Case {
    Range range;
    int n;
    bool inside;
  };
  for (Case c : {Case{GlobalDefine::USER_NAME_LEN, 5, false}, Case{GlobalDefine::USER_NAME_LEN, 6, true},
                 Case{GlobalDefine::USER_NAME_LEN, 12, true}, Case{GlobalDefine::USER_NAME_LEN, 13, false},
                 Case{GlobalDefine::USER_PWD_LEN, 18, true}, Case{GlobalDefine::USER_PWD_LEN, 19, false},
                 Case{GlobalDefine::USER_PWD_LEN, 7, false}}) {
    // The streamed range and number tell which row failed.
    EXPECT_EQ(c.range.contains(c.n), c.inside) << c.range.min << ".." << c.range.max << " " << c.n;
  }
}

TEST(Macro, GameKindIdsStartAboveTheMinimum) {
  EXPECT_FALSE(GlobalDefine::isGameKindId(100000));
  EXPECT_TRUE(GlobalDefine::isGameKindId(100001));
}

TEST(Macro, RechargeTypeOnlyForItsThreePayFunctions) {
  EXPECT_EQ(RECHARGE_TYPE(26), "alipay");
  EXPECT_EQ(RECHARGE_TYPE(27), "whatchat");
  EXPECT_EQ(RECHARGE_TYPE(28), "cyberbank");
  EXPECT_EQ(RECHARGE_TYPE(25), std::nullopt);
  EXPECT_EQ(RECHARGE_TYPE(29), std::nullopt);
}

TEST(Macro, RsaPublicKeyIsA1024BitKeyInDerBase64) {
  const std::string b64(GlobalDefine::RsaPublicKey);
  // A fatal check, since a much longer text would make the decoder write past der.
  ASSERT_EQ(b64.size(), 216u);
  unsigned char der[216];
  // Four characters decode to three bytes, so 216 give 162.
  int n = EVP_DecodeBlock(der, reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
  ASSERT_GT(n, 0);
  // d2i_PUBKEY advances the pointer it gets, so it needs one apart from the array.
  const unsigned char* p = der;
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, n);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_bits(key), 1024);
  EVP_PKEY_free(key);
}

}  // namespace
}  // namespace hall
