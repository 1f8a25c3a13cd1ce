// The catalogue's descriptor modules read as plain data: every row well
// formed, every structure type defined, tags as the servers write them, and
// every credential field marked secret.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/hall/config/code/testsupport/ClientMessageNames.h"
#include "engine/platform/DataFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using engine::Value;

// The registered modules in load order; hall/GameData exists but is not loaded.
const std::vector<std::string> kModules = {
    "hall/TransferData", "hall/RegisterData", "hall/LoginData", "hall/BagData",     "hall/MailData",
    "hall/UserInfoData", "hall/MatchData",    "hall/BankData",  "hall/MallData",    "hall/NoticeData",
    "hall/CommonData",   "hall/ShareData",    "hall/PayData",   "hall/TaskData",    "hall/HistoryData",
    "hall/RankData",     "hall/Public",       "global/GameData", "global/ShareData", "global/Public"};

// The type names a row may carry besides a structure's. EveryRowIsWellFormed looks any other name
// up among the descriptors, so a new scalar type has to be added here first.
const std::set<std::string> kScalarTypes = {"INT", "UINT", "SHORT", "USHORT", "BYTE", "UBYTE", "STRING"};

// Every loaded descriptor by name, with the module it came from. Loading problems are collected in
// faults instead of being asserted on the spot, so one bad module does not hide the state of the
// others.
struct Catalogue {
  struct Entry {
    std::string module;
    Value rows;
  };
  std::map<std::string, Entry> descriptors;
  std::vector<std::string> faults;
};

class CatalogueFiles : public ::testing::Test {
 protected:
  // Loads the modules once for the whole suite, and the tests only read the result. A test added
  // here must not change the catalogue, or the tests after it would see the change.
  static void SetUpTestSuite() {
    engine::testing::TempDir writable;
    engine::FileUtils files(HALL_PACKAGE_DIR, writable.path());
    files.setSearchPaths({"res/"});
    catalogue_ = new Catalogue;
    for (const auto& module : kModules) {
      // A module that cannot be read, or whose top level is not a record, is noted and skipped.
      // Its descriptors are then absent, so other tests may fail along with the one that reports
      // the fault.
      auto data = engine::loadDataFile(files, "app/hall/config/code/" + module);
      if (!data || !data->isRecord()) {
        catalogue_->faults.push_back(module + ": missing or not an object");
        continue;
      }
      for (const auto& field : data->asRecord()) {
        // emplace() keeps the first definition and returns false in second for a repeated name. A
        // repeat therefore becomes a fault and does not silently replace the earlier rows.
        if (!catalogue_->descriptors.emplace(field.key, Catalogue::Entry{module, field.value}).second)
          catalogue_->faults.push_back(field.key + " defined twice, again in " + module);
      }
    }
    // A file that cannot be read becomes a null value, so the pointer is always set and the test
    // that uses it reports the problem through isRecord().
    hallGameData_ = new Value(engine::loadDataFile(files, "app/hall/config/code/hall/GameData").value_or(Value()));
  }
  static void TearDownTestSuite() {
    delete catalogue_;
    delete hallGameData_;
  }

  // An unknown name gives a shared null value, not an exception, so callers check isList() before
  // they read rows. The null is static because the function returns a reference.
  static const Value& rows(const std::string& name) {
    auto it = catalogue_->descriptors.find(name);
    static const Value none;
    return it == catalogue_->descriptors.end() ? none : it->second.rows;
  }
  // The first column of each row, in file order. An unknown name gives an empty list, which then
  // fails the comparison with a readable difference.
  static std::vector<std::int64_t> tags(const std::string& name) {
    std::vector<std::int64_t> out;
    if (rows(name).isList())
      for (const auto& row : rows(name).asList()) out.push_back(row.at(0).asInt());
    return out;
  }
  // The row of one field, found by its third column. The pointer leads into the catalogue and is
  // null when either the descriptor or the field does not exist, so check it before dereferencing.
  static const Value* row(const std::string& name, const std::string& field) {
    if (!rows(name).isList()) return nullptr;
    for (const auto& r : rows(name).asList())
      if (r.at(2).asString() == field) return &r;
    return nullptr;
  }
  // The seventh column is optional. The size is tested first so that at(6) is reached only when
  // the column is there.
  static bool isSecret(const Value& r) { return r.size() == 7 && r.at(6).getBool("secret"); }

  static Catalogue* catalogue_;
  static Value* hallGameData_;
};

Catalogue* CatalogueFiles::catalogue_ = nullptr;
Value* CatalogueFiles::hallGameData_ = nullptr;

// Besides the faults, this checks where names live: CS_ messages stay out of the files named
// Public, and everything else must start with Pst and stand in one of them.
TEST_F(CatalogueFiles, EveryModuleLoadsAndNoNameRepeats) {
  EXPECT_TRUE(catalogue_->faults.empty()) << ::testing::PrintToString(catalogue_->faults);
  std::size_t messages = 0, structures = 0;
  for (const auto& [name, entry] : catalogue_->descriptors) {
    const bool inStructureFile = entry.module.ends_with("/Public");
    if (name.starts_with("CS_")) {
      ++messages;
      EXPECT_FALSE(inStructureFile) << name;
    } else {
      ++structures;
      EXPECT_TRUE(name.starts_with("Pst") && inStructureFile) << name << " in " << entry.module;
    }
  }
  // The totals are pinned, so a descriptor that is lost or added shows up even when all the others
  // are in order. Change the numbers together with the modules.
  EXPECT_EQ(messages, 198u);
  EXPECT_EQ(structures, 68u);
}

// A row holds a tag, the number 1, a field name, a type name, a count and a text, then optionally
// a record that marks the field secret.
TEST_F(CatalogueFiles, EveryRowIsWellFormed) {
  for (const auto& [name, entry] : catalogue_->descriptors) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(entry.rows.isList());
    // Both sets start empty for each descriptor: tags and field names must be unique within one
    // descriptor but may recur in others.
    std::set<std::int64_t> seenTags;
    std::set<std::string> seenFields;
    for (const auto& r : entry.rows.asList()) {
      // The shape is asserted because the checks below read the columns by position and type. The
      // first misshapen row ends the test, while a wrong value further down is reported and the
      // loop goes on.
      ASSERT_TRUE(r.isList() && (r.size() == 6 || r.size() == 7)) << r.dump();
      ASSERT_TRUE(r.at(0).isInt() && r.at(1).isInt() && r.at(2).isString() && r.at(3).isString() &&
                  r.at(4).isInt() && r.at(5).isString())
          << r.dump();
      const auto tag = r.at(0).asInt();
      EXPECT_TRUE(tag >= 1 && tag < 20001) << r.dump();  // 20001 is the hidden row's
      EXPECT_EQ(r.at(1).asInt(), 1) << r.dump();
      EXPECT_TRUE(r.at(2).asString().starts_with("m_")) << r.dump();
      EXPECT_TRUE(r.at(4).asInt() >= 1 && r.at(4).asInt() <= 65535) << r.dump();  // the count is a u16
      // The seventh column is only for marking a secret. A row with {"secret": false} fails here;
      // a field that is not secret leaves the column out.
      if (r.size() == 7) {
        EXPECT_TRUE(r.at(6).isRecord() && r.at(6).getBool("secret")) << r.dump();
      }
      EXPECT_TRUE(seenTags.insert(tag).second) << "tag repeats: " << r.dump();
      EXPECT_TRUE(seenFields.insert(r.at(2).asString()).second) << "field repeats: " << r.dump();
      EXPECT_NE(r.at(2).asString(), "m_vectCustomParam") << "the registry adds the hidden row";

      const std::string& type = r.at(3).asString();
      // The lookup runs against the complete catalogue, so a structure may be defined in a module
      // that loads after the one using it.
      if (!kScalarTypes.contains(type)) {
        auto it = catalogue_->descriptors.find(type);
        EXPECT_TRUE(it != catalogue_->descriptors.end() && type.starts_with("Pst")) << "unknown type " << type;
      }
    }
  }
}

// This works in one direction only: a name the client uses must have a descriptor, but a
// descriptor no listed name uses is accepted.
TEST_F(CatalogueFiles, EveryNameTheClientUsesHasADescriptor) {
  for (auto name : testing::kClientMessageNames)
    EXPECT_TRUE(catalogue_->descriptors.contains(std::string(name))) << name;
}

// Gaps in the numbering are intended. CS_C2G_EnterGame_Req goes 1, 2, 4, and closing the gap to 1,
// 2, 3 would fail here. The comparison covers the order of the rows as well.
TEST_F(CatalogueFiles, IrregularTagsAreKept) {
  using Tags = std::vector<std::int64_t>;
  EXPECT_EQ(tags("CS_C2G_EnterGame_Req"), (Tags{1, 2, 4}));
  EXPECT_EQ(tags("CS_X2C_GameData_Nty"), (Tags{1, 2, 3, 5, 6, 7}));
  EXPECT_EQ(tags("CS_H2C_GetYTDRank_Ack"), (Tags{1, 2, 3, 6}));
  EXPECT_EQ(tags("PstDBPlayerAttr"),
            (Tags{1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32}));
  EXPECT_EQ(tags("PstDBAccountInfo"),
            (Tags{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 16, 17, 18, 19, 22, 23, 24, 27, 28, 29, 30, 31, 32, 33}));
  // Spellings the servers use.
  EXPECT_NE(row("PstDBAccountInfo", "m_strChannnelKey"), nullptr);
  EXPECT_NE(row("CS_C2L_NoLoginPingReq", "m_nClinetStamp"), nullptr);
  EXPECT_TRUE(catalogue_->descriptors.contains("CS_C2H_ChangeAvatarFame_Req"));
}

// at() throws for a name that is missing, which also fails the test, so no separate existence
// check is needed.
TEST_F(CatalogueFiles, SharedStructuresLiveInTheSharedFile) {
  // The mail and rank structures of hall messages take the shared ids.
  for (const char* name : {"PstRewardItem", "PstTemplateMailInfo", "PstMailDetail", "PstRankItem", "PstRedENVItem"})
    EXPECT_EQ(catalogue_->descriptors.at(name).module, "global/Public") << name;
  EXPECT_EQ(catalogue_->descriptors.at("PstRankType").module, "hall/Public");
}

// The comparison goes row by row, so the order must agree too. It covers tag, field name, type and
// count (columns 0, 2, 3 and 4); the second column, the text and the secret mark may differ.
TEST_F(CatalogueFiles, UnloadedHallGameFileMatchesTheSharedOne) {
  ASSERT_TRUE(hallGameData_->isRecord());
  ASSERT_EQ(hallGameData_->size(), 4u);
  for (const auto& field : hallGameData_->asRecord()) {
    SCOPED_TRACE(field.key);
    const Value& shared = rows(field.key);
    ASSERT_TRUE(shared.isList());
    // Equal lengths are asserted first because the loop uses one index for both lists.
    ASSERT_EQ(field.value.size(), shared.size());
    for (std::size_t i = 0; i < shared.size(); ++i)
      for (std::size_t col : {0u, 2u, 3u, 4u}) EXPECT_EQ(field.value.at(i).at(col), shared.at(i).at(col));
  }
}

// Fields that carry a credential, wherever they occur.
const std::set<std::string> kCredentialFields = {
    "m_strKEY",        "m_strKey",        "m_strOldPassword",    "m_strNewPassword",  "m_passwd",
    "m_newPwd",        "m_verify",        "m_strBankPassword",   "m_strVerifyCode",   "m_strVerifyStr",
    "m_strCltSessionKey", "m_strSessionKey", "m_nLoginKey",      "m_key",             "m_strToken",
    "m_strRequestId",  "m_strRequestKey", "m_strRequestToken", "m_strExtend",
    // The identity card and the name it is bound to.
    "m_strIDCard",
    // SRP-6 public values: not secret in theory, but kept out of logs with the proofs.
    "m_strSRPA",       "m_strSRPB"};

// Personal data of the wallet, masked where the wallet sends or lists it.
const std::set<std::pair<std::string, std::string>> kPersonalFields = {
    {"CS_C2H_AliPayBind_Req", "m_strAliPayId"}, {"CS_C2H_AliPayBind_Req", "m_strRealName"},
    {"CS_C2H_BankBind_Req", "m_strBankId"},     {"CS_C2H_BankBind_Req", "m_strRealName"},
    {"PstExchangeCoinOutHist", "m_order"},      {"CS_C2H_BindIDCard_Req", "m_strRealName"}};

// Works on a lowercased copy, so m_strKEY matches "key". It matches parts of words and is meant to
// be broad: m_nDayToken is caught too, and the test lists such names as exceptions.
bool looksLikeCredential(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* word : {"pass", "pwd", "key", "token", "verify", "secret", "sms"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

// Checks both directions: known credentials must be marked, and marked fields must be known. A new
// field whose name reads like a credential fails until it is put in kCredentialFields or, if
// harmless, in notCredentials.
TEST_F(CatalogueFiles, CredentialFieldsAreMarkedSecret) {
  // Names that read like credentials but are not: counters, ids and results.
  const std::set<std::string> notCredentials = {
      "m_strChannnelKey", "m_nDayToken",   "m_nCalcToken",        "m_vTokenHistory", "m_nVerifyReason",
      "m_nVerifyType",    "m_verifyInfo",  "m_nHasNextVerify",    "m_nIsModifiedBankPwd", "m_smsCoolTimeList",
      "m_nTokenRoundInning", "m_nTokenRound", "m_nAuthPwdFailTimes", "m_strExcepVerifyInfo", "m_syncKeyID"};
  // Collects bare field names without their message, so the last check below cannot tell in which
  // message a field was marked.
  std::set<std::string> marked;
  for (const auto& [name, entry] : catalogue_->descriptors) {
    for (const auto& r : entry.rows.asList()) {
      const std::string& field = r.at(2).asString();
      if (isSecret(r)) marked.insert(field);
      if (kCredentialFields.contains(field)) {
        EXPECT_TRUE(isSecret(r)) << name << "." << field;
      }
      if (looksLikeCredential(field) && !kCredentialFields.contains(field)) {
        EXPECT_TRUE(notCredentials.contains(field)) << name << "." << field << " reads like a credential";
      }
    }
  }
  // The service relay's answer carries the application token.
  const Value* relay = row("CS_H2C_TransMsg_Ack", "m_strMsg");
  ASSERT_NE(relay, nullptr);
  EXPECT_TRUE(isSecret(*relay));
  // Here the message counts: m_strRealName has to be marked in each message listed with it, not
  // just somewhere in the catalogue.
  for (const auto& [message, field] : kPersonalFields) {
    const Value* personal = row(message, field);
    ASSERT_NE(personal, nullptr) << message << "." << field;
    EXPECT_TRUE(isSecret(*personal)) << message << "." << field;
  }
  // Nothing but credentials and that personal data is masked: debugging
  // needs the rest.
  auto personal = [](const std::string& field) {
    for (const auto& p : kPersonalFields)
      if (p.second == field) return true;
    return false;
  };
  // Needs the complete set, hence its place after the loop. A mark on any other field fails, so
  // masking something new means adding it to one of the sets above.
  for (const auto& field : marked)
    EXPECT_TRUE(kCredentialFields.contains(field) || field == "m_strMsg" || personal(field)) << field;
}

}  // namespace
}  // namespace hall
