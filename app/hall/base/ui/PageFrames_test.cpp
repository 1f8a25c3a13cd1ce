/*
 * Exercises both page frames with a real message bus and dispatcher but a network link that does
 * nothing. A tap on a back button travels from the page over the bus to the dispatcher, which has
 * the navigator pop the stack, while a second listener records the same message for the checks.
 * The remaining tests cover button text, content placement, the bars, rendered colours and
 * creation by module path. Pages are built directly where no stack is needed and pushed above a
 * root page where popping matters.
 */
#include "app/hall/base/ui/PageFrames.h"

#include <gtest/gtest.h>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/TotalController.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/StackLayerManager.h"
#include "app/hall/base/ui/ThemeLayer.h"
#include "app/hall/base/ui/ViewNavigator.h"
#include "app/hall/base/ui/WidgetViews.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

// The dispatcher needs connections; the frames never send.
struct NoNet final : NetLink {
  std::optional<SendResult> send2Server(std::string_view, std::string_view, const engine::Value::List&) override {
    return std::nullopt;
  }
  void disConnectSvr(std::string_view) override {}
  void send2SceneServer(std::uint32_t, std::string_view, const engine::Value::List&, std::uint32_t) override {}
  std::vector<DecodedMessage> parseByteStringPackets(const ConnectionId&, std::string_view) const override { return {}; }
  bool isReconnecting() const override { return false; }
  void finishReconnect(bool) override {}
};

class PageFramesTest : public testing::UiFrameworkTest {
 protected:
  MsgEvent bus;
  NoNet net;
  std::unique_ptr<TotalController> dispatcher;
  std::vector<engine::Value> backs;
  MsgOwner owner;

  void SetUp() override {
    UiFrameworkTest::SetUp();
    DispatcherServices services;
    // The navigator is the one service supplied here; the dispatcher needs it to answer the back
    // message by popping the page.
    services.navigator = &fw.navigator();
    dispatcher = std::make_unique<TotalController>(
        TotalController::Deps{bus, driver.director.scheduler(), driver.clock, net, std::move(services)});
    bus.addMsgCallBack(owner, MSG_ENTER_SOME_LAYER,
                       [this](std::string_view, const MsgArgs& args) { backs.push_back(args.at(0)); });
  }
  void TearDown() override {
    // The dispatcher was built on the driver's scheduler and the framework's navigator, so it goes
    // before the base fixture is torn down.
    dispatcher.reset();
    UiFrameworkTest::TearDown();
  }
  std::shared_ptr<BaseBgLayer> bgLayer(int direction) {
    return std::make_shared<BaseBgLayer>(fw, bus, engine::Value::record({{"_direction", direction}}));
  }
  // The page on the stack above a root page, in place.
  template <typename Page>
  void push(const std::shared_ptr<Page>& page) {
    // Each call pushes a fresh root as well as the page, so the stack grows by two. A failed
    // assertion in here leaves only this helper, not the calling test.
    pushNow("root");
    ASSERT_TRUE(stack().pushStackLayer(page, ani(STACKANI::NONE)));
    driver.advance(0.1);
  }
};

TEST_F(PageFramesTest, HorizontalButtonReadsTopToBottom) {
  auto page = std::make_shared<BaseBgLayer>(fw, bus);
  EXPECT_EQ(page->direction(), DIRECTION::HORIZONTAL) << "horizontal by default";
  ASSERT_TRUE(page->button());
  // The rows cover several characters, a single one, which must get no break, and an empty text.
  // The vertical page below takes the same first text without any breaks.
  struct Case {
    const char* text;
    const char* title;
  } cases[] = {{"返回去", "返\n回\n去"}, {"返", "返"}, {"", ""}};
  for (auto c : cases) {
    page->setButtonText(c.text);
    EXPECT_EQ(page->button()->getTitleText(), c.title) << c.text;
  }
  auto vertical = bgLayer(DIRECTION::VERTICAL);
  vertical->setButtonText("返回去");
  EXPECT_EQ(vertical->button()->getTitleText(), "返回去");
}

TEST_F(PageFramesTest, ContentViewCentresOnlyWhenAsked) {
  auto page = bgLayer(DIRECTION::HORIZONTAL);
  ASSERT_TRUE(page->content());
  auto left = engine::Node::create();
  // The anchor and position are set to recognisable values first, so that any move by an uncentred
  // setContentView would show.
  left->setAnchorPoint({0, 0});
  left->setPosition(5, 6);
  page->setContentView(left);
  EXPECT_EQ(left->getAnchorPoint(), (engine::Vec2{0, 0}));
  EXPECT_EQ(left->getPosition(), (engine::Vec2{5, 6}));
  auto centred = engine::Node::create();
  page->setContentView(centred, true);
  engine::Size area = page->content()->getContentSize();
  EXPECT_EQ(centred->getPosition(), (engine::Vec2{area.width / 2, area.height / 2}));
  // Null is refused before centring is considered, so the area still holds just the two nodes
  // added above.
  page->setContentView(nullptr, true);
  EXPECT_EQ(page->content()->getChildrenCount(), 2u);
  page->setBG("res/ui/dt_bg3.jpg");
}

TEST_F(PageFramesTest, BackButtonsBroadcastBackAndTheNavigatorPops) {
  auto page = bgLayer(DIRECTION::VERTICAL);
  push(page);
  ASSERT_EQ(stack().size(), 2u);
  ASSERT_TRUE(driver.tap("btn"));
  // The message is checked before time advances, since the broadcast happens within the tap; the
  // pop is only checked after the wait.
  ASSERT_EQ(backs.size(), 1u);
  EXPECT_EQ(backs[0].getString("name"), "back");
  driver.advance(0.5);
  EXPECT_EQ(stack().size(), 1u) << "the page is popped";

  auto function = std::make_shared<BaseFunctionLayer>(fw, bus, nullptr);
  push(function);
  // One page was left after the first pop, and push added another root and this frame, which makes
  // three.
  ASSERT_EQ(stack().size(), 3u);
  ASSERT_TRUE(driver.tap("btn_back"));
  ASSERT_EQ(backs.size(), 2u);
  EXPECT_EQ(backs[1].getString("name"), "back");
  driver.advance(0.5);
  EXPECT_EQ(stack().size(), 2u);
}

TEST_F(PageFramesTest, FunctionLayerTitleContentAndBackground) {
  auto page = std::make_shared<BaseFunctionLayer>(fw, bus, nullptr);
  ASSERT_TRUE(page->title() && page->content() && page->topbar() && page->bg());
  page->setTopbarText(engine::Value("银行"));
  EXPECT_EQ(page->title()->getString(), "银行");
  // A value of another type must leave the earlier title in place rather than clear it or show the
  // number.
  page->setTopbarText(engine::Value(42));
  EXPECT_EQ(page->title()->getString(), "银行") << "a number changes nothing";
  ASSERT_EQ(page->bg()->getChildrenCount(), 1u);
  EXPECT_TRUE(dynamic_cast<AutoSwitchBgLayer*>(page->bg()->getChildren()[0].get()));

  auto content = engine::Layout::create(driver.ui);
  content->setContentSize({400, 300});
  page->setConTentLayer(content);
  // The top bar takes 90 of the 720, so the area is 630 high and the content's middle lies at y
  // 315. Order 100 keeps the content above children with a lower order.
  EXPECT_FLOAT_EQ(page->content()->getContentSize().height, 720 - 90);
  EXPECT_EQ(content->getLocalZOrder(), 100);
  EXPECT_EQ(content->getPosition(), (engine::Vec2{640, (720 - 90) / 2.0f}));
}

TEST_F(PageFramesTest, FunctionLayerBarsComeFromTheContext) {
  // Declared before the context so that the directory outlives the files object that uses it.
  engine::testing::TempDir dir;
  AppContext ctx(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"));
  ctx.files.setSearchPaths({"res/"});
  ctx.uiFramework = std::make_unique<UiFramework>(driver.director, &driver.ui);
  ctx.design = std::make_unique<ConfigUtil>(ctx.files, ctx.funcOpenList, 0);
  // The amount is in hundredths, so 98765 has to appear as 987.65 on the bar.
  ctx.player.setGoldCoinHundredths(98765);
  auto page = std::make_shared<BaseFunctionLayer>(*ctx.uiFramework, ctx.bus, &ctx);
  page->addGoldBar();
  page->addDiamondBar();
  GoldBar* gold = nullptr;
  DiamondBar* diamond = nullptr;
  // The bars are direct children of the page and have no accessor, so they are found by type. The
  // pointers found here are borrowed from the page.
  for (auto& c : page->getChildren()) {
    if (!gold) gold = dynamic_cast<GoldBar*>(c.get());
    if (!diamond) diamond = dynamic_cast<DiamondBar*>(c.get());
  }
  ASSERT_TRUE(gold && diamond);
  EXPECT_EQ(gold->getPosition(), (engine::Vec2{1280 * 0.35f, 720 - 30}));
  EXPECT_EQ(diamond->getPosition(), (engine::Vec2{1280 * 0.65f, 720 - 30}));
  ASSERT_TRUE(gold->text());
  EXPECT_EQ(gold->text()->getString(), "987.65");
  // The bars were created from ctx, so the page that owns them is released while ctx still exists.
  page.reset();
}

TEST_F(PageFramesTest, BothFramesRender) {
  auto page = bgLayer(DIRECTION::HORIZONTAL);
  page->setButtonText("返回");
  scene->addChild(page);
  ASSERT_FALSE(driver.renderPNG("base_bg_layer").empty());
  // The clear colour has equal red and blue, so more red than blue proves that a picture was drawn
  // here.
  engine::Color4B back = driver.readPixel({20, 20});
  EXPECT_GT(back.r, back.b) << "the hall picture, not the black clear colour";
  engine::Color4B face = driver.readPixel({1200, 300});
  EXPECT_GT(face.r, 200) << "the amber button face";
  EXPECT_LT(face.b, 120);
  // Takes the first frame out of the scene so that it cannot show through in the second picture.
  page->removeFromParent();

  auto function = std::make_shared<BaseFunctionLayer>(fw, bus, nullptr);
  function->setTopbarText(engine::Value("功能"));
  scene->addChild(function);
  ASSERT_FALSE(driver.renderPNG("base_function_layer").empty());
  // The bar covers y 630 to 720, so 700 falls inside it and 300 well below it.
  engine::Color4B bar = driver.readPixel({640, 700});
  EXPECT_LT(bar.r, 80) << "the dark top bar";
  engine::Color4B bg = driver.readPixel({640, 300});
  EXPECT_GT(bg.r, bg.b + 30) << "the hall background below it";
}

TEST_F(PageFramesTest, RegisteredByModulePath) {
  engine::testing::TempDir dir;
  AppContext ctx(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"));
  ctx.uiFramework = std::make_unique<UiFramework>(driver.director, &driver.ui);
  ctx.design = std::make_unique<ConfigUtil>(ctx.files, ctx.funcOpenList, 0);
  // After registration a page can be made from its path string alone. The casts below fail both
  // for an unknown path, which yields no view, and for a path bound to the wrong class.
  registerWidgetViews(ctx.uiFramework->registry(), ctx);
  EXPECT_TRUE(dynamic_cast<AutoSwitchBgLayer*>(ctx.uiFramework->registry().createView(AutoSwitchBgLayer::kModule, {}).get()));
  EXPECT_TRUE(dynamic_cast<BaseBgLayer*>(ctx.uiFramework->registry().createView(BaseBgLayer::kModule, {}).get()));
  EXPECT_TRUE(
      dynamic_cast<BaseFunctionLayer*>(ctx.uiFramework->registry().createView(BaseFunctionLayer::kModule, {}).get()));
}

}  // namespace
}  // namespace hall
