/*
 * Checks the protocol registry against three sets of files: the packaged catalogue under
 * HALL_PACKAGE_DIR, the same catalogue with an update folder searched ahead of it, and the fixture
 * modules of ProtocolTestFiles. The first two run loadStartup and then query names, ids and
 * descriptors. Most fixture tests take a registry from loaded() and look at one loading rule each.
 * Log messages are part of what is checked, so a Capture must be created before the load whose
 * messages it counts.
 */
#include "app/hall/base/network/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/hall/base/network/testsupport/ProtocolTestFiles.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

using testing::ProtocolTestFiles;

// The shipped id tables and registration files, as start-up reads them.
class ShippedProtocol : public ::testing::Test {
 protected:
  ShippedProtocol() : files_(HALL_PACKAGE_DIR, tmp_ / "w/"), protocol_(files_) {
    engine::log::setConsoleEnabled(false);
    // The registry holds only a reference to files_, so the search path set here still reaches it.
    // It must be set before loadStartup, which does the first reading.
    files_.setSearchPaths({"res/"});
    // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor does not
    // allow that. After a failed load the test body still runs.
    EXPECT_TRUE(protocol_.loadStartup());
  }
  // Members are initialised in this order: files_ takes a path under tmp_, and protocol_ keeps a
  // reference to files_. Reordering them would hand over objects that are not yet constructed.
  engine::testing::TempDir tmp_;
  engine::FileUtils files_;
  Protocol protocol_;
};

// The packaged catalogue under an update folder searched first, as the
// client starts with a committed update.
class UpdatedCatalogue : public ::testing::Test {
 protected:
  UpdatedCatalogue() : files_(HALL_PACKAGE_DIR, tmp_ / "w/") {
    // The update folder comes first, so a module written there hides the packaged one, and a
    // module missing there is found under res/.
    files_.setSearchPaths({tmp_ / "w/upd/res/", "res/"});
  }
  // Puts one module into the update folder. A failed ASSERT ends only this helper, not the test
  // that called it.
  void update(const std::string& module, const std::string& text) {
    const std::string path = tmp_ / ("w/upd/res/app/hall/config/code/" + module);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(path, text));
  }
  // Reads straight from the package directory, past the search order, so it gives the packaged
  // text even while an update hides that module.
  static std::string packaged(const std::string& module) {
    return *engine::FileUtils::readFile(std::string(HALL_PACKAGE_DIR) + "/res/app/hall/config/code/" + module);
  }
  engine::testing::TempDir tmp_;
  engine::FileUtils files_;
};

// Each case damages one module in a different way and expects the whole update to be dropped, not
// just that module. The checks after the load show that names, ids and descriptors all come from
// the packaged catalogue.
TEST_F(UpdatedCatalogue, ADamagedUpdateIsRefusedAndThePackagedCatalogueUsed) {
  struct Case {
    const char* module;
    const char* text;
  };
  const Case cases[] = {
      {"hall/LoginData.json", "{"},                                                        // malformed
      {"hall/LoginData.json", "[]"},                                                       // no table
      {"hall/LoginData.json", R"({"CS_C2L_LoginReq": [["bad"]]})"},                        // refused row
      {"hall/LoginData.json", R"({"CS_C2L_LoginReq": [[1, 1, "m_x", "PstNowhere", 1, ""]]})"},  // unknown type
      {"hall/Register.json", "[]"},
      {"global/Register.json", "{"},
      {"hall/Define.json", "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.text);
    update(c.module, c.text);
    engine::log::Capture log;
    // A new registry for each case, since one registry logs a given fault only once and would
    // carry descriptors over from the case before. The Capture above already exists, so it sees
    // both loads.
    Protocol p(files_);
    EXPECT_TRUE(p.loadStartup());
    EXPECT_EQ(log.count("does not load whole; loading the packaged one"), 1u);
    // Faults both loads meet are logged once.
    EXPECT_EQ(log.count("get nil when attempt to loa temp file by path: app/hall/config/code/hall/firewall"), 1u);
    const Descriptor* login = p.getProtocal("CS_C2L_LoginReq");
    ASSERT_NE(login, nullptr);
    // None of the LoginData texts above has a PstDeviceInfo row, so finding one shows that the
    // login descriptor is the packaged one.
    EXPECT_NE(std::find_if(login->rows.begin(), login->rows.end(),
                           [](const FieldRow& r) { return r.typeName == "PstDeviceInfo"; }),
              login->rows.end());
    EXPECT_EQ(p.getCmdId("CS_C2L_LoginReq"), 11051u);
    EXPECT_EQ(p.getCmdStr(11051), "CS_C2L_LoginReq");
    // Names without an id are accepted in the packaged catalogue. A fault of another kind, such as
    // the unknown type PstNowhere, would mean that something of the refused update had stayed.
    for (const auto& fault : p.validate()) EXPECT_TRUE(fault.ends_with(": no id")) << fault;
    // Covers the damaged module with its packaged text, so that the next case meets only its own
    // fault.
    update(c.module, packaged(c.module));
  }
}

TEST_F(UpdatedCatalogue, AWholeUpdateIsUsed) {
  std::string login = packaged("hall/LoginData.json");
  // 14 is the length of the old field name. The new one has 13 characters, and replace closes the
  // gap. Only the first occurrence changes, which leaves the module well formed.
  login.replace(login.find("m_nClinetStamp"), 14, "m_nClientTime");
  update("hall/LoginData.json", login);
  engine::log::Capture log;
  Protocol p(files_);
  EXPECT_TRUE(p.loadStartup());
  EXPECT_FALSE(log.contains("does not load whole"));
  ASSERT_NE(p.getProtocal("CS_C2L_NoLoginPingReq"), nullptr);
  // The last row is compared because the first one is the hidden row that messages get.
  EXPECT_EQ(p.getProtocal("CS_C2L_NoLoginPingReq")->rows.back().name, "m_nClientTime");
}

TEST_F(ShippedProtocol, ResolvesNamesToTheIdsOfTheTables) {
  struct Case {
    const char* name;
    std::uint32_t id;
  };
  const Case cases[] = {
      {"CS_C2L_LoginReq", 11051},          // base 11050 + 1
      {"CS_H2C_PingAck", 11062},           // base 11050 + 12
      {"CS_C2H_PingReq", 11061},
      {"CS_C2H_AcceptMail_Req", 14012},    // constant breaks the words elsewhere
      {"CS_Y2C_NewMailCome_Nty", 14006},
      {"CS_C2H_mall_buy_check_Req", 12044},
      {"CS_Recharge_Order_Req", 13925},
      {"CS_GetNoticeSMSReq", 15201},
      {"CS_H2C_SendCheckVersion_Nty", 15203},
      {"CS_C2H_HandleMsg_Req", 13016},
      {"CS_C2M_Enter_Req", 32205},
      {"CS_C2G_PingReq", 84505},
      {"CS_C2G_EnterGame_Req", 32050},
      {"PstDBBagItem", 10069},             // stated exception
      {"PstRedENVItem", 80088},            // stated exception
      {"PstDeviceInfo", 10054},
      {"PstShare4GoldItemInfo", 10106},
      {"PstMailDetail", 80082},            // shared id although the hall's mail uses it
      {"PstRewardItem", 80080},
  };
  for (const auto& c : cases) {
    // A missing id is an empty optional, which equals no number, so an unpaired name fails here
    // just as a wrong id does. Both directions are checked because they are answered from two
    // separate maps.
    EXPECT_EQ(protocol_.getCmdId(c.name), c.id) << c.name;
    EXPECT_EQ(protocol_.getCmdStr(c.id), c.name) << c.id;
  }
}

TEST_F(ShippedProtocol, LeavesUnpairedNamesAndGapsWithoutIds) {
  for (const char* name : {"PstSceneData", "CS_C2M_SEnterScene_Req", "CS_M2C_SExitScene_Ack", "SS_H2B_GetBulletin_Req"})
    EXPECT_FALSE(protocol_.getCmdId(name)) << name;
  // 11050 is the base that the login ids above are counted from: the first name sits at 11051, and
  // the base itself must stay unnamed.
  for (std::uint32_t id : {11059u, 11050u, 12000u, 80600u, 80650u, 80004u})
    EXPECT_FALSE(protocol_.getCmdStr(id)) << id;
}

TEST_F(ShippedProtocol, ReverseMapHoldsEveryPairedName) {
  const auto& names = protocol_.reverseProtocol();
  EXPECT_EQ(names.size(), 180u + 14u + 29u + 38u);  // hall and shared messages, then structures
  // The size is 261 ids. The loop also catches a name that was moved to a new id while its old id
  // still points to it, since getCmdId gives only one of the two.
  for (const auto& [id, name] : names) EXPECT_EQ(protocol_.getCmdId(name), id) << name;
}

TEST(ProtocolIds, GameProtocolIdsStartAtThreeHundred) {
  // GameServer is 3, so game 5 gives 3 * 100 + 5 = 305.
  EXPECT_EQ(Protocol::getGameProtocolId(5), 305);
  EXPECT_EQ(Protocol::LoginServer, "LOGIN_SERVER");
  EXPECT_EQ(Protocol::LobbyServer, "LOBBY_SERVER");
  EXPECT_EQ(Protocol::SceneServer, "SCENE_SERVER");
}

TEST(ProtocolNames, BookkeepingNamesAreNoProtocol) {
  EXPECT_FALSE(Protocol::isProtocol("_M"));
  EXPECT_FALSE(Protocol::isProtocol("_NAME"));
  EXPECT_FALSE(Protocol::isProtocol("_PACKAGE"));
  // This check is looser than the one for registering: the same SS_ name is expected to have no
  // descriptor in RegistersOnlyDescriptorNames.
  EXPECT_TRUE(Protocol::isProtocol("SS_H2B_GetBulletin_Req"));
  EXPECT_TRUE(Protocol::isProtocol("CS_C2H_PingReq"));
}

class FixtureProtocol : public ::testing::Test {
 protected:
  FixtureProtocol() { engine::log::setConsoleEnabled(false); }
  ProtocolTestFiles files_;
};

TEST_F(FixtureProtocol, ReportsEachAbsentListedModuleAndLoadsTheRest) {
  engine::log::Capture log;
  auto p = files_.loaded();
  // Counting the common beginning of the message gives the absent modules of the hall and global
  // lists together.
  EXPECT_EQ(log.count("[ERROR]: get nil when attempt to loa temp file by path: "), 12u);
  EXPECT_TRUE(log.contains("[ERROR]: get nil when attempt to loa temp file by path: app/hall/config/code/hall/dataServiceTemp"));
  EXPECT_TRUE(log.contains("by path: app/hall/config/code/global/rankTemp"));
  EXPECT_NE(p->getProtocal("CS_C2M_Enter_Req"), nullptr);  // a module listed after absent ones
  EXPECT_NE(p->getProtocal("PstAttrChange"), nullptr);
}

// A message has one row more than its module states: CS_C2M_Enter_Req has 1 hidden + 2 own = 3
// rows, and CS_C2H_PingReq has the hidden one alone. The structure PstAttrChange keeps just its
// own 2.
TEST_F(FixtureProtocol, PutsTheHiddenRowInFrontOfMessagesOnly) {
  auto p = files_.loaded();
  const Descriptor* enter = p->getProtocal("CS_C2M_Enter_Req");
  ASSERT_NE(enter, nullptr);
  ASSERT_EQ(enter->rows.size(), 3u);
  EXPECT_EQ(enter->rows[0].tag, 20001);
  EXPECT_EQ(enter->rows[0].name, "m_vectCustomParam");
  EXPECT_EQ(enter->rows[0].type, WireType::UInt);
  EXPECT_EQ(enter->rows[0].maxCount, 1024u);
  EXPECT_EQ(enter->rows[1].name, "m_gameAtomTypeId");
  EXPECT_EQ(enter->rows[2].type, WireType::String);

  const Descriptor* attr = p->getProtocal("PstAttrChange");
  ASSERT_NE(attr, nullptr);
  ASSERT_EQ(attr->rows.size(), 2u);
  EXPECT_EQ(attr->rows[0].name, "m_pid");
  EXPECT_EQ(attr->rows[1].type, WireType::Int);
  EXPECT_FALSE(attr->hasHiddenRow);

  ASSERT_NE(p->getProtocal("CS_C2H_PingReq"), nullptr);
  EXPECT_EQ(p->getProtocal("CS_C2H_PingReq")->rows.size(), 1u);  // hidden row alone
}

TEST_F(FixtureProtocol, RegistersOnlyDescriptorNames) {
  auto p = files_.loaded();
  EXPECT_EQ(p->getProtocal("SS_H2B_GetBulletin_Req"), nullptr);
  EXPECT_EQ(p->getProtocal("_M"), nullptr);
  EXPECT_EQ(p->getProtocal("_NAME"), nullptr);
  // The prefix is matched without regard to case, and it also decides the kind: cs_ makes a
  // message with the hidden row, pSt a structure without it. The lookup itself uses the name as
  // spelled in the module.
  ASSERT_NE(p->getProtocal("cs_c2h_lower_Req"), nullptr);
  EXPECT_TRUE(p->getProtocal("cs_c2h_lower_Req")->hasHiddenRow);
  ASSERT_NE(p->getProtocal("pStMixedCase"), nullptr);
  EXPECT_FALSE(p->getProtocal("pStMixedCase")->hasHiddenRow);
}

TEST_F(FixtureProtocol, KeepsTheDescriptorRegisteredFirst) {
  auto p = files_.loaded();
  // hall/CommonData loads before hall/ShareData.
  const Descriptor* d = p->getProtocal("CS_H2C_SendCheckVersion_Nty");
  ASSERT_NE(d, nullptr);
  // The hidden row plus one own row. Rows of the later module are neither added nor merged in.
  ASSERT_EQ(d->rows.size(), 2u);
  EXPECT_EQ(d->rows[1].name, "m_version");
  // hall/GameData is listed nowhere: the shared group's rows hold.
  ASSERT_NE(p->getProtocal("CS_C2G_EnterGame_Req"), nullptr);
  EXPECT_EQ(p->getProtocal("CS_C2G_EnterGame_Req")->rows[1].name, "m_gameAtomTypeId");
}

// One bad row costs the whole descriptor, so no message is left with only some of its rows. The
// log names the one refused.
TEST_F(FixtureProtocol, RefusesADescriptorWithAMalformedRow) {
  engine::log::Capture log;
  auto p = files_.loaded();
  EXPECT_EQ(p->getProtocal("CS_C2H_BadRow_Req"), nullptr);
  EXPECT_TRUE(log.contains("CS_C2H_BadRow_Req"));
}

TEST_F(FixtureProtocol, LaterNameMapEntriesWinAndAPlainLoadClearsThePath) {
  auto p = files_.loaded();
  engine::log::Capture log;
  // The platform argument is left at false, which is what empties the path. The load still returns
  // true although a listed module is absent: that is logged and does not fail the registration.
  EXPECT_TRUE(p->loadProtocolTemp("app/hall/config/code/custom/Override"));
  EXPECT_EQ(p->protocolPath(), "");
  EXPECT_TRUE(log.contains("by path: app/hall/config/code/custom/Missing"));
  // The name map replaces the earlier pairing while the descriptor of the same name stays, as the
  // last check of this test shows.
  EXPECT_EQ(p->getCmdId("CS_C2H_PingReq"), 11056u);
  EXPECT_EQ(p->getCmdStr(11056), "CS_C2H_PingReq");
  EXPECT_EQ(p->getCmdId("CS_Custom_Nty"), 99001u);
  EXPECT_NE(p->getProtocal("CS_Custom_Nty"), nullptr);  // listed with a leading slash
  EXPECT_FALSE(p->getCmdId("CS_Undefined_Nty"));
  EXPECT_EQ(p->getProtocal("CS_C2H_PingReq")->rows.size(), 1u);  // first descriptor stays
}

TEST_F(FixtureProtocol, GameFamiliesLiveApartAndLoadOnce) {
  auto p = files_.loaded();
  engine::log::Capture log;
  EXPECT_TRUE(p->loadGameProtocol("app/hall/config/code/custom/Game", 7));
  EXPECT_EQ(p->getProtocal("CS_C2G_Fish_Req"), nullptr);
  ASSERT_NE(p->getGameProtocal(7, "CS_C2G_Fish_Req"), nullptr);
  EXPECT_TRUE(p->getGameProtocal(7, "CS_C2G_Fish_Req")->hasHiddenRow);
  EXPECT_FALSE(p->getGameProtocal(7, "PstFish")->hasHiddenRow);
  EXPECT_EQ(p->getGameProtocal(7, "SS_G2X_Ignored"), nullptr);

  // The family number alone decides: a second load for 7 is refused even with a different module,
  // and nothing of that module is added.
  EXPECT_FALSE(p->loadGameProtocol("app/hall/config/code/hall/LoginData", 7));
  // The message has no space after the number, and the match is exact, so a change of spacing in
  // the log text breaks this test.
  EXPECT_TRUE(log.contains("[WARNING]:, reload the game protocol: 7with path: app/hall/config/code/hall/LoginData"));
  EXPECT_EQ(p->getGameProtocal(7, "CS_C2H_PingReq"), nullptr);
}

TEST_F(FixtureProtocol, ModuleExistenceIgnoresALeadingSlash) {
  // No load is run, as moduleExists asks the files and not the registered descriptors. Slashes, a
  // leading slash and dots all lead to the same module.
  Protocol p(files_.files());
  EXPECT_TRUE(p.moduleExists("app/hall/config/code/hall/LoginData"));
  EXPECT_TRUE(p.moduleExists("/app/hall/config/code/hall/LoginData"));
  EXPECT_TRUE(p.moduleExists("app.hall.config.code.hall.LoginData"));
  EXPECT_FALSE(p.moduleExists("app/hall/config/code/hall/firewall"));
}

TEST_F(FixtureProtocol, ValidationNamesDescriptorsWithoutIdAndUnknownTypes) {
  auto p = files_.loaded();
  auto faults = p->validate();
  // Looks for the exact text of a fault anywhere in the list, so the order in which validate
  // reports does not matter.
  auto has = [&](const std::string& f) { return std::find(faults.begin(), faults.end(), f) != faults.end(); };
  EXPECT_TRUE(has("CS_C2M_SEnterScene_Req: no id"));
  EXPECT_TRUE(has("PstOrphan.m_x: unknown type PstMissing"));
  EXPECT_FALSE(has("CS_C2M_Enter_Req: no id"));
}

TEST_F(FixtureProtocol, ACatalogueWithoutAWholeFallbackSaysSoAndLogsEachFaultOnce) {
  engine::log::Capture log;
  Protocol p(files_.files());
  // PstOrphan refers to a type that is not there, so the catalogue is not whole. The fault must be
  // logged once even if both the first load and the fallback meet it.
  EXPECT_FALSE(p.loadStartup());
  EXPECT_EQ(log.count("PstOrphan.m_x: unknown type PstMissing"), 1u);
  EXPECT_NE(p.getProtocal("PstOrphan"), nullptr);  // what did load stays in use
}

TEST_F(FixtureProtocol, KnowsWhichFieldsAreSecret) {
  // A field name becomes secret when a loaded descriptor marks it, so the registry has to be
  // loaded before it is asked.
  auto p = files_.loaded();
  EXPECT_TRUE(p->isSecretField("m_strLoginKey"));
  EXPECT_TRUE(p->isSecretField("m_password"));
  EXPECT_FALSE(p->isSecretField("m_accountId"));
}

}  // namespace
}  // namespace hall
