/*
 * Tests the XXTEA functions and the signed state store. The cipher is held to a known result and
 * to round trips over many lengths. The store tests go through a fixture whose listener stores
 * values as JSON text and records error codes; they change the file's bytes directly, then look at
 * the result of load, the codes and the file set aside.
 */
#include "engine/platform/StateFileStore.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Xxtea.h"
#include "engine/testsupport/TempDir.h"

namespace engine {
namespace {

// Standard base64 with padding, three bytes to four characters. A tail of two bytes gives three
// characters and one "=", so "Hi" becomes "SGk="; a tail of one byte gives two characters and
// "==".
std::string base64(std::string_view bytes) {
  static constexpr char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from being sign-extended over their neighbours' bits.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out.push_back(k[(v >> s) & 63]);
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(k[(v >> 18) & 63]);
    out.push_back(k[(v >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? k[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

TEST(Xxtea, MatchesTheCommonLibrarysPublishedExample) {
  // The example of the xxtea library's documentation.
  std::string cipher = xxtea::encrypt("Hello World! 你好，中国🇨🇳！", "1234567890");
  EXPECT_EQ(base64(cipher), "D4t0rVXUDl3bnWdERhqJmFIanfn/6zAxAY9jD6n9MSMQNoD8TOS4rHHcGuE=");
  EXPECT_EQ(xxtea::decrypt(cipher, "1234567890"), "Hello World! 你好，中国🇨🇳！");
}

TEST(Xxtea, RoundTripsEveryLengthAndRefusesAWrongKey) {
  // Lengths 1 to 39 cover each remainder modulo 4 many times and run from 2 to 11 words, the
  // length word included.
  for (std::size_t n = 1; n < 40; ++n) {
    std::string plain(n, 'a');
    for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<char>('a' + i % 26);
    std::string c = xxtea::encrypt(plain, "!&*@Tuxbel");
    EXPECT_EQ(xxtea::decrypt(c, "!&*@Tuxbel"), plain) << n;
    // A wrong key is noticed only through the length word, which may fit by chance, so a different
    // text is accepted as well as nothing.
    auto wrong = xxtea::decrypt(c, "!&*@Tuxbem");
    EXPECT_TRUE(!wrong || *wrong != plain) << n;
  }
  EXPECT_FALSE(xxtea::decrypt("", "k"));
  // Five bytes are not a whole number of words.
  EXPECT_FALSE(xxtea::decrypt("abcde", "k"));
}

class StateFileStoreTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::vector<int> errors;

  // Each call gives a new store on the same file, so a value loaded through it must come from
  // disk. The listener captures this fixture and must not be used after it is gone.
  StateFileStore make(std::string key = "signing-key-1") {
    StateFileStore store(dir.path());
    store.init(
        "state",
        [this](const StateFileStore::Event& e) -> std::optional<Value> {
          if (e.errorCode) {
            errors.push_back(*e.errorCode);
            return std::nullopt;
          }
          if (e.name == StateFileStore::kSave) return Value::record({{"data", e.values.dump()}});
          return Value::parseJson(e.values["data"].asString());
        },
        std::move(key));
    return store;
  }
  std::string file() const { return FileUtils::readFile(dir / "state").value_or(""); }
  void put(std::string bytes) { ASSERT_TRUE(FileUtils::writeFileAtomic(dir / "state", bytes)); }
};

TEST_F(StateFileStoreTest, RoundTripsPrivatelyWithItsHeader) {
  StateFileStore store = make();
  EXPECT_FALSE(store.exists());
  // A missing file is no error: the listener is not called, which the check of errors at the end
  // confirms.
  EXPECT_FALSE(store.load());
  Value v = Value::record({{"acc", Value::list({"x"})}});
  ASSERT_TRUE(store.save(v));
  EXPECT_EQ(file().substr(0, 5), std::string("HSTF\x01"));
  EXPECT_EQ(make().load(), v);
  struct stat st{};
  ASSERT_EQ(::stat((dir / "state").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(StateFileStoreTest, DamagedFilesAreMovedAsideAndLoadNothing) {
  ASSERT_TRUE(make().save(Value::record({{"acc", Value::list({"abc"})}})));
  const std::string good = file();
  struct Case {
    const char* what;
    std::string bytes;
    std::string key;
    int code;
  };
  std::string flipped = good;
  // The second last byte lies in the data; byte 10, changed below, lies in the signature, which
  // fills bytes 5 to 36.
  flipped[good.size() - 2] ^= 0x01;
  std::string flippedMac = good;
  flippedMac[10] ^= 0x40;
  std::string version = good;
  // The signature covers the version too, but the header check runs first, so the expected code is
  // kBadHeader.
  version[4] = 2;
  std::vector<Case> cases = {
      {"flipped content byte", flipped, "signing-key-1", StateFileStore::kBadSignature},
      {"flipped signature byte", flippedMac, "signing-key-1", StateFileStore::kBadSignature},
      {"truncated content", good.substr(0, good.size() - 1), "signing-key-1", StateFileStore::kBadSignature},
      {"truncated header", good.substr(0, 20), "signing-key-1", StateFileStore::kBadHeader},
      {"empty", "", "signing-key-1", StateFileStore::kBadHeader},
      {"other version", version, "signing-key-1", StateFileStore::kBadHeader},
      {"wrong key", good, "signing-key-2", StateFileStore::kBadSignature},
  };
  for (const Case& c : cases) {
    // The case before has moved "state" away and left its code, so each one starts with a new file
    // and an empty list. The rename replaces the "state.corrupt" of the previous case.
    errors.clear();
    put(c.bytes);
    log::Capture capture;
    EXPECT_FALSE(make(c.key).load()) << c.what;
    EXPECT_FALSE(FileUtils::isFile(dir / "state")) << c.what;
    EXPECT_EQ(FileUtils::readFile(dir / "state.corrupt"), c.bytes) << c.what;
    EXPECT_EQ(errors, std::vector<int>{c.code}) << c.what;
    EXPECT_TRUE(capture.contains("state.corrupt")) << c.what;
  }
}

// The content is signed correctly but is not JSON, so header and signature pass and only the
// listener's kLoad answer can make the load fail.
TEST_F(StateFileStoreTest, SignedButUnreadableContentIsMovedAsideToo) {
  StateFileStore store(dir.path());
  store.init("state", [](const StateFileStore::Event& e) -> std::optional<Value> {
    if (e.name == StateFileStore::kSave) return Value::record({{"data", "not json"}});
    if (e.name == StateFileStore::kLoad) return Value::parseJson(e.values["data"].asString());
    return std::nullopt;
  }, "k");
  ASSERT_TRUE(store.save(Value::record()));
  EXPECT_FALSE(store.load());
  EXPECT_TRUE(FileUtils::isFile(dir / "state.corrupt"));
}

}  // namespace
}  // namespace engine
