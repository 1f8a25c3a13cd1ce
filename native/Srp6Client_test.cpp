/*
 * Plays the SRP-6a client against the server, first with the fixed secrets of the vector file, so
 * that intermediate values can be compared, then with drawn secrets through SRP6Util. The order of
 * calls is part of what is tested: the client makes A before it computes M1, the server makes B
 * before it checks M1, and the client checks M2 last. The fixture hands the vector strings to both
 * sides, so a mismatch points at the arithmetic or the hashing. Other tests feed in refused values
 * and check that the exchange is over afterwards.
 */
#include "native/Srp6Client.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "native/SRP6Util.h"

namespace native {
namespace {

// A file that cannot be read or parsed gives an empty record instead of an error; the assertion on
// N in the first test then names the cause.
engine::Value vectors() {
  auto text = engine::FileUtils::readFile(std::string(HALL_PACKAGE_DIR) + "/native/testdata/srp6a-rfc5054-appendix-b.json");
  if (!text) return engine::Value::record();
  return engine::Value::parseJson(*text).value_or(engine::Value::record());
}

// Computed apart from this code (Python hashlib and integers) from the
// RFC 5054 vectors: K = H(S), M1 and M2 as the header defines them.
constexpr std::string_view kM1 = "3F3BC67169EA71302599CF1B0F5D408B7B65D347";
// 40 hex digits, the 20 bytes of a SHA-1 hash; the width tests below depend on that length.
constexpr std::string_view kM2 = "9CAB3C575A11DE37D3AC1421A9F009236A48EB55";

class Srp6Vectors : public ::testing::Test {
 protected:
  engine::Value v = vectors();
  std::string s(const char* key) const { return v.getString(key); }
  Srp6Group group() const { return Srp6Group::create("1024", "sha1").value(); }
};

TEST_F(Srp6Vectors, GroupAndDerivedValuesMatchTheRfc) {
  ASSERT_FALSE(s("N").empty()) << "vector file missing";
  Srp6Group g = group();
  EXPECT_EQ(g.N(), s("N"));
  EXPECT_EQ(g.g(), s("g"));
  EXPECT_EQ(g.k(), s("k"));
  EXPECT_EQ(g.x(s("s"), s("I"), s("P")), s("x"));
  EXPECT_EQ(g.verifier(s("s"), s("I"), s("P")), s("v"));
  EXPECT_EQ(g.u(s("A"), s("B")), s("u"));
}

TEST_F(Srp6Vectors, BothSidesReachTheRfcSecretAndTheProofs) {
  // The client knows only the name and later the password; the server holds the salt and verifier
  // but never the password. Both must still reach the same S.
  Srp6Client client(group(), s("I"));
  Srp6Server server(group(), s("I"), s("s"), s("v"));
  EXPECT_EQ(client.generateAWithSecret(s("a")), s("A"));
  EXPECT_EQ(server.generateBWithSecret(s("b")), s("B"));
  auto m1 = client.computeProof(s("s"), s("B"), s("P"));
  // S depends on B, so it is read only after computeProof has taken the server's values.
  EXPECT_EQ(client.sharedSecret(), s("S"));
  EXPECT_EQ(m1, kM1);
  auto m2 = server.verifyProof(s("A"), *m1);
  EXPECT_EQ(server.sharedSecret(), s("S"));
  EXPECT_EQ(m2, kM2);
  EXPECT_TRUE(client.verifyM2(*m2));
  // A matching M2 closes the exchange.
  EXPECT_FALSE(client.inExchange());
}

TEST_F(Srp6Vectors, WrongPasswordFailsBothChecks) {
  Srp6Client client(group(), s("I"));
  Srp6Server server(group(), s("I"), s("s"), s("v"));
  client.generateAWithSecret(s("a"));
  server.generateBWithSecret(s("b"));
  // The client cannot tell that the password is wrong, so it still produces a proof. Its S differs
  // from the server's, and the mismatch shows only when M1 is checked.
  auto m1 = client.computeProof(s("s"), s("B"), "password124");
  ASSERT_TRUE(m1);
  EXPECT_FALSE(server.verifyProof(s("A"), *m1));
  // The right M2 for the real password does not match this exchange.
  EXPECT_FALSE(client.verifyM2(kM2));
}

TEST_F(Srp6Vectors, M2IsComparedAsANumberOfTheHashWidth) {
  // Lower case passes because the value is compared, not the text. A last digit of 54 instead of
  // 55, an empty text and trailing non-hex characters fail. The leading 01 makes 42 digits, one
  // byte more than the hash, and is refused rather than cut down.
  for (auto [m2, ok] : std::vector<std::pair<std::string, bool>>{
           {std::string(kM2), true},
           {"9cab3c575a11de37d3ac1421a9f009236a48eb55", true},
           {"9CAB3C575A11DE37D3AC1421A9F009236A48EB54", false},
           {"", false},
           {"9CAB3C575A11DE37D3AC1421A9F009236A48EB55zz", false},
           {"019CAB3C575A11DE37D3AC1421A9F009236A48EB55", false}}) {
    // Each case needs a client of its own, since an exchange gives one proof only.
    Srp6Client client(group(), s("I"));
    client.generateAWithSecret(s("a"));
    ASSERT_TRUE(client.computeProof(s("s"), s("B"), s("P")));
    EXPECT_EQ(client.verifyM2(m2), ok) << m2;
  }
}

TEST_F(Srp6Vectors, BadServerValuesEndTheExchange) {
  std::string n = s("N");
  // B must not be a multiple of N: "0", "00" and N itself are. So is n + n, the digits written
  // twice, which is also double the width. The salts fail for being empty, of odd length or not
  // hex.
  for (auto [salt, b] : std::vector<std::pair<std::string, std::string>>{
           {s("s"), "0"}, {s("s"), n}, {s("s"), "00"}, {s("s"), "xyz"}, {s("s"), ""},
           {"", s("B")}, {"ABC", s("B")}, {"zz", s("B")}, {s("s"), n + n}}) {
    Srp6Client client(group(), s("I"));
    client.generateAWithSecret(s("a"));
    EXPECT_FALSE(client.computeProof(salt, b, s("P"))) << salt << " " << b;
    EXPECT_FALSE(client.inExchange());
    // Even the M2 that fits the vectors is refused once the exchange has ended.
    EXPECT_FALSE(client.verifyM2(kM2));
  }
}

TEST_F(Srp6Vectors, ProofWithoutAnExchangeIsRefused) {
  Srp6Client client(group(), s("I"));
  EXPECT_FALSE(client.computeProof(s("s"), s("B"), s("P")));
  client.generateAWithSecret(s("a"));
  ASSERT_TRUE(client.computeProof(s("s"), s("B"), s("P")));
  EXPECT_FALSE(client.computeProof(s("s"), s("B"), s("P"))) << "one proof per exchange";
}

TEST_F(Srp6Vectors, ServerRefusesAZeroA) {
  Srp6Server server(group(), s("I"), s("s"), s("v"));
  server.generateBWithSecret(s("b"));
  // With A a multiple of N the server's S would be 0 whatever the password, so both 0 and N must
  // be refused.
  EXPECT_FALSE(server.verifyProof("0", std::string(kM1)));
  EXPECT_FALSE(server.verifyProof(s("N"), std::string(kM1)));
}

TEST(Srp6Group, KnowsTheRfcGroupsByNameOnly) {
  for (const char* name : {"1024", "1536", "2048", "3072", "4096", "6144", "8192"}) {
    auto g = Srp6Group::create(name, "sha1");
    ASSERT_TRUE(g) << name;
    // Four bits per hex digit: the 1024 group must give 256 digits, so a dropped leading digit
    // would show here.
    EXPECT_EQ(g->N().size() * 4, std::stoul(name)) << name;
  }
  EXPECT_FALSE(Srp6Group::create("", "sha1"));
  EXPECT_FALSE(Srp6Group::create("1023", "sha1"));
  EXPECT_FALSE(Srp6Group::create("1024", "nohash"));
  EXPECT_TRUE(Srp6Group::create("2048", "sha256"));
}

TEST(SRP6Util, DrawnExchangesLogInAgainstTheServerAndDiffer) {
  Srp6Group g = Srp6Group::create("1024", "sha1").value();
  const std::string salt = "0011AAFF", digest = "5f4dcc3b5aa765d61d8327deb882cf99";
  std::string v = g.verifier(salt, "", digest).value();
  std::set<std::string> as;
  for (int i = 0; i < 3; ++i) {
    SRP6Util util(g);
    // The server must get the same name, salt and verifier that v was made from, or the two proofs
    // cannot agree.
    Srp6Server server(g, "", salt, v);
    std::string a = util.generateA();
    as.insert(a);
    auto b = server.generateB().value();
    auto m1 = util.generateSessionKey(salt, b, digest).value();
    auto m2 = server.verifyProof(a, m1);
    ASSERT_TRUE(m2);
    EXPECT_TRUE(util.verifyM2(*m2));
  }
  // A repeated A would collapse in the set and leave fewer than three.
  EXPECT_EQ(as.size(), 3u);
}

TEST(SRP6Util, SettingsNamesAreChecked) {
  EXPECT_TRUE(SRP6Util::create("1024", "sha1"));
  EXPECT_FALSE(SRP6Util::create("768", "sha1"));
}

}  // namespace
}  // namespace native
