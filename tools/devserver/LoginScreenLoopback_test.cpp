// The login screen and the debug server picker against the local servers:
// the picker logs in at the address it shows and offers the choice again
// at the next start; after a logout the guest button logs the stored
// account in again; the account panel's login goes out on the hall
// connection with the typed numbers.
#include <gtest/gtest.h>

#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/login/view/SelectServerDlg.h"
#include "app/newHall/rootLayer/LoginLayer.h"
#include "engine/nodes/UiContext.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Scene.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextField.h"
#include "tools/devserver/testsupport/LoginFixture.h"

namespace hall {
namespace {

// Drives the server picker and the login layer with simulated touches on a small host scene,
// without the full login scene around them. Each openUi() takes down the old interface, opens a
// new client and puts a new Host on the director; the test then adds the picker or the layer and
// taps its nodes. The servers keep running across openUi(), so their records cover every client of
// a test, and whatever a later client knows comes from what the earlier one stored. Results are
// read from the configuration, the preferences, the player and the messages received.
constexpr const char* kConfigured = "192.0.2.10";  // never answers: only the picker's choice is dialled

// Takes the login scene's place for the layer and the picker: it gives that scene's name, hands
// out the context's controller and reports the resources as loaded, so no test here waits for a
// preload.
class Host : public SceneBase, public LoginLayerScene {
 public:
  HALL_CLASS_NAME(Host)
  Host(UiFramework& fw, AppContext& ctx) : SceneBase(fw), ctx_(ctx) {}
  std::string getSceneName() const override { return "LoginScene"; }
  LoginController* logonController() const override { return ctx_.loginController.get(); }
  bool isLoadResCompleted() const override { return true; }

 private:
  AppContext& ctx_;
};

class LoginScreenLoopback : public testing::LoginFixture {
 protected:
  // Closes the interface while the context and the director still exist; the members and the base
  // fixture are destroyed only after this body.
  ~LoginScreenLoopback() override { closeUi(); }

  // The old interface goes first because Host holds references to the context and the framework
  // that are about to be replaced.
  void openUi() {
    closeUi();
    openClient();
    // Product and channel together make the channel ID checked after the picker's login: 102
    // followed by 0001001 gives 1020001001.
    ctx->conf.PRODUCT_ID = 102;
    ctx->conf.CHANNEL_SUB_ID = "0001001";
    ctx->ui = std::make_unique<engine::UiContext>(ctx->files);
    ctx->uiFramework = std::make_unique<UiFramework>(director, ctx->ui.get());
    host = SceneBase::create<Host>(*ctx->uiFramework, *ctx);
    director.replaceScene(host);
    // One step makes the host the running scene before anything is added to it or touched.
    clock.advance(0.02);
  }
  void closeUi() {
    // The first openUi() of a test has no client yet, so there is nothing to close.
    if (!ctx) return;
    layer.reset();
    picker.reset();
    // An empty scene pushes the host out, and the step after it carries out the change. Only then
    // are the host and the framework it was built on released, in that order.
    director.replaceScene(engine::Scene::create());
    clock.advance(0.02);
    host.reset();
    ctx->uiFramework.reset();
  }
  // Touches the centre of the node through the director's input, so the event takes the normal
  // route to whatever lies there. The step afterwards lets the effects of the tap take place.
  void tap(engine::Node* n) {
    ASSERT_TRUE(n);
    engine::Vec2 p = engine::testing::UiDriver::centreOf(*n);
    director.input().touchBegan(1, p);
    director.input().touchEnded(1, p);
    clock.advance(0.02);
  }
  void showPicker() {
    picker = SelectServerDlg::create(*ctx, *host);
    ASSERT_TRUE(picker);
    picker->showDialog(host.get());
    pumpFor(0.3);
  }
  std::string fieldText(std::string_view name) const {
    auto* f = dynamic_cast<engine::TextField*>(picker->node(name));
    // The question mark tells a missing or different node from a text field that is empty.
    return f ? f->getString() : "?";
  }
  std::size_t hallLogins() {
    std::size_t n = 0;
    for (const auto& r : server.hall().received()) n += r.name == "CS_C2H_LoginReq";
    return n;
  }
  std::size_t loginReceived(std::string_view name) {
    std::size_t n = 0;
    for (const auto& r : server.login().received()) n += r.name == name;
    return n;
  }
  // Wants both the reported success and the hall connection, since the panel test goes on to use
  // that connection.
  bool inHall() { return pumpUntil([&] { return scene->successes > 0 && hallUp(); }); }

  std::shared_ptr<Host> host;
  std::shared_ptr<SelectServerDlg> picker;
  std::shared_ptr<rootLayer::LoginLayer> layer;
};

TEST_F(LoginScreenLoopback, ThePickerLogsInAtTheChosenAddressAndALaterStartOffersBothAgain) {
  openUi();
  // Has to be set before the picker is created, which builds its list from it.
  ctx->conf.LOGIN_SERVER_IP = kConfigured;
  showPicker();
  EXPECT_EQ(picker->addresses(), (std::vector<std::string>{kConfigured, "127.0.0.1"}));
  EXPECT_EQ(fieldText("txt_cur_server"), kConfigured);

  tap(picker->node("btn_more"));
  auto* list = dynamic_cast<engine::ListView*>(picker->node("layout_listview"));
  ASSERT_TRUE(list && list->isVisible());
  // Items count from zero, so this is the second address, the local one.
  tap(list->getItem(1)->findDescendant("btn_select"));
  EXPECT_EQ(fieldText("txt_cur_server"), "127.0.0.1");
  tap(picker->node("btn_login"));
  ASSERT_TRUE(inHall());
  EXPECT_EQ(ctx->conf.LOGIN_SERVER_IP, "127.0.0.1");
  EXPECT_EQ(ctx->conf.CHANNEL_ID, "1020001001");
  EXPECT_GT(server.login().received().size(), 0u);
  // The login has stored the choice, which is what the second half of the test relies on.
  EXPECT_EQ(ctx->userDefault->getString(SelectServerDlg::kServerKey), "127.0.0.1");
  EXPECT_EQ(ctx->userDefault->getInteger(SelectServerDlg::kProductKey), 102);

  // The next start reads the preferences from their file again.
  openUi();
  // The configured address is set back, so the local one shown below can only come from the
  // preferences. It also appears just once in the list although it is now stored as well.
  ctx->conf.LOGIN_SERVER_IP = kConfigured;
  showPicker();
  EXPECT_EQ(picker->addresses(), (std::vector<std::string>{kConfigured, "127.0.0.1"}));
  EXPECT_EQ(fieldText("txt_cur_server"), "127.0.0.1");
  EXPECT_EQ(fieldText("txt_cur_product"), "102");
}

TEST_F(LoginScreenLoopback, AfterALogoutTheGuestButtonLogsTheStoredAccountInAgain) {
  openUi();
  ctl().login();
  ASSERT_TRUE(inHall());
  ASSERT_EQ(loginReceived("CS_C2L_CreateVisitorAccountReq"), 1u);
  std::string guest = ctl().gameDataCtl().getLastAccountData()->account;

  openUi();
  // The flag belongs to the context, and openUi() has just made a new one, so it is set after that
  // call.
  ctx->isLogout = true;
  layer = rootLayer::LoginLayer::create(*ctx, *host);
  ASSERT_TRUE(layer);
  host->addChild(layer, 100);
  layer->setMsgListener();
  clock.advance(0.02);
  tap(host->findDescendant("button_loginYouke"));
  ASSERT_TRUE(inHall());
  EXPECT_EQ(loginReceived("CS_C2L_CreateVisitorAccountReq"), 1u) << "no second guest";
  EXPECT_GE(loginReceived("CS_C2L_SRP6_2_Req"), 1u);
  // The same name as in the first run shows that the button used the stored account.
  EXPECT_EQ(ctx->player.getAccountName(), guest);
}

TEST_F(LoginScreenLoopback, ThePanelLoginSendsTheTypedNumbersOnTheHallConnection) {
  openUi();
  // The panel sends on the hall connection, so an ordinary login has to bring it up first.
  ctl().login();
  ASSERT_TRUE(inHall());
  ctx->isLogout = true;
  layer = rootLayer::LoginLayer::create(*ctx, *host);
  ASSERT_TRUE(layer);
  host->addChild(layer, 100);
  clock.advance(0.02);
  tap(host->findDescendant("button_loginAccount"));
  // The ordinary login may already have sent hall logins, so the checks below compare with this
  // count instead of zero.
  std::size_t before = hallLogins();
  // An empty field sends nothing.
  layer->accountField()->setString("10001");
  tap(host->findDescendant("button_loginBtn"));
  pumpFor(0.5);
  EXPECT_EQ(hallLogins(), before);

  layer->passwordField()->setString("424242");
  tap(host->findDescendant("button_loginBtn"));
  ASSERT_TRUE(pumpUntil([&] { return hallLogins() > before; }));
  // Passing the earlier count skips those messages, so the fields checked are from the panel's own
  // request.
  auto sent = server.hall().waitFor("CS_C2H_LoginReq", 2000, before);
  ASSERT_TRUE(sent);
  // The typed text arrives as numbers: "10001" as the account ID and "424242" as the login key.
  EXPECT_EQ(sent->msgs.getInt("m_nAccountID"), 10001);
  EXPECT_EQ(sent->msgs.getInt("m_nLoginKey"), 424242);
  EXPECT_EQ(sent->msgs.getInt("m_nReconnect"), 0);
  EXPECT_FALSE(log.contains("424242")) << "the typed login key is never logged";
}

}  // namespace
}  // namespace hall
