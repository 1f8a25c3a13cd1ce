/*
 * Checks the server's arithmetic against a published vector, its refusals against altered inputs,
 * and its random secrets against each other. The fixture loads the vector file and builds a
 * 1024-bit SHA-1 server anew for each test; passing the vector's b to begin makes B, S and both
 * proofs repeatable. The last test needs no file and uses a larger group.
 */
#include "tools/devserver/SrpServer.h"

#include <gtest/gtest.h>

#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace devserver {
namespace {

// RFC 5054 Appendix B; M1 and M2 computed apart (Python hashlib) from them.
class SrpServerVectors : public ::testing::Test {
 protected:
  SrpServerVectors() {
    auto text = engine::FileUtils::readFile(std::string(HALL_PACKAGE_DIR) + "/native/testdata/srp6a-rfc5054-appendix-b.json");
    // An unreadable or malformed file leaves v an empty record, so the tests fail on an assertion
    // instead of crashing in the constructor.
    if (text) v = engine::Value::parseJson(*text).value_or(engine::Value::record());
  }
  std::string s(const char* key) const { return v.getString(key); }

  static constexpr const char* kM1 = "3F3BC67169EA71302599CF1B0F5D408B7B65D347";
  static constexpr const char* kM2 = "9CAB3C575A11DE37D3AC1421A9F009236A48EB55";
  engine::Value v = engine::Value::record();
  std::unique_ptr<SrpServer> srp = SrpServer::create("1024", "sha1");
};

TEST_F(SrpServerVectors, VerifierBPremasterAndProofsMatchTheVectors) {
  ASSERT_TRUE(srp);
  ASSERT_FALSE(s("v").empty()) << "vector file missing";
  EXPECT_EQ(srp->N(), s("N"));
  EXPECT_EQ(srp->verifier(s("s"), s("I"), s("P")), s("v"));
  auto ex = srp->begin(s("v"), s("b"));
  ASSERT_TRUE(ex);
  EXPECT_EQ(ex->B, s("B"));
  EXPECT_EQ(srp->premaster(*ex, s("A")), s("S"));
  // finish does not change the exchange, so the same one serves again below.
  EXPECT_EQ(srp->finish(*ex, s("I"), s("s"), s("A"), kM1), kM2);
  // The client pads a short proof with zeros; lower case is the same number.
  EXPECT_EQ(srp->finish(*ex, s("I"), s("s"), s("A"), std::string("00") + kM1), kM2);
}

TEST_F(SrpServerVectors, RefusesWrongProofsAndDegenerateValues) {
  ASSERT_TRUE(srp);
  auto ex = srp->begin(s("v"), s("b"));
  ASSERT_TRUE(ex);
  struct Case {
    const char* what;
    std::string identity, salt, a, m1;
  } cases[] = {
      {"last digit of M1 changed", s("I"), s("s"), s("A"), "3F3BC67169EA71302599CF1B0F5D408B7B65D346"},
      {"another identity", "bob", s("s"), s("A"), kM1},
      {"another salt", s("I"), "BEB25379D1A8581EB5A727673A2441EF", s("A"), kM1},
      {"A = N", s("I"), s("s"), s("N"), kM1},
      {"A = 0", s("I"), s("s"), "0", kM1},
      {"M1 not hex", s("I"), s("s"), s("A"), "zz"},
      {"M1 wider than the digest", s("I"), s("s"), s("A"), std::string("1") + kM1},
  };
  // Each case changes one input of the proof that passes above, so a refusal can be traced to that
  // input. A = N leaves remainder 0, just like A = 0.
  for (const Case& c : cases) EXPECT_FALSE(srp->finish(*ex, c.identity, c.salt, c.a, c.m1)) << c.what;
}

TEST(SrpServer, UnknownGroupsAndDigestsAreRefusedAndEachExchangeDrawsItsOwnSecret) {
  EXPECT_FALSE(SrpServer::create("1000", "sha1"));
  EXPECT_FALSE(SrpServer::create("1024", "no-such-digest"));
  auto srp = SrpServer::create("2048", "sha256");
  ASSERT_TRUE(srp);
  auto v = srp->verifier("0011", "", "pw");
  ASSERT_TRUE(v);
  // Three digits are one and a half bytes, which hexBytes refuses.
  EXPECT_FALSE(srp->verifier("001", "", "pw")) << "half a salt byte";
  // No b is given, so each call draws its own, and B differs with it.
  auto one = srp->begin(*v), two = srp->begin(*v);
  ASSERT_TRUE(one && two);
  EXPECT_NE(one->b, two->b);
  EXPECT_NE(one->B, two->B);
}

}  // namespace
}  // namespace devserver
