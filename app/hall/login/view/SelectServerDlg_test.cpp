/*
 * Drives the picker through a real scene: taps go to screen points, and the results are read from
 * the shown nodes, the bound GlobalConf and the preferences file. SetUp fixes a known
 * configuration, and open() makes a picker on it whose login action just counts calls. Tests then
 * choose or type values, tap the login button and compare what was stored. conf and prefs are
 * shared by the pickers a test opens, so a test that opens more than one resets what it must not
 * inherit.
 */
#include "app/hall/login/view/SelectServerDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/hall/base/ui/ViewRegistry.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/platform/Preferences.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall {
namespace {

using engine::testing::colorDistance;
using engine::testing::shownOnScreen;

// The two must differ, or a switch from one to the other would not show in the checks.
constexpr const char* kConfigured = "192.0.2.10";
constexpr const char* kTest = "127.0.0.1";

class SelectServerTest : public testing::ThemedAppUiTest {
 protected:
  // The colour drawn at a point of a node's content.
  engine::Color4B pixelIn(engine::Node* n, float fx, float fy) {
    // The factors are fractions of the content size: on a node 200 by 80, 0.2 and 0.45 give the
    // point (40, 36), which is then moved to world space for the pixel read.
    engine::Size s = n->getContentSize();
    return driver.readPixel(n->convertToWorldSpace({s.width * fx, s.height * fy}));
  }
  void SetUp() override {
    ThemedAppUiTest::SetUp();
    // The channel id agrees with its parts from the start: product 102 followed by the seven
    // digits 0001001 gives 1020001001.
    conf.LOGIN_SERVER_IP = kConfigured;
    conf.PRODUCT_ID = 102;
    conf.CHANNEL_SUB_ID = "0001001";
    conf.CHANNEL_ID = "1020001001";
    prefs = std::make_unique<engine::Preferences>(prefsPath());
  }
  std::string prefsPath() const { return driver.writable_ / "prefs.sqlite"; }
  // A fresh start: the preferences read again from their file.
  void restart() {
    // The fixture lets go of the old picker first, because that picker holds a plain pointer to
    // the preferences replaced on the next line.
    dlg.reset();
    prefs = std::make_unique<engine::Preferences>(prefsPath());
  }
  // The picker gets conf by reference, so a login's changes can be read straight from the fixture.
  // Time runs on for 0.3 s before a test touches the dialog.
  void open() {
    dlg = SelectServerDlg::create(fw(), {conf, prefs.get(), kTest, [this] { ++logins; }});
    dlg->showDialog(scene.get());
    driver.advance(0.3);
  }
  // Reads a label or an input field alike. A missing node fails both casts and gives "?", so the
  // comparison fails instead of crashing.
  std::string shownText(std::string_view name) const {
    engine::Node* n = dlg->node(name);
    if (auto* t = dynamic_cast<engine::Text*>(n)) return t->getString();
    if (auto* f = dynamic_cast<engine::TextField*>(n)) return f->getString();
    return "?";
  }
  engine::ListView* list() const { return dynamic_cast<engine::ListView*>(dlg->node("layout_listview")); }
  bool listShown() const { return list()->isVisible(); }
  bool loginShown() const { return dlg->node("btn_login")->isVisible(); }
  // The rows hold buttons of the same name, so the search starts at the row, counted from 0. A
  // failed ASSERT here leaves this helper, not the calling test.
  void tapSelect(std::size_t item) {
    engine::Node* btn = list()->getItem(item)->findDescendant("btn_select");
    ASSERT_TRUE(btn);
    driver.tapAt(engine::testing::UiDriver::centreOf(*btn));
  }

  // Declared ahead of dlg, whose Deps refer to both conf and prefs.
  GlobalConf conf;
  std::unique_ptr<engine::Preferences> prefs;
  std::shared_ptr<SelectServerDlg> dlg;
  int logins = 0;
};

TEST_F(SelectServerTest, ListsTheConfiguredThenTheTestAddressAndSelectSwitches) {
  open();
  EXPECT_EQ(dlg->addresses(), (std::vector<std::string>{kConfigured, kTest}));
  EXPECT_FALSE(listShown());
  EXPECT_TRUE(loginShown());
  EXPECT_EQ(shownText("txt_cur_server"), kConfigured);
  EXPECT_EQ(shownText("txt_cur_product"), "102");

  ASSERT_TRUE(driver.tap("btn_more"));
  EXPECT_TRUE(listShown());
  EXPECT_FALSE(loginShown());
  ASSERT_EQ(list()->getItems().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    auto* label = dynamic_cast<engine::Text*>(list()->getItem(i)->findDescendant("txt_server"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getString(), dlg->addresses()[i]);
  }
  ASSERT_FALSE(driver.renderPNG("select_server_list").empty());

  // Choosing a row does two things at once: it takes the address and puts the login button back in
  // the list's place.
  tapSelect(1);
  EXPECT_EQ(dlg->currentAddress(), kTest);
  EXPECT_EQ(shownText("txt_cur_server"), kTest);
  EXPECT_FALSE(listShown());
  EXPECT_TRUE(loginShown());

  ASSERT_TRUE(driver.tap("btn_more"));
  tapSelect(0);
  EXPECT_EQ(dlg->currentAddress(), kConfigured);
  ASSERT_TRUE(driver.tap("btn_more"));
  ASSERT_TRUE(driver.tap("btn_more"));
  EXPECT_FALSE(listShown()) << "btn_more toggles";
  // Opening the list and switching addresses must not log in; that takes a tap on the login
  // button.
  EXPECT_EQ(logins, 0);
}

// Every named node is drawn, on the theme's skins, with the list open and
// with it closed.
TEST_F(SelectServerTest, EveryNamedNodeIsDrawnOnTheThemesSkins) {
  open();
  for (const char* name : {"txt_cur_server", "txt_cur_product", "btn_more", "btn_login"})
    EXPECT_TRUE(shownOnScreen(dlg->node(name))) << name;
  ASSERT_FALSE(driver.renderPNG("select_server_closed").empty());
  // A near match is enough: the drawn skin may differ from the theme's colour by a distance of up
  // to 40.
  EXPECT_LE(colorDistance(pixelIn(dlg->node("btn_login"), 0.2f, 0.45f), theme.color("confirm")), 40);
  // The dialog's frame, between its border and the fields.
  engine::Node* frame = dlg->node("image_bg");
  ASSERT_TRUE(frame);
  engine::Color4B inside = pixelIn(frame, 0.5f, 0.62f);
  EXPECT_LE(colorDistance(inside, theme.color("panel")), 60) << int(inside.r) << "," << int(inside.g) << "," << int(inside.b);

  // The rows can be checked on screen from here on, since the list is hidden until this tap.
  ASSERT_TRUE(driver.tap("btn_more"));
  EXPECT_TRUE(shownOnScreen(list()));
  for (std::size_t i = 0; i < 2; ++i)
    for (const char* name : {"txt_server", "btn_select"})
      EXPECT_TRUE(shownOnScreen(list()->getItem(i)->findDescendant(name))) << name << " " << i;
  ASSERT_FALSE(driver.renderPNG("select_server_open").empty());
  EXPECT_LE(colorDistance(pixelIn(list()->getItem(1)->findDescendant("btn_select"), 0.2f, 0.45f), theme.color("confirm")), 40);
}

TEST_F(SelectServerTest, LoginTakesWhatTheFieldsShowAndALaterStartOffersItAgain) {
  open();
  ASSERT_TRUE(driver.tap("btn_more"));
  tapSelect(1);
  // The field is changed without telling the picker, so login has to read it at the moment of the
  // tap.
  dynamic_cast<engine::TextField*>(dlg->node("txt_cur_product"))->setString("247");
  ASSERT_TRUE(driver.tap("btn_login"));
  EXPECT_EQ(logins, 1);
  EXPECT_EQ(conf.LOGIN_SERVER_IP, kTest);
  EXPECT_EQ(conf.PRODUCT_ID, 247);
  // The new product replaces the first three digits and the channel's own seven stay: 247 and
  // 0001001.
  EXPECT_EQ(conf.CHANNEL_ID, "2470001001");
  EXPECT_FALSE(dlg->isClosed()) << "the picker stays";
  EXPECT_FALSE(scene->getDialogs().empty());

  restart();
  // The configuration goes back to its first values, so the test address and 247 can reach the new
  // picker through the preferences alone.
  conf.LOGIN_SERVER_IP = kConfigured;
  conf.PRODUCT_ID = 102;
  open();
  // The remembered address is already in the list and must not add a third row.
  EXPECT_EQ(dlg->addresses(), (std::vector<std::string>{kConfigured, kTest}));
  EXPECT_EQ(shownText("txt_cur_server"), kTest);
  EXPECT_EQ(shownText("txt_cur_product"), "247");
}

// An address typed into the field is the one used.
TEST_F(SelectServerTest, ATypedAddressIsUsed) {
  open();
  // This address is neither of the two listed, so it shows that login does not depend on a chosen
  // row.
  dynamic_cast<engine::TextField*>(dlg->node("txt_cur_server"))->setString("127.0.0.2");
  ASSERT_TRUE(driver.tap("btn_login"));
  EXPECT_EQ(conf.LOGIN_SERVER_IP, "127.0.0.2");
  EXPECT_EQ(prefs->getString(SelectServerDlg::kServerKey), "127.0.0.2");
}

// Only a three-digit product replaces the configured one; anything else
// keeps it, and that is what is saved.
TEST_F(SelectServerTest, OnlyAThreeDigitProductReplacesTheConfiguredOne) {
  struct Case {
    const char* text;
    int product;
    // The refused texts cover different traps: "1e2" and "-12" have three characters but not three
    // digits, and "099" has three digits but is below 100.
    const char* channel;
  } cases[] = {{"103", 103, "1030001001"}, {"5", 102, "1020001001"},   {"abc", 102, "1020001001"},
               {"", 102, "1020001001"},    {"1e2", 102, "1020001001"}, {"099", 102, "1020001001"},
               {"-12", 102, "1020001001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The configuration is reset for each text but the preferences are not. In the second round
    // they still hold 103, yet "5" must give 102: the fallback is the configured product, not the
    // remembered one.
    conf.PRODUCT_ID = 102;
    conf.CHANNEL_ID = "1020001001";
    open();
    dynamic_cast<engine::TextField*>(dlg->node("txt_cur_product"))->setString(c.text);
    ASSERT_TRUE(driver.tap("btn_login"));
    EXPECT_EQ(conf.PRODUCT_ID, c.product);
    EXPECT_EQ(conf.CHANNEL_ID, c.channel);
    EXPECT_EQ(conf.CHANNEL_ID.size(), 10u);
    EXPECT_EQ(prefs->getInteger(SelectServerDlg::kProductKey), c.product);
    // Closed before the next round, so that its taps meet one picker and not a stack of them.
    dlg->closeDialog();
    driver.advance(0.2);
  }
}

TEST_F(SelectServerTest, ATapBesideItDoesNotCloseIt) {
  open();
  driver.tapAt({10, 10});
  driver.advance(0.2);
  EXPECT_FALSE(dlg->isClosed());
}

TEST_F(SelectServerTest, TheModulePathMakesOneOnTheContext) {
  EXPECT_TRUE(fw().registry().hasView(SelectServerDlg::kModule));
  // Made by path, without this fixture's Deps, so the test address checked below is the one the
  // registration supplies.
  auto view = fw().registry().createView(SelectServerDlg::kModule, {});
  auto made = std::dynamic_pointer_cast<SelectServerDlg>(view);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->addresses().back(), "127.0.0.1") << "the shipped test address";
}

}  // namespace
}  // namespace hall
