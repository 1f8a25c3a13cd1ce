/*
 * Checks the parsing of update descriptions and manifests, the walk along a chain of packages and
 * the names built inside the update folder. Small helpers build a valid description as a Value; a
 * test then changes one thing in it and expects a refusal or a certain reading. The parsers and
 * walkChain() hand back a result that tests false on refusal and carries its reason in error.
 * Chains are built as structs directly, so the walk is tested apart from the parser.
 */
#include "app/assetmgr/UpdateInfo.h"

#include <gtest/gtest.h>

#include "app/assetmgr/PackageChain.h"
#include "app/assetmgr/UpdateFolder.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using engine::Value;

// The defaults belong together: zipPath "src/app/" and packageName "hall" give the folder
// src/app/hall/, which holds the flist of onePackage(). The id is not in the record; it is the key
// the caller files the package under.
Value package(std::string flist, int version, int next, std::string zipPath = "src/app/", std::string name = "hall") {
  return Value::record({{"flistPath", std::move(flist)},
                        {"version", version},
                        {"nextPackageId", next},
                        {"zipPath", std::move(zipPath)},
                        {"packageName", std::move(name)},
                        {"zipSize", 500}});
}

Value urls() { return Value::record({{"mainUrl", "http://main/"}, {"reserveUrl", "http://backup/"}}); }

// The fields given here are valid and the optional pointInfo is left out, so whatever a test
// changes is the one fault in the description.
Value description(Value packages) {
  return Value::record({{"forceUpdate", 1},
                        {"apkVersion", 3},
                        {"apkSize", 1048576},
                        {"downloadapkUrl", urls()},
                        {"updateUrl", urls()},
                        {"downloadUrl", urls()},
                        {"package", std::move(packages)}});
}

Value onePackage() { return Value::record({{"1", package("src/app/hall/flist.json", 281, 0)}}); }

TEST(UpdateInfoTest, ReadsEveryFieldAndAnOptionalPointInfo) {
  Value v = description(Value::record({{"1", package("src/app/hall/flist.json", 281, 2)},
                                       {"2", package("res/flist.json", 100258, 0, "", "res")}}));
  auto info = parseUpdateInfo(v);
  ASSERT_TRUE(info) << info.error;
  EXPECT_TRUE(info->forced());
  EXPECT_EQ(info->apkSize, 1048576);
  EXPECT_EQ(info->updateUrl.reserveUrl, "http://backup/");
  ASSERT_NE(info->package(1), nullptr);
  EXPECT_EQ(info->package(1)->nextPackageId, 2);
  // Joined from zipPath, packageName and ".zip". Package 2 has an empty zipPath, and its folder is
  // then its name alone, "res/".
  EXPECT_EQ(info->package(1)->zipFile(), "src/app/hall.zip");
  EXPECT_EQ(info->package(2)->folder(), "res/");
  EXPECT_FALSE(info->pointInfo);

  // channelv and setv are texts that hold JSON, not nested records. uidv is left out to show that
  // it may be absent.
  v["pointInfo"] = Value::record({{"totalv", 4}, {"channelv", R"({"1020001001": 3})"}, {"setv", "{}"}});
  auto withPoint = parseUpdateInfo(v);
  ASSERT_TRUE(withPoint) << withPoint.error;
  EXPECT_EQ(withPoint->pointInfo->totalv, 4);
  EXPECT_FALSE(withPoint->pointInfo->uidv);
}

TEST(UpdateInfoTest, ADescriptionWithABadFieldDoesNotLoad) {
  struct Case {
    const char* what;
    std::function<void(Value&)> spoil;
  };
  // Of the numeric cases, 0x1p63 is 9223372036854775808, one more than the largest 64-bit integer.
  // INT64_MAX rounds to that same value when turned into a double, so a bound written as value <=
  // INT64_MAX in doubles would let it through.
  const std::vector<Case> cases = {
      {"forceUpdate missing", [](Value& v) { v.asRecord().erase("forceUpdate"); }},
      {"apkVersion a text", [](Value& v) { v["apkVersion"] = "3"; }},
      {"updateUrl without reserveUrl", [](Value& v) { v["updateUrl"].asRecord().erase("reserveUrl"); }},
      {"downloadUrl a text", [](Value& v) { v["downloadUrl"] = "http://x/"; }},
      {"package a list", [](Value& v) { v["package"] = Value::list(); }},
      {"package key not a number", [](Value& v) { v["package"]["one"] = package("src/a/flist.json", 1, 0); }},
      {"package key negative", [](Value& v) { v["package"]["-1"] = package("src/a/flist.json", 1, 0); }},
      {"version a text", [](Value& v) { v["package"]["1"]["version"] = "281"; }},
      {"nextPackageId missing", [](Value& v) { v["package"]["1"].asRecord().erase("nextPackageId"); }},
      {"zipSize a text", [](Value& v) { v["package"]["1"]["zipSize"] = "big"; }},
      {"version with a fraction", [](Value& v) { v["package"]["1"]["version"] = 281.5; }},
      {"version past the 64-bit range", [](Value& v) { v["package"]["1"]["version"] = 1e30; }},
      {"version just past the 64-bit range", [](Value& v) { v["package"]["1"]["version"] = 0x1p63; }},
      {"apkVersion far below the 64-bit range", [](Value& v) { v["apkVersion"] = -1e300; }},
      {"flistPath leaving", [](Value& v) { v["package"]["1"]["flistPath"] = "../flist.json"; }},
      {"flistPath absolute", [](Value& v) { v["package"]["1"]["flistPath"] = "/etc/flist.json"; }},
      {"flistPath outside res and src", [](Value& v) { v["package"]["1"]["flistPath"] = "lib/flist.json"; }},
      {"zipPath without slash", [](Value& v) { v["package"]["1"]["zipPath"] = "src/app"; }},
      {"zipPath leaving", [](Value& v) { v["package"]["1"]["zipPath"] = "src/../../"; }},
      {"packageName two segments", [](Value& v) { v["package"]["1"]["packageName"] = "a/b"; }},
      {"packageName dot-dot", [](Value& v) { v["package"]["1"]["packageName"] = ".."; }},
      {"empty zipPath with another name", [](Value& v) { v["package"]["1"]["zipPath"] = ""; }},
      {"pointInfo without setv", [](Value& v) {
         v["pointInfo"] = Value::record({{"totalv", 1}, {"channelv", "{}"}});
       }},
      {"uidv a number", [](Value& v) {
         // uidv may be absent, but once present it has to be of the right type; the number 2 is
         // refused.
         v["pointInfo"] = Value::record({{"totalv", 1}, {"channelv", "{}"}, {"setv", "{}"}, {"uidv", 2}});
       }},
  };
  for (const auto& c : cases) {
    Value v = description(onePackage());
    c.spoil(v);
    auto info = parseUpdateInfo(v);
    EXPECT_FALSE(info) << c.what;
    EXPECT_FALSE(info.error.empty()) << c.what;
  }
  // Text that is not JSON is refused as well. The manifest version below is 10 to the power 20,
  // past the 64-bit limit of about 9.2 times 10 to the power 18, and must not wrap or be cut to
  // fit.
  EXPECT_FALSE(parseUpdateInfoText("return {forceUpdate = 1}"));
  // As JSON text the server writes it.
  EXPECT_FALSE(parseManifestText(R"({"version": 100000000000000000000, "fileInfoList": []})"));
}

TEST(UpdateInfoTest, IntegersAsWholeDoublesLoadUpToTheirRange) {
  Value v = description(onePackage());
  v["package"]["1"]["version"] = 281.0;
  // A power of two is exact as a double, so the lower bound is inclusive, while plus 2 to the 63rd
  // is refused in the test above.
  v["apkVersion"] = -0x1p63;  // the least 64-bit integer
  auto info = parseUpdateInfo(v);
  ASSERT_TRUE(info) << info.error;
  EXPECT_EQ(info->package(1)->version, 281);
  EXPECT_EQ(info->apkVersion, INT64_MIN);
}

TEST(UpdateInfoTest, ADescriptionWithoutApkSizeLoads) {
  Value v = description(onePackage());
  v.asRecord().erase("apkSize");
  auto info = parseUpdateInfo(v);
  ASSERT_TRUE(info) << info.error;
  EXPECT_EQ(info->apkSize, 0);
  // Absent reads as 0, but a value of the wrong type is still refused.
  v["apkSize"] = "big";
  EXPECT_FALSE(parseUpdateInfo(v));
}

TEST(UpdateInfoTest, AManifestRowMustNameAConfinedFileWithAnMd5) {
  const std::string md5 = "0123456789abcdef0123456789abcdef";
  // The raw strings are closed around md5 to splice it in. The second row has no size, which must
  // load as an empty optional and not as 0: a commit then compares the MD5 alone.
  auto ok = parseManifestText(R"({"version": 226, "fileInfoList": [{"name": "res/audio/click_audio.mp3", "md5": ")" +
                              md5 + R"(", "size": 12}, {"name": "src/a.json", "md5": ")" + md5 + R"("}]})");
  ASSERT_TRUE(ok) << ok.error;
  EXPECT_EQ(ok->version, 226);
  EXPECT_EQ(ok->fileInfoList[0].size, 12);
  EXPECT_FALSE(ok->fileInfoList[1].size);

  // A name must lead to a file below res/ or src/, so the bare folders are refused along with the
  // ways out of them. The explicit length of 7 keeps the NUL byte in the string; without it the
  // constructor would stop there and yield "res/a".
  const std::vector<std::string> badNames = {"../x", "/x", "res/../../x", "res\\x", "res//x", "x/y",
                                             "res/", "res", "res/./x", std::string("res/a\0b", 7), "src/x/"};
  for (const auto& name : badNames) {
    Value row = Value::record({{"name", name}, {"md5", md5}});
    auto m = parseManifest(Value::record({{"version", 1}, {"fileInfoList", Value::list({row})}}));
    EXPECT_FALSE(m) << name;
  }
  // An MD5 has to be 32 lower-case hex digits, and size, when given, a number that is not
  // negative. The last row is a bare text where a record belongs.
  const std::vector<std::string> badRows = {
      R"({"name": "res/x", "md5": "0123456789ABCDEF0123456789ABCDEF"})",  // upper case
      R"({"name": "res/x", "md5": "0123"})",
      R"({"name": "res/x"})",
      R"({"md5": ")" + md5 + R"("})",
      R"({"name": "res/x", "md5": ")" + md5 + R"(", "size": -1})",
      R"({"name": "res/x", "md5": ")" + md5 + R"(", "size": "1"})",
      R"("res/x")",
  };
  for (const auto& row : badRows)
    EXPECT_FALSE(parseManifestText(R"({"version": 1, "fileInfoList": [)" + row + "]}")) << row;
  // A name listed twice, with the same or another MD5.
  for (const std::string& second : {md5, std::string("fedcba9876543210fedcba9876543210")}) {
    // A row for res/y stands between the two, so a check that compares neighbours would miss the
    // repeat.
    const std::string twice = R"({"version": 1, "fileInfoList": [{"name": "res/x", "md5": ")" + md5 +
                              R"("}, {"name": "res/y", "md5": ")" + md5 + R"("}, {"name": "res/x", "md5": ")" + second +
                              R"("}]})";
    auto m = parseManifestText(twice);
    EXPECT_FALSE(m) << twice;
    EXPECT_NE(m.error.find("res/x"), std::string::npos) << m.error;
  }
  EXPECT_FALSE(parseManifestText(R"({"fileInfoList": []})"));
  EXPECT_FALSE(parseManifestText(R"({"version": "1", "fileInfoList": []})"));
  // An empty record does not pass for an empty list.
  EXPECT_FALSE(parseManifestText(R"({"version": 1, "fileInfoList": {}})"));
}

TEST(UpdateInfoTest, AManifestReadsBackAsWritten) {
  // One row has a size and one has none, so the written text must be readable in both forms.
  Manifest m{7, {{"res/a.png", "0123456789abcdef0123456789abcdef", 3}, {"src/b", "fedcba9876543210fedcba9876543210", {}}}};
  auto back = parseManifestText(toJson(m));
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(back->version, 7);
  ASSERT_EQ(back->fileInfoList.size(), 2u);
  EXPECT_EQ(back->fileInfoList[0].size, 3);
  EXPECT_EQ(back->fileInfoList[1].name, "src/b");
}

// --- the chain -------------------------------------------------------------

UpdateInfo chainOf(std::vector<std::pair<int, int>> links) {
  UpdateInfo info;
  // A pair is a package id and its next id; the other fields are fillers that stay the same in
  // these tests.
  for (auto [id, next] : links) info.packages[id] = PackageRec{id, "src/p/flist.json", 1, next, "src/", "p", 0};
  return info;
}

// A stored description or manifest past its bound is refused before it is
// read; padding keeps the JSON valid, so only the size can refuse it.
TEST(UpdateInfoTest, AStoredFilePastItsBoundDoesNotLoad) {
  engine::testing::TempDir dir;
  const std::string padded = description(onePackage()).dump();
  // size must not be below json.size(): the subtraction is unsigned and would wrap to a huge
  // count.
  auto pad = [](std::string json, std::int64_t size) {
    json.append(static_cast<std::size_t>(size) - json.size(), ' ');
    return json;
  };
  const std::string manifest = R"({"version": 1, "files": []})";
  // The bound is inclusive: a description of exactly kMaxDescriptionBytes loads and one byte more
  // is refused. Looking for "larger than" in the error makes sure that the size was the cause.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "at", pad(padded, kMaxDescriptionBytes)));
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "past", pad(padded, kMaxDescriptionBytes + 1)));
  EXPECT_TRUE(loadUpdateInfoFile(dir / "at")) << loadUpdateInfoFile(dir / "at").error;
  auto past = loadUpdateInfoFile(dir / "past");
  EXPECT_FALSE(past);
  EXPECT_NE(past.error.find("larger than"), std::string::npos) << past.error;
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "flist", pad(manifest, kMaxManifestBytes + 1)));
  auto big = loadManifestFile(dir / "flist");
  EXPECT_FALSE(big);
  EXPECT_NE(big.error.find("larger than"), std::string::npos) << big.error;
}

TEST(PackageChainTest, Walks) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> links;
    // Where the walk goes on after a chain that ends in 0: an id to continue from, 0 for no
    // portal, or nullopt to leave the step out.
    std::optional<std::int64_t> portal;
    std::vector<int> visits;  // empty: does not load
  };
  // Two traces with portal 100000: links 1 to 2 to 0 end the first chain, so the walk goes on at
  // 100000 and then 99, whose 0 ends it. When 1 leads to 99 instead, the 0 of 99 is final and
  // 100000 is not visited. If 100000 itself ends in 0 without passing 99, it would lead back into
  // itself, and the walk is refused.
  const std::vector<Case> cases = {
      {"1 -> 2 -> 0, no portal", {{1, 2}, {2, 0}}, 0, {1, 2}},
      {"product 107 runs on into 100000, ending at 99", {{1, 2}, {2, 0}, {100000, 99}, {99, 0}}, 100000,
       {1, 2, 100000, 99}},
      {"a chain ending at 99 ends there in a single-game build", {{1, 99}, {99, 0}, {100000, 0}}, 100000, {1, 99}},
      {"without the portal step", {{1, 2}, {2, 0}, {100000, 99}, {99, 0}}, std::nullopt, {1, 2}},
      {"a game chain without the portal step", {{100000, 99}, {99, 0}}, std::nullopt, {100000, 99}},
      {"a portal chain not ending at 99 comes back", {{1, 0}, {100000, 0}}, 100000, {}},
      {"a cycle", {{1, 2}, {2, 3}, {3, 2}}, 0, {}},
      {"an unknown id", {{1, 5}}, 0, {}},
      {"an unknown portal", {{1, 0}}, 200000, {}},
  };
  for (const auto& c : cases) {
    auto walk = walkChain(chainOf(c.links), c.links.front().first, c.portal);
    if (c.visits.empty()) {
      EXPECT_FALSE(walk) << c.what;
      EXPECT_FALSE(walk.error.empty()) << c.what;
    } else {
      ASSERT_TRUE(walk) << c.what << ": " << walk.error;
      EXPECT_EQ(*walk.value, c.visits) << c.what;
    }
  }
}

TEST(PackageChainTest, AWalkMustEnd) {
  std::vector<std::pair<int, int>> links;
  // Ids 1 to 65 form a straight line with no repeat, so its length alone refuses it. Dropping id 1
  // and starting at 2 leaves 64 visits, the most that is allowed.
  for (int i = 1; i <= 65; ++i) links.push_back({i, i == 65 ? 0 : i + 1});
  EXPECT_FALSE(walkChain(chainOf(links), 1, 0));
  links.erase(links.begin());  // 64 packages: fine
  EXPECT_TRUE(walkChain(chainOf(links), 2, 0));
}

// --- the folder's names ----------------------------------------------------

TEST(UpdateFolderTest, PendingAndCommittedNames) {
  // Names from packaged() lie under /pkg, those of the update folder under /w/upd/. A pending name
  // is the committed name with ".upd" added, so both can exist side by side.
  UpdateFolder f("/pkg", "/w");
  PackageRec hallPkg{1, "src/app/hall/flist.json", 1, 0, "src/app/", "hall", 0};
  struct Case {
    std::string got, want;
  };
  const std::vector<Case> cases = {
      {f.root(), "/w/upd/"},
      {f.description(), "/w/upd/UpdateInfo.json"},
      {f.pendingDescription(), "/w/upd/UpdateInfo.json.upd"},
      {f.pending("res/audio/click_audio.mp3"), "/w/upd/res/audio/click_audio.mp3.upd"},
      {f.committed("res/audio/click_audio.mp3"), "/w/upd/res/audio/click_audio.mp3"},
      {f.packaged("res/audio/click_audio.mp3"), "/pkg/res/audio/click_audio.mp3"},
      {f.pending(hallPkg.flistPath), "/w/upd/src/app/hall/flist.json.upd"},
      {f.zipFile(hallPkg), "/w/upd/src/app/hall.zip"},
      {f.packageFolder(hallPkg), "/w/upd/src/app/hall/"},
      {f.stage("r1"), "/w/upd/.stage/r1/"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // The order counts: searched from the front, the update folder's res/ and src/ are tried ahead
  // of the plain ones, so an updated file is found first.
  EXPECT_EQ(f.searchPaths(), (std::vector<std::string>{"/w/upd/res/", "/w/upd/src/", "res/", "src/"}));
}

}  // namespace
}  // namespace hall
