/*
 * Checks the head icon end to end: which picture a face id selects, which options are accepted,
 * and how clipping, greying, tinting and downloading change what is shown. The fixture holds one
 * player and records the click messages from the bus; a test makes an icon for that player, acts
 * on it by a tap or a method call, and compares the picture, the account, the clipper or the
 * recorded clicks. Two tests need no fixture, since they call static helpers only. The last one
 * renders a frame and judges it by its pixels.
 */
#include "app/hall/userinfo/view/UserHeadIcon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UrlImage.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/ImageView.h"

namespace hall {
namespace {

// The player stays in the fixture after an icon is made from it, so a test can change its face id
// later and see whether updateTexture() picks that up.
class HeadIconTest : public testing::AppUiTest {
 protected:
  void SetUp() override {
    AppUiTest::SetUp();
    player.setFaceID(3);
    player.setAccountID(70001);
    // Keeps the first message argument as its dumped text, so a test can compare a whole click
    // with one JSON string.
    ctx->bus.addMsgCallBack(owner, MSG_HEADICON_CLICKED,
                            [this](std::string_view, const MsgArgs& args) { clicks.push_back(args.at(0).dump()); });
  }
  std::shared_ptr<UserCenterHeadIcon> make(const engine::Value& options = {}) {
    auto icon = UserCenterHeadIcon::create({fw(), ctx->bus, player}, options);
    EXPECT_TRUE(icon);
    if (icon) {
      // The middle of the 1280x720 design area, the same point the tests tap and read pixels at.
      icon->setPosition(640, 360);
      scene->addChild(icon);
    }
    driver.advance(0.01);
    return icon;
  }
  static engine::Value sized(std::initializer_list<std::pair<std::string_view, engine::Value>> more = {}) {
    engine::Value v = engine::Value::record({{"_size", engine::Value::list({120, 120})}});
    // Extra options are written after _size, so an entry with that key would replace the 120 by
    // 120 default.
    for (const auto& [k, x] : more) v[k] = x;
    return v;
  }
  // Looks at direct children only. A cast that succeeds adds 1, so a second clipper left behind by
  // an update would show as 2.
  int clippers(const engine::Node& n) const {
    int count = 0;
    for (const auto& c : n.getChildren()) count += dynamic_cast<engine::ClippingNode*>(c.get()) != nullptr;
    return count;
  }

  Player player;
  MsgOwner owner;
  std::vector<std::string> clicks;
};

TEST(HeadIconPictures, FaceIdsPickOneOfSevenPictures) {
  // The picture number is the remainder by seven and is not negative: 100 = 14 * 7 + 2 gives 2,
  // and -1 gives 6, where the plain C++ remainder would give -1.
  const std::map<std::int64_t, int> cases = {{0, 0}, {6, 6}, {7, 0}, {13, 6}, {14, 0}, {20, 6}, {100, 2}, {-1, 6}};
  for (const auto& [face, i] : cases)
    EXPECT_EQ(UserCenterHeadIcon::pictureName(face), "platform/userData/res/head/icon_" + std::to_string(i) + ".png")
        << face;
}

// Tests both ends of 1 to 1000000 and the first value beyond each end.
TEST(HeadIconPictures, RobotAccountsAreTheInclusiveRange) {
  EXPECT_EQ(UserCenterHeadIcon::checkAIuserid(1), true);
  EXPECT_EQ(UserCenterHeadIcon::checkAIuserid(1000000), true);
  EXPECT_EQ(UserCenterHeadIcon::checkAIuserid(0), false);
  EXPECT_EQ(UserCenterHeadIcon::checkAIuserid(1000001), false);
  engine::log::Capture log;
  // Without an account there is no answer at all, which differs from false, and the reason is
  // logged.
  EXPECT_EQ(UserCenterHeadIcon::checkAIuserid(std::nullopt), std::nullopt);
  EXPECT_TRUE(log.contains(UserCenterHeadIcon::kNoUid));
}

TEST_F(HeadIconTest, WithoutOptionsThePlayersFaceAtNaturalSizeTakesTaps) {
  auto icon = make();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->shownPicture(), "platform/userData/res/head/icon_3.png");
  EXPECT_EQ(icon->accountId(), 70001);
  EXPECT_FALSE(icon->isClipped());
  auto* image = icon->getHeadImg();
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->isVisible());
  EXPECT_FLOAT_EQ(image->getScaleX(), 1);
  // The natural width of 96 is what the scale checks of the other tests rest on: a wanted width of
  // 120 gives 120 / 96 = 1.25.
  EXPECT_EQ(icon->getHeadBgSize().width, 96);
  driver.tapAt({640, 360});
  driver.advance(0.01);
  ASSERT_EQ(clicks.size(), 1u);
  // The id sent is the face id 3, not the account 70001.
  EXPECT_EQ(clicks[0], R"({"id":3,"btn":"head_icon"})");
}

TEST_F(HeadIconTest, OptionsTakeTheirFieldsOnlyAsTheyAreMeant) {
  // An account without a face id is not taken.
  auto icon = make(engine::Value::record({{"_accountID", 5}}));
  EXPECT_EQ(icon->accountId(), 70001);
  EXPECT_EQ(icon->faceId(), 3);
  icon = make(engine::Value::record({{"_id", 9}, {"_accountID", 5}}));
  EXPECT_EQ(icon->accountId(), 5);
  // Face id 9 wraps to 9 - 7 = 2.
  EXPECT_EQ(icon->shownPicture(), "platform/userData/res/head/icon_2.png");

  // Clipping needs both the boolean true and a size.
  icon = make(engine::Value::record({{"_clip", true}}));
  EXPECT_FALSE(icon->isClipped());
  EXPECT_FLOAT_EQ(icon->getHeadImg()->getScaleX(), 1);
  // The number 1 does not count as true, so the head stays unclipped, yet the size in the same
  // options still scales it.
  icon = make(sized({{"_clip", 1}}));
  EXPECT_FALSE(icon->isClipped());
  EXPECT_EQ(clippers(*icon), 0);
  EXPECT_FLOAT_EQ(icon->getHeadImg()->getScaleX(), 120.0f / 96);
  icon = make(sized({{"_clip", true}}));
  EXPECT_TRUE(icon->isClipped());
  EXPECT_EQ(clippers(*icon), 1);
  EXPECT_FLOAT_EQ(icon->getHeadImg()->getScaleX(), 120.0f / 96);
  // The stencil is the lobby sheet's circle at the wanted width.
  auto& stencil = *icon->clipper()->getStencil();
  // The circle is scaled rather than resized, so its drawn width is content width times scale.
  EXPECT_NEAR(stencil.getContentSize().width * stencil.getScaleX(), 120, 0.01);
  EXPECT_FLOAT_EQ(icon->clipper()->getAlphaThreshold(), 0.1f);
}

TEST_F(HeadIconTest, AClippedHeadTakesNoTapsAndEachUpdateReplacesTheClip) {
  auto icon = make(sized({{"_clip", true}, {"_id", 1}}));
  driver.tapAt({640, 360});
  driver.advance(0.01);
  // The same tap on an unclipped icon gives one click.
  EXPECT_TRUE(clicks.empty());
  player.setFaceID(5);
  // Called without arguments, the update takes the player's current face 5 and no longer the _id 1
  // given at creation.
  icon->updateTexture();
  EXPECT_EQ(icon->faceId(), 5);
  EXPECT_EQ(icon->shownPicture(), "platform/userData/res/head/icon_5.png");
  EXPECT_EQ(clippers(*icon), 1);
  EXPECT_TRUE(icon->getHeadImg()->isVisible());
  // 27 = 3 * 7 + 6 shows picture 6; the second argument becomes the account.
  icon->updateTexture(27, 42);
  EXPECT_EQ(icon->shownPicture(), "platform/userData/res/head/icon_6.png");
  EXPECT_EQ(icon->accountId(), 42);
  EXPECT_EQ(clippers(*icon), 1);
}

TEST_F(HeadIconTest, GreyAndTintChangeThePictureAndBadColoursOnlyLog) {
  auto icon = make();
  auto* image = icon->getHeadImg();
  // Held for comparing by identity: greying has to switch to another texture, and undoing it has
  // to bring this same one back.
  const auto colours = image->picture().texture;
  icon->setHeadGray(true);
  EXPECT_NE(image->picture().texture, colours);
  const auto c = image->picture().texture->pixel(48, 48);
  EXPECT_TRUE(c.r == c.g && c.g == c.b) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  icon->setHeadGray(false);
  EXPECT_EQ(image->picture().texture, colours);

  icon->setHeadColor(engine::Value::record({{"r", 200}, {"g", 10}, {"b", 30}}));
  EXPECT_EQ(image->getColor(), (engine::Color3B{200, 10, 30}));
  // One value that is no record, one channel above 255 and one record without b.
  for (const auto& bad : {engine::Value("red"), engine::Value::record({{"r", 300}, {"g", 0}, {"b", 0}}),
                          engine::Value::record({{"r", 1}, {"g", 2}})}) {
    // Emptied in each round, or the message of an earlier bad colour would satisfy the check.
    log.clear();
    icon->setHeadColor(bad);
    EXPECT_TRUE(log.contains(UserCenterHeadIcon::kColourError)) << bad.dump();
    // A refused colour leaves the last good tint in place.
    EXPECT_EQ(image->getColor(), (engine::Color3B{200, 10, 30}));
  }
}

TEST_F(HeadIconTest, ADownloadUsesTheCachedFileOrRunsHiddenAndFallsBackToFaceOne) {
  const std::string url = "http://127.0.0.1:9/avatar/70001";
  // A player's avatar is cached as a JPEG, a robot's as a PNG.
  for (std::int64_t account : {std::int64_t{70001} * 100, std::int64_t{5}}) {
    // 70001 * 100 = 7000100 lies above the robot range ending at 1000000, while 5 lies inside it.
    const bool jpg = account > 1000000;
    const std::string cached = fw().netSprites().cachePath(url, jpg);
    std::filesystem::create_directories(std::filesystem::path(cached).parent_path());
    // The same picture is copied to either path, since the test compares only the path shown. The
    // icon starts on face 2, so the cached path cannot be mistaken for the starting picture.
    std::filesystem::copy_file(HALL_PACKAGE_DIR "/res/platform/userData/res/head/icon_4.png", cached,
                               std::filesystem::copy_options::overwrite_existing);
    auto icon = make(engine::Value::record({{"_id", 2}, {"_accountID", account}}));
    icon->downloadHead(url);
    EXPECT_EQ(icon->shownPicture(), cached) << account;
    EXPECT_FALSE(icon->download()) << account;
    // The part after the loop asks for the same URL with the player account again; a file left
    // here would be used and no download would start.
    std::filesystem::remove(cached);
  }
  auto icon = make(engine::Value::record({{"_id", 2}, {"_accountID", 7000100}}));
  icon->downloadHead(url);
  NetSprite* download = icon->download();
  ASSERT_TRUE(download);
  EXPECT_EQ(download->getParent(), icon.get());
  // The download hangs on the icon but stays hidden while it runs.
  EXPECT_FALSE(download->isVisible());
  EXPECT_EQ(download->path(), fw().netSprites().cachePath(url, true));
  // Hands in a failed result directly, so the test does not wait for the network. The icon then
  // drops the download and shows face 1, not the face 2 it was made with.
  icon->win32NetSpriteCallBack(false, download->path());
  EXPECT_FALSE(icon->download());
  EXPECT_EQ(icon->faceId(), 1);
  EXPECT_EQ(icon->shownPicture(), "platform/userData/res/head/icon_1.png");
}

TEST_F(HeadIconTest, AClippedHeadDrawsWithTransparentCorners) {
  auto icon = make(sized({{"_clip", true}, {"_id", 0}}));
  const engine::Color4B clear{30, 200, 60, 255};
  ASSERT_FALSE(driver.renderPNG("head_icon_clipped", {1280, 720}, clear).empty());
  // Sums the differences of the three colour channels, leaving alpha out; 0 means the same colour
  // and 765 is the most possible.
  auto distance = [](engine::Color4B a, engine::Color4B b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  };
  // The centre shows the head; the box's corners show what lies behind.
  EXPECT_GT(distance(driver.readPixel({640, 360}), clear), 60);
  // The 120 wide box spans 580 to 700 and 300 to 420, so each point is 3 units inside a corner.
  // That is about 81 from the centre, well outside the circle's radius of 60.
  for (engine::Vec2 corner : {engine::Vec2{583, 303}, engine::Vec2{697, 303}, engine::Vec2{583, 417}, engine::Vec2{697, 417}})
    EXPECT_LT(distance(driver.readPixel(corner), clear), 10) << corner.x << "," << corner.y;
  // Inside the circle near its rim the head still shows.
  EXPECT_GT(distance(driver.readPixel({640, 412}), clear), 60);
}

}  // namespace
}  // namespace hall
