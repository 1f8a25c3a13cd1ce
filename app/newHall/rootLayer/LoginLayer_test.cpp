/*
 * Runs the login screen under a small host scene and checks it from outside, by taps, typed text,
 * bus messages and simulated time. Each test first brings the screen up through show(), as a
 * normal start or as the return after a logout, and then acts on it. Results are read from the
 * node tree, rendered pixels, toasts, the stored login type and counts of log lines. The host
 * scene, the layer and the controller share one application context, so a test prepares that
 * context before the tap or message that depends on it.
 */
#include "app/newHall/rootLayer/LoginLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/LoginSettings.h"
#include "app/hall/main/control/GameDataController.h"
#include "app/newHall/message/LoginController.h"
#include "app/testsupport/AppUiFixture.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/app/WindowRunner.h"
#include "engine/platform/Preferences.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/NeedsDisplay.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall::rootLayer {
namespace {

using engine::testing::colorDistance;
using engine::testing::shownOnScreen;

using engine::Color4B;

// One object fills three roles: the scene whose dialog list the tests read, the LoginLayerScene
// handed to LoginLayer::create, and the hooks the controller calls back. The scene owns the
// controller while the controller gets only a weak pointer to the scene, so the two do not keep
// each other alive.
class HostScene : public SceneBase, public LoginLayerScene, public LoginSceneHooks {
 public:
  HALL_CLASS_NAME(HostScene)
  explicit HostScene(UiFramework& fw) : SceneBase(fw) {}
  std::string getSceneName() const override { return "LoginScene"; }
  LoginController* logonController() const override { return controller.get(); }
  bool isLoadResCompleted() const override { return loaded; }
  void onLoginFail() override { ++fails; }
  void loginSuccess() override {}
  // Null until SetUp fills it, because the controller's constructor needs a pointer to a host that
  // already exists.
  std::shared_ptr<LoginController> controller;
  // Answers isLoadResCompleted(). It starts true so that the WeChat button goes straight on; a
  // test sets it to false to act out a tap before the preload is done.
  bool loaded = true;
  int fails = 0;
};

// Node names of the three ways in. On a normal start none of them may be found at all; after a
// logout they are shown until the account panel takes their place.
constexpr const char* kWays[] = {"button_loginYouke", "button_loginAccount", "button_loginWeixin"};
// Node names of the account panel. After a logout they are in the tree from the start but hidden,
// so the tests check that they exist separately from whether they are on screen.
constexpr const char* kPanel[] = {"image_bgImg",     "image_accountImg", "textField_accountField",
                                  "image_passwordImg", "textField_passwordField", "button_forgetBtn",
                                  "button_closeBtn",   "button_loginBtn"};

// The layer pointer stays null after SetUp. It is filled by show(), which lets each test choose
// the kind of start and change the context beforehand.
class LoginScreenTest : public testing::ThemedAppUiTest {
 protected:
  void configure() override {
    ThemedAppUiTest::configure();
  }
  void SetUp() override {
    ThemedAppUiTest::SetUp();
    makeLoginServices();
    host = SceneBase::create<HostScene>(fw());
    driver.director.replaceScene(host);
    driver.scene = host;
    // The host has to be held by a shared pointer before this line, as the controller takes it as
    // a weak one. The context is then given the same controller that logonController() returns, so
    // both roads lead to one object.
    host->controller = std::make_shared<LoginController>(*ctx, std::weak_ptr<LoginSceneHooks>(host));
    ctx->loginController = host->controller;
    driver.advance(0.01);
  }
  // Goes in the reverse order of building: the layer was created with references to the host and
  // the context, so it is let go first and the base fixture is taken down last. The check on ctx
  // covers a run in which no context was made.
  void TearDown() override {
    layer.reset();
    if (ctx) ctx->loginController.reset();
    host.reset();
    ThemedAppUiTest::TearDown();
  }
  // The logout flag is set before create(), which has no parameter for it and can learn it only
  // from the context. Listening is a separate step after the layer joins the scene. The closing
  // 0.1 s is half of kLoadingDotStep, so a test that samples the dots afterwards reads in the
  // middle of a step and not at its edge.
  void show(bool afterLogout) {
    ctx->isLogout = afterLogout;
    layer = LoginLayer::create(*ctx, *host);
    ASSERT_TRUE(layer);
    host->addChild(layer, 100);
    layer->setMsgListener();
    driver.advance(0.1);
  }
  // Collects the alerts on the scene's dialog list, in list order. A box the layer adds to itself
  // is not among them, which is how the tests tell the two kinds apart.
  std::vector<std::shared_ptr<DlgAlert>> alerts() const {
    std::vector<std::shared_ptr<DlgAlert>> out;
    for (auto& d : host->getDialogs())
      if (auto a = std::dynamic_pointer_cast<DlgAlert>(d)) out.push_back(a);
    return out;
  }
  // Gives an empty string when the node is missing or is not a text, so a wrong layout shows up as
  // a failed comparison and not as a crash.
  static std::string textOf(DlgAlert& box, std::string_view name) {
    auto* t = dynamic_cast<engine::Text*>(box.node(name));
    return t ? t->getString() : std::string();
  }
  // A hidden button gives the same empty string as a missing one. Comparing with "" therefore
  // means that the box does not offer this button.
  static std::string buttonText(DlgAlert& box, std::string_view name) {
    auto* b = dynamic_cast<engine::Button*>(box.node(name));
    return b && b->isVisible() ? b->getTitleText() : std::string();
  }
  // The screen's fields take text through the context's input focus.
  bool type(std::string_view name, std::string_view text) {
    // False when the field is missing, when the tap fails, or when the tapped field did not take
    // the input focus; in those cases no text is sent.
    auto* field = driver.find<engine::TextField>(name);
    if (!field || !driver.tap(name) || !field->isAttached()) return false;
    ctx->ui->textInput.insertText(text);
    return true;
  }
  // Either log line counts as one start, so the number holds whether or not the configuration
  // gives a usable server address.
  int loginStarts() const {
    return int(log.count("LoginController: connecting the login server") +
               log.count("no usable login server address in the configuration"));
  }
  // The log keeps growing through a test, so callers compare with a count taken before the tap, or
  // with zero when nothing was asked earlier.
  std::size_t wechatTries() const { return log.count("WechatAuthorize: asking WeChat for an authorisation code"); }

  // Ends the road: one button that exits, nothing else closes it.
  void expectExitOnly(std::string_view msg, std::string_view title, std::string_view text, std::string_view button) {
    show(false);
    ctx->bus.sendMsg(msg);
    driver.advance(0.5);
    auto shownAlerts = alerts();
    ASSERT_EQ(shownAlerts.size(), 1u);
    DlgAlert& box = *shownAlerts[0];
    EXPECT_EQ(textOf(box, "label_title"), title);
    // The message is reached through the first child of the content layout, not by a node name.
    // The result may be null, hence the assertion before its text is read.
    auto* tip = DlgAlert::tipText(box.getContentLayout()->getChildren().front().get());
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->getString(), text);
    EXPECT_EQ(buttonText(box, "btn_only_one"), button);
    EXPECT_EQ(buttonText(box, "btn_confirm"), "");

    // A tap near the corner and the back key are both tried before the button, because the button
    // ends the director and nothing could be learned from them afterwards.
    driver.tapAt({20, 20});
    driver.pressKey(engine::KeyCode::Back);
    driver.advance(0.2);
    EXPECT_FALSE(box.isClosed());
    EXPECT_FALSE(driver.director.isEnded());
    ASSERT_TRUE(driver.tap("btn_only_one"));
    EXPECT_TRUE(driver.director.isEnded());
  }

  std::shared_ptr<HostScene> host;
  std::shared_ptr<LoginLayer> layer;
};

TEST_F(LoginScreenTest, ANormalStartShowsOnlyThePictureOverTheWholeWindow) {
  show(false);
  ASSERT_TRUE(layer->picture());
  EXPECT_FALSE(layer->ways());
  EXPECT_FALSE(layer->loginView());
  for (const char* name : kWays) EXPECT_FALSE(driver.find(name)) << name;

  // A magenta clear shows wherever the picture does not reach.
  ASSERT_FALSE(driver.renderPNG("login_layer_picture", {1280, 720}, {255, 0, 255, 255}).empty());
  // The four points lie 2 to 3 pixels inside a 1280 by 720 frame, such as {1277, 717}. A picture
  // that fell short of the window would leave a corner in the clear colour, with red and blue
  // above 200 and green below 60.
  for (engine::Vec2 p : {engine::Vec2{2, 2}, engine::Vec2{1277, 2}, engine::Vec2{2, 717}, engine::Vec2{1277, 717}}) {
    Color4B c = driver.readPixel(p);
    EXPECT_FALSE(c.r > 200 && c.b > 200 && c.g < 60) << p.x << "," << p.y;
  }
  // The title on the picture is light gold; the ground around it dark.
  Color4B ground = driver.readPixel({60, 360});
  // Red below 120 means dark, and more red than blue means a warm tint. The second check also
  // rules out a plain black frame, where the two would be equal.
  EXPECT_LT(ground.r, 120);
  EXPECT_GT(ground.r, ground.b);
}

// The dots under the title move while the automatic login runs: one lit
// dot after another, drawn brighter than the rest.
TEST_F(LoginScreenTest, TheLoadingDotsLightUpOneAfterAnother) {
  show(false);
  auto dotAt = [&](int i) { return driver.find("loading_dot_" + std::to_string(i)); };
  for (int i = 0; i < LoginLayer::kLoadingDots; ++i) ASSERT_TRUE(shownOnScreen(dotAt(i))) << i;
  auto centre = [&](int i) { return dotAt(i)->convertToWorldSpace({0, 0}); };
  // Sum of the three colour channels, from 0 to 765, read at the dot's own origin. The margin of
  // 60 asked for below is on this scale.
  auto brightness = [&](int i) {
    Color4B c = driver.readPixel(centre(i));
    return c.r + c.g + c.b;
  };
  std::vector<int> lit;
  // With the 0.1 s spent in show(), the samples fall at about 0.1, 0.3, 0.5, 0.7, 0.9, 1.1 and 1.3
  // s. At 0.2 s a dot these are dots 0 to 4 and then 0 and 1 again, so seven steps cover the wrap
  // after the fifth dot.
  for (int step = 0; step < 7; ++step) {
    lit.push_back(layer->litLoadingDot());
    // A fresh frame is drawn before any pixel is read, so that the brightness belongs to the dot
    // lit at this step and not to the one before.
    driver.render();
    const int on = layer->litLoadingDot();
    for (int i = 0; i < LoginLayer::kLoadingDots; ++i)
      if (i != on) {
        EXPECT_GT(brightness(on), brightness(i) + 60) << "step " << step << ", dot " << i;
      }
    driver.advance(LoginLayer::kLoadingDotStep);
  }
  EXPECT_EQ(lit, (std::vector<int>{0, 1, 2, 3, 4, 0, 1})) << "round and round";
  // Spaced along one line under the title, inside the picture.
  for (int i = 1; i < LoginLayer::kLoadingDots; ++i) {
    EXPECT_NEAR(centre(i).x - centre(i - 1).x, 40, 0.5f);
    EXPECT_FLOAT_EQ(centre(i).y, centre(0).y);
  }
}

// Resized mid-run to 19.5:9, the window still shows every named node that
// was on screen (the logo and the service button among them), at the same
// design size.
TEST_F(LoginScreenTest, AWindowResizedMidRunKeepsEveryNamedNodeOnScreen) {
  HALL_NEEDS_DISPLAY();
  // Both hints are set before the window opens, since SDL looks at them when it creates the
  // renderer and the window surface. They choose software drawing, so the result does not rest on
  // a graphics card.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  show(true);
  std::vector<engine::Node*> named;
  std::function<void(engine::Node&)> walk = [&](engine::Node& n) {
    // Keeps only nodes that have a name to report, are on screen now and have some width. Nodes
    // hidden before the resize, such as the closed account panel, are thus not expected on screen
    // after it.
    if (!n.getName().empty() && shownOnScreen(&n) && n.getContentSize().width > 0) named.push_back(&n);
    for (const auto& c : n.getChildren()) walk(*c);
  };
  walk(*layer);
  // An empty list would let the check after the resize pass without looking at anything.
  ASSERT_GE(named.size(), 5u);

  engine::RunOptions options;
  options.window = {"hall", 1280, 720, true, false};
  options.maxFrames = 30;
  engine::WindowRenderer* window = nullptr;
  options.onOpen = [&](engine::WindowRenderer& w) { window = &w; };
  int frame = 0, outputWidth = 0;
  std::vector<std::string> off;
  engine::Scheduler::Request r;
  r.fn = [&](float) {
    // 1560 by 720 is 19.5:9. The resize comes at frame 3 and the measuring at frame 20, which
    // leaves the window system 17 frames to apply it; the run ends by itself at frame 30.
    if (++frame == 3) SDL_SetWindowSize(window->window(), 1560, 720);
    if (frame != 20) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(window->sdlRenderer(), &w, &h);
    outputWidth = w;
    // Window coordinates grow downwards and design coordinates upwards, so the window's bottom
    // left {0, h} gives the lowest design point and its top right {w, 0} the highest. Each box
    // must lie between them, with half a unit allowed for rounding.
    const engine::Vec2 low = window->windowToDesign(0, h), high = window->windowToDesign(w, 0);
    for (engine::Node* n : named) {
      const engine::Rect box = n->getCascadeBoundingBox();
      if (box.minX() < low.x - 0.5f || box.minY() < low.y - 0.5f || box.maxX() > high.x + 0.5f ||
          box.maxY() > high.y + 0.5f)
        off.push_back(n->getName());
    }
  };
  (void)driver.director.scheduler().add(std::move(r));
  std::string error;
  ASSERT_TRUE(engine::runWindowed(driver.director, driver.ui, options, error)) << error;
  // Without this check, a window that kept its old size would pass the test without the new shape
  // ever being tried.
  EXPECT_EQ(outputWidth, 1560) << "the window took its new shape";
  EXPECT_TRUE(off.empty()) << "off the window: " << ::testing::PrintToString(off);
  EXPECT_EQ(driver.director.getVisibleSize(), (engine::Size{1280, 720}));
}

TEST_F(LoginScreenTest, AfterALogoutEveryNamedNodeIsShownWithTheThemesSkins) {
  show(true);
  EXPECT_FALSE(layer->picture());
  for (const char* name : kWays) EXPECT_TRUE(shownOnScreen(driver.find(name))) << name;
  for (const char* name : kPanel) {
    ASSERT_TRUE(driver.find(name)) << name;
    EXPECT_FALSE(shownOnScreen(driver.find(name))) << name << " before the account button";
  }
  for (engine::TextField* f : {layer->accountField(), layer->passwordField()}) {
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getInputMode(), engine::TextInputMode::PhoneNumber);
  }

  ASSERT_FALSE(driver.renderPNG("login_layer_ways").empty());
  // Samples the button's own face 30 units in from its left edge, a little off mid-height. The
  // colour may differ from the theme's by a distance of up to 40.
  auto face = [&](const char* name) {
    engine::Node* n = driver.find(name);
    return driver.readPixel(n->convertToWorldSpace({30, n->getContentSize().height * 0.45f}));
  };
  EXPECT_LE(colorDistance(face("button_loginWeixin"), theme.color("confirm")), 40);
  EXPECT_LE(colorDistance(face("button_loginAccount"), theme.color("cancel")), 40);
  Color4B ground = driver.readPixel({40, 40});
  EXPECT_LE(colorDistance(ground, theme.color("backgroundDeep")), 40)
      << int(ground.r) << "," << int(ground.g) << "," << int(ground.b);

  ASSERT_TRUE(driver.tap("button_loginAccount"));
  for (const char* name : kPanel) EXPECT_TRUE(shownOnScreen(driver.find(name))) << name;
  ASSERT_FALSE(driver.renderPNG("login_layer_panel").empty());
  EXPECT_LE(colorDistance(face("button_loginBtn"), theme.color("confirm")), 40);
  // The panel's shade darkens the ways beside it.
  engine::Node* wx = driver.find("button_loginWeixin");
  Color4B shaded = driver.readPixel(wx->convertToWorldSpace({wx->getContentSize().width - 30, wx->getContentSize().height * 0.45f}));
  EXPECT_GT(colorDistance(shaded, theme.color("confirm")), 40);
}

TEST_F(LoginScreenTest, ThePanelsCloseButtonHidesItAndEmptiesBothFields) {
  show(true);
  ASSERT_TRUE(driver.tap("button_loginAccount"));
  // The panel takes the ways' place rather than half covering them.
  for (const char* way : kWays) EXPECT_FALSE(shownOnScreen(driver.find(way))) << way;
  ASSERT_TRUE(type("textField_accountField", "123456"));
  ASSERT_TRUE(type("textField_passwordField", "987654"));
  // Shows that the typed text really arrived; otherwise the empty fields after closing would prove
  // nothing.
  ASSERT_EQ(layer->accountField()->getString(), "123456");
  ASSERT_TRUE(driver.tap("button_closeBtn"));
  EXPECT_FALSE(shownOnScreen(layer->loginView()));
  EXPECT_EQ(layer->accountField()->getString(), "");
  EXPECT_EQ(layer->passwordField()->getString(), "");
  for (const char* way : kWays) EXPECT_TRUE(shownOnScreen(driver.find(way))) << way;
  ASSERT_TRUE(driver.tap("button_loginAccount"));
  EXPECT_TRUE(shownOnScreen(layer->loginView()));
}

// Anything but two whole numbers sends nothing and says why; the panel stays.
TEST_F(LoginScreenTest, ThePanelLoginWithABadFieldOnlyToasts) {
  show(true);
  ASSERT_TRUE(driver.tap("button_loginAccount"));
  struct Case {
    const char* account;
    const char* key;
  } cases[] = {{"", ""}, {"123", ""}, {"", "456"}, {"12a", "456"}, {"123", "99999999999999999999"}};
  // Covers both fields empty, each one empty alone, a letter among digits, and a number too large:
  // the last key has 20 digits and exceeds 18446744073709551615, the most that 64 bits can hold.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.account) + "/" + c.key);
    // Set directly and not typed, so that the letter in "12a" reaches the login check whatever the
    // field's phone number input mode would let through.
    layer->accountField()->setString(c.account);
    layer->passwordField()->setString(c.key);
    std::size_t before = log.count("hall login");
    ASSERT_TRUE(driver.tap("button_loginBtn"));
    EXPECT_EQ(log.count("hall login"), before);
    auto t = toasts();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), LoginLayer::kBadInput);
    EXPECT_TRUE(shownOnScreen(layer->loginView()));
    driver.advance(3);
  }
}

TEST_F(LoginScreenTest, ThePanelLoginWithNoHallConnectionGivesNoMessage) {
  show(true);
  ASSERT_TRUE(driver.tap("button_loginAccount"));
  ASSERT_TRUE(type("textField_accountField", "10001"));
  ASSERT_TRUE(type("textField_passwordField", "424242"));
  ASSERT_TRUE(driver.tap("button_loginBtn"));
  // The log line proves that two whole numbers passed the check and reached the controller.
  // Without it, the missing toast and alert could just as well mean that the button did nothing.
  EXPECT_TRUE(log.contains("LoginController: hall login"));
  EXPECT_TRUE(toasts().empty());
  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(shownOnScreen(layer->loginView()));
}

TEST_F(LoginScreenTest, TheGuestButtonStartsTheControllersLogin) {
  show(true);
  ASSERT_TRUE(driver.tap("button_loginYouke"));
  EXPECT_EQ(loginStarts(), 1);
}

TEST_F(LoginScreenTest, TheForgottenPasswordFormStandsAboveThePanel) {
  show(true);
  ASSERT_TRUE(driver.tap("button_loginAccount"));
  // Without the user centre's form nothing opens and nothing breaks.
  ctx->phoneRegisterLayer = nullptr;
  ASSERT_TRUE(driver.tap("button_forgetBtn"));
  // The two children are the ways in and the panel; a form would have been a third.
  EXPECT_EQ(layer->getChildrenCount(), 2u);

  std::vector<std::string> asked;
  // Records the requested type and returns a named plain layer, so the test can find the form
  // among the screen's children and compare its z order with the panel's.
  ctx->phoneRegisterLayer = [&](std::string_view type) {
    asked.emplace_back(type);
    auto form = engine::Layer::create(fw().winSize());
    form->setName("phone_form");
    return form;
  };
  ASSERT_TRUE(driver.tap("button_forgetBtn"));
  ASSERT_EQ(asked, std::vector<std::string>{"Reset"});
  engine::Node* form = layer->getChildByName("phone_form");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->getLocalZOrder(), LoginLayer::kPhoneFormZOrder);
  EXPECT_GT(form->getLocalZOrder(), layer->loginView()->getLocalZOrder());
}

TEST_F(LoginScreenTest, TheWechatButtonBeforeThePreloadShowsOnlyTheShortLoadingDialog) {
  show(true);
  host->loaded = false;
  // Starting from none makes the next check meaningful: the tap would store wx if it got past the
  // loading check, so an unchanged type shows that it stopped there.
  ToolKit::setLoginType(*ctx->userDefault, GlobalDefine::LoginType::none);
  ASSERT_TRUE(driver.tap("button_loginWeixin"));
  auto loading = std::dynamic_pointer_cast<ZxrLoadingDialog>(fw().loadingDialog());
  ASSERT_TRUE(loading);
  EXPECT_EQ(loading->text(), "加载中，请稍候......");
  EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::none);
  EXPECT_EQ(wechatTries(), 0u);
  driver.advance(1.6);
  EXPECT_FALSE(fw().loadingDialog()) << "gone after 1.5 s";

  // Once loaded, the same tap goes on: the type becomes wx and WeChat is asked.
  host->loaded = true;
  ASSERT_TRUE(driver.tap("button_loginWeixin"));
  EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::wx);
  EXPECT_GT(wechatTries(), 0u);
  EXPECT_EQ(loginStarts(), 0) << "a desktop has no WeChat: no login";
}

// The stored type wx logs in with the newest record's token only when the
// record is a usable WeChat one; otherwise a new authorisation starts.
TEST_F(LoginScreenTest, TheWechatButtonUsesTheSavedTokenOnlyForAUsableWechatRecord) {
  // Only the first record may log in with its token. The next two each fail on one value that is a
  // single character long, "o" or "t", and the last has a long enough account and token but is
  // refused for its type.
  struct Case {
    const char* what;
    const char* type;
    const char* account;
    const char* token;
    bool tokenLogin;
  } cases[] = {
      {"usable", AccountRecord::kWx, "oWx_openid_1", "tok-123", true},
      {"one-character account", AccountRecord::kWx, "o", "tok-123", false},
      {"one-character token", AccountRecord::kWx, "oWx_openid_1", "t", false},
      {"an account record", AccountRecord::kZxr, "dev01", "0123456789abcdef0123456789abcdef", false},
  };
  show(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate store over the context's own writable path saves the record, so the layer meets
    // it as a saved login and not as something handed to it.
    GameDataController store(ctx->files.writablePath(), LoginSettings::load(ctx->files).accountStore);
    AccountPtr r = store.getNewAccount();
    r->account = c.account;
    r->password = c.token;
    r->loginType = c.type;
    store.addAccData();
    ToolKit::setLoginType(*ctx->userDefault, GlobalDefine::LoginType::wx);
    // Cleared for each case, since the usable record leaves localToken information behind that the
    // following cases could mistake for their own.
    ctx->wxUserInfor.reset();
    int logins = loginStarts();
    std::size_t tries = wechatTries();
    layer->setWxLoginBtn();
    if (c.tokenLogin) {
      ASSERT_TRUE(ctx->wxUserInfor);
      EXPECT_EQ(ctx->wxUserInfor->wx_loginType, GlobalDefine::wxLoginType::localToken);
      EXPECT_EQ(ctx->wxUserInfor->openid, c.account);
      EXPECT_EQ(ctx->wxUserInfor->token, c.token);
      EXPECT_EQ(loginStarts(), logins + 1);
      EXPECT_EQ(wechatTries(), tries);
      EXPECT_FALSE(log.contains(c.token)) << "the saved token is never logged";
    } else {
      // No user information at all is also a pass here; what must not appear is information marked
      // as coming from the saved token.
      EXPECT_FALSE(ctx->wxUserInfor && ctx->wxUserInfor->wx_loginType == GlobalDefine::wxLoginType::localToken);
      EXPECT_EQ(loginStarts(), logins);
      EXPECT_GT(wechatTries(), tries);
    }
    driver.advance(6);  // past the authorisation's cool-down
  }
}

TEST_F(LoginScreenTest, TheWechatButtonWithAnAccountTypeAsksForWechat) {
  show(true);
  // Unlike a stored wx, these two account types lead to a new authorisation without a look at the
  // outcome of a token login. The type is set again in each round because the tap before it has
  // changed it to wx.
  for (int type : {GlobalDefine::LoginType::zxr, GlobalDefine::LoginType::oldPlat}) {
    ToolKit::setLoginType(*ctx->userDefault, type);
    std::size_t tries = wechatTries();
    ASSERT_TRUE(driver.tap("button_loginWeixin"));
    EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::wx) << type;
    EXPECT_GT(wechatTries(), tries) << type;
    driver.advance(6);
  }
}

TEST_F(LoginScreenTest, TheUnboundBoxSitsOnTheScreenAndOnlyItsButtonsAct) {
  show(false);
  ctx->bus.sendMsg(MSG_RE_BIND_WX);
  driver.advance(0.5);
  EXPECT_TRUE(alerts().empty()) << "not on the scene's dialog list";
  std::shared_ptr<DlgAlert> box;
  // The box is a direct child of the layer, so it is searched for there and not through alerts().
  for (auto& c : layer->getChildren())
    if (auto a = std::dynamic_pointer_cast<DlgAlert>(c)) box = a;
  ASSERT_TRUE(box);
  EXPECT_EQ(textOf(*box, "label_title"), "提示");
  auto* tip = DlgAlert::tipText(box->getContentLayout()->getChildren().front().get());
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->getString(), "您的微信号已解绑，您需要用微信重新登录！");
  EXPECT_EQ(buttonText(*box, "btn_confirm"), "重新登录");
  EXPECT_EQ(buttonText(*box, "btn_cancle"), "退出");

  driver.tapAt({20, 20});
  driver.pressKey(engine::KeyCode::Back);
  driver.advance(0.2);
  EXPECT_FALSE(box->isClosed()) << "neither a tap beside it nor the back key closes it";

  // Set to an account type first, so that finding wx afterwards can only be the work of the
  // button.
  ToolKit::setLoginType(*ctx->userDefault, GlobalDefine::LoginType::zxr);
  ASSERT_TRUE(driver.tap("btn_confirm"));
  EXPECT_TRUE(box->isClosed());
  EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::wx);
  EXPECT_GT(wechatTries(), 0u);
  EXPECT_FALSE(driver.director.isEnded());

  // The first box closed with its left button, so the message is sent once more to get a new box
  // for trying the right one.
  ctx->bus.sendMsg(MSG_RE_BIND_WX);
  driver.advance(0.5);
  ASSERT_TRUE(driver.tap("btn_cancle"));
  EXPECT_TRUE(driver.director.isEnded()) << "the right button exits";
}

TEST_F(LoginScreenTest, ThePasswordErrorAlertOnlyExits) {
  // The texts are written out here and not taken from the layer's constants, so a change to a
  // constant makes the test fail.
  expectExitOnly(MSG_RE_CREATE_VISITOR, "提示", "密码验证错误，请联系客服", "退出");
}

TEST_F(LoginScreenTest, TheLoginErrorAlertOnlyExits) {
  expectExitOnly(MSG_LOGIN_ERROR_CLOSE_GAME, "出错提示", "登录出错，请联系客服或者关闭游戏重新登录！", "关闭");
}

TEST_F(LoginScreenTest, TheListenersGoWithTheScreen) {
  show(false);
  // Both owners have to let go, the scene's child list and the fixture's pointer, before the layer
  // can be destroyed and its listeners with it.
  layer->removeFromParent();
  layer.reset();
  driver.advance(0.1);
  for (std::string_view msg : {MSG_RE_BIND_WX, MSG_RE_CREATE_VISITOR, MSG_LOGIN_ERROR_CLOSE_GAME}) {
    EXPECT_EQ(ctx->bus.listenerCount(msg), 0u) << msg;
    // Sent even though the count is zero: a listener that outlived the screen would now run on a
    // destroyed layer or put up an alert, which the last check would find.
    ctx->bus.sendMsg(msg);
  }
  driver.advance(0.5);
  EXPECT_TRUE(alerts().empty());
}

}  // namespace
}  // namespace hall::rootLayer
