// The share QR picture against the local servers on the manual clock: the
// account-data notice, the shortener, the hall's QR code, the download and
// the composed JPEG, which zbar reads back; and every way it stops.
#include <gtest/gtest.h>
#include <zbar.h>

#include "app/StartupServices.h"
#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/share/control/ShareImageCompositor.h"
#include "app/hall/share/control/ShareQRcodeController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/PlayerDataController.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Preferences.h"
#include "engine/render/JpegWriter.h"
#include "engine/render/Texture.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/ShareWorld.h"
#include "tools/devserver/testsupport/HallApp.h"

namespace hall {
namespace {

using devserver::HttpDevServer;
using devserver::ShareWorld;
using engine::Value;

constexpr std::string_view kAppKey = "5786724301";
constexpr std::int64_t kAccount = 777;

// What zbar reads in a rectangle of a picture's rows (from the top).
std::vector<std::string> qrTexts(const engine::Texture& picture, int left, int top, int width, int height) {
  // One byte per pixel, rows packed without padding, which is the layout zbar's Y800 format
  // expects.
  std::vector<unsigned char> grey(std::size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      engine::Color4B c = picture.pixel(left + x, top + y);
      // The weights add up to 1000, so the result stays within a byte: white gives 255 and pure
      // red 255 * 299 / 1000 = 76.
      grey[std::size_t(y) * width + x] = static_cast<unsigned char>((c.r * 299 + c.g * 587 + c.b * 114) / 1000);
    }
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  // Switch all symbologies off first, then QR alone on, so that no other kind of code can turn up
  // in the result.
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, width, height);
  // With no cleanup handler zbar neither copies nor frees the pixels. grey must therefore outlive
  // the image, which is destroyed before the function returns.
  zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  std::vector<std::string> out;
  // A scan that finds nothing and one that fails both leave the result empty. The texts are copied
  // out here because the symbols go away with the image.
  if (zbar::zbar_scan_image(scanner, image) > 0)
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
      out.emplace_back(zbar::zbar_symbol_get_data(s));
  zbar::zbar_image_destroy(image);
  zbar::zbar_image_scanner_destroy(scanner);
  return out;
}

// One client app runs against a hall server on a socket and a web server over HTTP. The controller
// under test sits in ctx.globals, so a test can replace it while preferences and files stay, which
// is how a restart of the client is played.
class ShareQRcodeLoopback : public ::testing::Test {
 protected:
  engine::log::Capture log;
  testing::HallApp client{true};
  AppContext& ctx = client.ctx;
  std::unique_ptr<devserver::DevServer> server;
  HttpDevServer web;
  std::unique_ptr<ShareWorld> share;

  void SetUp() override {
    ASSERT_TRUE(ctx.network && ctx.ui);
    StartupServices::beforeStart(ctx);
    // As the entry does: web time-outs on the frame clock.
    ctx.http.setClock(client.clock);
    // The server speaks the client's own protocol object, which is why ctx.network is asserted
    // first.
    server = std::make_unique<devserver::DevServer>(ctx.network->protocol());
    ASSERT_TRUE(server->start()) << server->error();
    ASSERT_TRUE(web.start()) << web.error();
    share = std::make_unique<ShareWorld>(*server);
    // This stores the web server's address once, so the web server has to be started before it.
    share->serveQrCodes(web);
    client.peers.servers.push_back(server.get());
    client.peers.add(web);
    // As the login makes them: the player data with its QR check, and the slot.
    ctx.globals.GlobalPlayerDataController = std::make_shared<PlayerDataController>(ctx);
    AppContext* c = &ctx;
    // The controller is looked up at the moment of the call, not captured, so the check reaches
    // whichever one newRun or a test has put in the slot. An empty slot is skipped.
    ctx.globals.GlobalPlayerDataController->checkQRCode = [c] {
      if (auto& qr = c->globals.g_ShareQRcodeController) qr->checkQRCode();
    };
    newRun();
    auto& connections = ctx.network->connections();
    ASSERT_TRUE(connections.connect2Server("LOBBY_SERVER", "127.0.0.1", server->hall().port()));
    // Both ends are waited for: the client may count itself connected before the server has taken
    // the connection, and the tests push notices from the server's side.
    ASSERT_TRUE(client.pumpUntil([&] { return connections.isConnectSvr("LOBBY_SERVER") == true; }));
    ASSERT_TRUE(server->hall().waitForConnected(1));
  }
  void TearDown() override {
    // Runs after each test, so the app key must stay out of the log on the failing paths as well
    // as on the good one.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find(kAppKey), std::string::npos) << line;
  }

  // What the next start of the client holds: a new controller on the kept
  // preferences and files.
  void newRun() {
    // Dropping the old controller first means the two never exist together. A plain assignment
    // would build the new one while the old one is still alive.
    ctx.globals.g_ShareQRcodeController.reset();
    ctx.globals.g_ShareQRcodeController = std::make_shared<ShareQRcodeController>(
        ctx, ShareQRcodeController::Settings{web.url(), std::string(kAppKey), {}});
  }
  ShareQRcodeController& qr() { return *ctx.globals.g_ShareQRcodeController; }

  // The push that sets the chain going: the client's account-data handling runs checkQRCode, which
  // asks the controller whether a picture is needed.
  void notice(std::int64_t account = kAccount) {
    server->hall().push("CS_H2C_AccountDataNty", Value::record({{"m_nAccountID", account}}));
  }
  std::string pref(std::string_view key) const { return ctx.userDefault->getString(key); }
  // Keys kept per account are the base key with the account number appended, so account 777 reads
  // kShareImgKey followed by "777". The QR file and background MD5 keys are read without a number.
  std::string pref(std::string_view key, std::int64_t account) const {
    return pref(std::string(key) + std::to_string(account));
  }
  std::size_t shortenerRequests() const {
    std::size_t n = 0;
    // The path is compared without its query, so requests count whatever link they carry.
    for (const auto& r : web.received()) n += r.path == HttpDevServer::kShortenPath;
    return n;
  }
  std::size_t qrRequests() const {
    std::size_t n = 0;
    for (const auto& r : server->hall().received()) n += r.name == "CS_C2H_GenQRCode_Req";
    return n;
  }
  // Frames until done, long ones: the web time-outs run on this clock.
  bool pumpLong(const std::function<bool()>& done, double frame = 1.0, int frames = 80) {
    // The condition is tested before each frame, so one that already holds advances no time. The
    // defaults allow 80 frames of one second, which is 80 seconds on the client's clock.
    for (int i = 0; i < frames && !done(); ++i) {
      client.clock.advance(frame);
      // Works on a copy: the client's current connections are added afresh in each frame, and
      // client.peers itself does not grow.
      devserver::testing::Peers p = client.peers;
      p.addClientsOf(ctx);
      (void)p.settle();
    }
    // Tested once more, because the last frame may be the one that fulfils it.
    return done();
  }
  // A few frames in which nothing should happen.
  void idle(int frames = 10) {
    // The condition is never true, so all frames run. Ten of 0.1 make one second, short enough
    // that a silent download is still pending afterwards.
    pumpLong([] { return false; }, 0.1, frames);
  }
  void runRoad() {
    notice();
    // The picture's path comes at the end of the chain of short link, QR code, download and
    // composition, so waiting for it covers them all. It proves nothing if the key was already
    // set.
    ASSERT_TRUE(client.pumpUntil([&] { return !pref(ShareQRcodeController::kShareImgKey, kAccount).empty(); }));
    EXPECT_FALSE(qr().isDownload());
  }
};

TEST_F(ShareQRcodeLoopback, TheFirstNoticeOfAnAccountComposesItsSharePicture) {
  runRoad();

  // The shortener: the app key and the invitation link of account 777, encoded.
  auto asked = web.waitFor(HttpDevServer::kShortenPath);
  ASSERT_TRUE(asked);
  const std::string link = "https://share.example.com/share/10/0?accountId=777&appNum=" + ctx.conf.CHANNEL_ID;
  // The link must be encoded as a whole: a bare & before appNum would end url_long there and hand
  // appNum to the shortener as a parameter of its own.
  EXPECT_EQ(asked->target, std::string(HttpDevServer::kShortenPath) + "?source=" + std::string(kAppKey) +
                               "&url_long=https%3A%2F%2Fshare.example.com%2Fshare%2F10%2F0%3FaccountId%3D777%26appNum%3D" +
                               ctx.conf.CHANNEL_ID);
  EXPECT_EQ(asked->params.find("url_long")->second, link);

  // The hall: side 150, the account and the short link.
  auto req = server->hall().waitFor("CS_C2H_GenQRCode_Req");
  ASSERT_TRUE(req);
  // m_strParam is JSON packed into a string field, so it is parsed before comparing. The side and
  // the account are numbers in it, not strings.
  std::optional<Value> param = Value::parseJson(req->msgs.getString("m_strParam"));
  ASSERT_TRUE(param);
  // The same link must appear in three places: this preference, the request to the hall and the QR
  // code in the finished picture.
  const std::string shortLink = pref(ShareQRcodeController::kShortLinkKey, kAccount);
  EXPECT_EQ(shortLink.rfind(web.url("/s/"), 0), 0u) << shortLink;
  EXPECT_EQ(*param, Value::record({{"sidelen", 150}, {"UserId", 777}, {"url", shortLink}}));

  // The five keys.
  const std::string qrFile = pref(ShareQRcodeController::kQrPathKey, kAccount);
  EXPECT_EQ(pref(ShareQRcodeController::kQrFileKey), qrFile);
  EXPECT_EQ(qrFile.rfind(ctx.files.writablePath() + "netSprite/", 0), 0u) << qrFile;
  const std::string picture = pref(ShareQRcodeController::kShareImgKey, kAccount);
  // The picture takes the file name of the downloaded QR image and differs from it by directory
  // alone.
  EXPECT_EQ(picture, ctx.files.writablePath() + "netSprite/shareBigImgPath/" + qrFile.substr(qrFile.rfind('/') + 1));
  // If the background cannot be read, "?" stands in, which matches neither a digest nor an empty
  // preference, so the check fails.
  EXPECT_EQ(pref(ShareQRcodeController::kBackgroundMd5Key),
            ctx.updateFunctions.fileMd5(ShareQRcodeController::kBackground).value_or("?"));
  EXPECT_TRUE(engine::FileUtils::isFile(qrFile));

  // A JPEG under its ".png" name, whose QR square holds the short link.
  std::optional<std::string> bytes = engine::FileUtils::readFile(picture);
  ASSERT_TRUE(bytes);
  ASSERT_GE(bytes->size(), 3u);
  EXPECT_EQ(bytes->substr(0, 3), "\xFF\xD8\xFF");
  auto jpeg = engine::Texture::fromEncoded(*bytes);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->pixelWidth(), 1280);
  EXPECT_EQ(jpeg->pixelHeight(), 720);
  // The rectangle ends at x = 1014 + 230 = 1244, which leaves 36 pixels to the right edge, the
  // same as above it. Exactly one code may be found there.
  EXPECT_EQ(qrTexts(*jpeg, 1014, 36, 230, 230), std::vector<std::string>{shortLink});
  EXPECT_FALSE(engine::FileUtils::isFile(picture + ".tmp"));

  // The next notice finds everything in place.
  notice();
  idle();
  EXPECT_EQ(shortenerRequests(), 1u);
  EXPECT_EQ(qrRequests(), 1u);
}

TEST_F(ShareQRcodeLoopback, AShortenerThatFailsStopsTheRunBeforeTheHall) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    // When set, the web server does not answer at all, and the status and body of the case are not
    // used.
    bool silent;
  } cases[] = {{"a 500", 500, "down", false},
               {"no JSON", 200, "<html>busy</html>", false},
               {"no url_short", 200, R"([{"url": "x"}])", false},
               {"silence", 200, "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed attempt leaves isDownload() true and so blocks its controller. Without a new one
    // the next case would never send its request.
    newRun();
    if (c.silent) {
      web.setSilent(true);
    } else {
      web.answer("GET", std::string(HttpDevServer::kShortenPath), c.status, c.body);
    }
    // The web server's list of requests runs on across the cases, so each case counts from where
    // it starts.
    const std::size_t before = shortenerRequests();
    notice();
    // Both halves are needed: activeCount() is also zero before the request has gone out. In the
    // silent case it drops when the time-out expires, hence the long frames.
    ASSERT_TRUE(pumpLong([&] { return shortenerRequests() == before + 1 && !client.ctx.http.activeCount(); }));
    web.setSilent(false);
    idle();
    EXPECT_EQ(qrRequests(), 0u);
    EXPECT_EQ(pref(ShareQRcodeController::kShortLinkKey, kAccount), "");
    // After a failure the flag works as a latch: it stays set for the rest of the run, and the
    // notice below is ignored because of it.
    EXPECT_TRUE(qr().isDownload()) << "no second attempt in this run";
    notice();
    idle();
    EXPECT_EQ(shortenerRequests(), before + 1);
  }
}

TEST_F(ShareQRcodeLoopback, AThreeCharacterLinkIsStoredAndGoesNoFurther) {
  web.answer("GET", std::string(HttpDevServer::kShortenPath), 200, R"([{"url_short": "abc"}])");
  notice();
  ASSERT_TRUE(client.pumpUntil([&] { return !pref(ShareQRcodeController::kShortLinkKey, kAccount).empty(); }));
  // Storing the link ends the wait above, so these frames give a request to the hall time to show
  // up if one were sent.
  idle();
  EXPECT_EQ(pref(ShareQRcodeController::kShortLinkKey, kAccount), "abc");
  EXPECT_EQ(qrRequests(), 0u);
}

TEST_F(ShareQRcodeLoopback, AHallThatRefusesOrNamesNoImageEndsTheAttempt) {
  struct Case {
    const char* what;
    // Refused sends an error result with no text. NotString sends result 0, but its text is a JSON
    // object where the address should be a JSON string.
    ShareWorld::QrScript script;
  } cases[] = {{"-3", ShareWorld::QrScript::Refused}, {"not a string", ShareWorld::QrScript::NotString}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    newRun();
    share->setQrScript(c.script);
    const std::size_t before = qrRequests();
    notice();
    ASSERT_TRUE(client.pumpUntil([&] { return qrRequests() == before + 1; }));
    idle();
    EXPECT_EQ(pref(ShareQRcodeController::kQrFileKey), "") << "no download started";
    EXPECT_EQ(pref(ShareQRcodeController::kShareImgKey, kAccount), "");
    EXPECT_TRUE(qr().isDownload());
  }
}

TEST_F(ShareQRcodeLoopback, AnImageThatDoesNotComeStoresNothingAndTheNextRunTriesAgain) {
  struct Case {
    const char* what;
    ShareWorld::QrScript script;
  } cases[] = {{"404", ShareWorld::QrScript::NotFound},
               {"not an image", ShareWorld::QrScript::NotImage},
               {"silence", ShareWorld::QrScript::Silence}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    newRun();
    share->setQrScript(c.script);
    const std::size_t before = qrRequests();
    notice();
    // Waiting for the image request as well makes sure that the download itself is what fails, not
    // a step before it.
    ASSERT_TRUE(client.pumpUntil([&] { return qrRequests() == before + 1 && web.imageRequests(share->lastQrPath()) == 1; }));
    // Taken now because it names this case's image, whose fault is lifted below.
    const std::string path = share->lastQrPath();
    ASSERT_TRUE(pumpLong([&] { return !client.ctx.http.activeCount(); }));
    // The script affects codes still to be made, while the fault belongs to the image already
    // served, so both are reset. From here a further attempt would succeed and leave traces, which
    // makes the empty keys below meaningful.
    share->setQrScript(ShareWorld::QrScript::Image);
    web.setImageFault(path, devserver::ImageFault::None);
    EXPECT_EQ(qrRequests(), before + 1);
    EXPECT_EQ(pref(ShareQRcodeController::kQrPathKey, kAccount), "");
    EXPECT_EQ(pref(ShareQRcodeController::kShareImgKey, kAccount), "");
    EXPECT_TRUE(qr().isDownload());
    notice();  // later notices of the run start nothing
    idle();
    EXPECT_EQ(qrRequests(), before + 1);
  }
  // The next run's first notice goes the whole way.
  newRun();
  // Works as a wait because the failed cases left the picture key empty.
  runRoad();
}

TEST_F(ShareQRcodeLoopback, AnUnaskedAcknowledgementIsDroppedAndANoticeDuringAnAttemptSendsNothing) {
  // Nobody waits for this one.
  const std::string address = web.url("/img/qr/unasked.png");
  // The message is well formed and names a proper address, so it is dropped for being unasked and
  // not for its content.
  server->hall().push("CS_H2C_GenQRCode_Ack",
                      Value::record({{"m_nResult", 0}, {"m_strQRCode", Value(address).dump()}}));
  idle();
  EXPECT_EQ(web.imageRequests("/img/qr/unasked.png"), 0u);
  EXPECT_EQ(pref(ShareQRcodeController::kQrFileKey), "");

  // A download without an answer keeps the attempt open, so that the second notice arrives in the
  // middle of it.
  share->setQrScript(ShareWorld::QrScript::Silence);
  notice();
  ASSERT_TRUE(client.pumpUntil([&] { return !share->lastQrPath().empty() && web.imageRequests(share->lastQrPath()) == 1; }));
  notice();
  idle();
  EXPECT_EQ(qrRequests(), 1u);
  EXPECT_EQ(shortenerRequests(), 1u);
  EXPECT_EQ(pref(ShareQRcodeController::kShareImgKey, kAccount), "");
  web.setImageFault(share->lastQrPath(), devserver::ImageFault::None);
  // The flag clears on success and stays set on failure, so its clearing shows that the first
  // attempt got through without a new notice.
  ASSERT_TRUE(client.pumpUntil([&] { return !qr().isDownload(); }));
  EXPECT_NE(pref(ShareQRcodeController::kShareImgKey, kAccount), "") << "the attempt under way finishes";
}

TEST_F(ShareQRcodeLoopback, AShortenerOverPlainHttpOffLoopbackIsNeverAsked) {
  // Takes the place of the controller from SetUp. The web server's own plain http address is
  // accepted in the other tests because it is on loopback.
  ctx.globals.g_ShareQRcodeController = std::make_shared<ShareQRcodeController>(
      ctx, ShareQRcodeController::Settings{"http://short.example.com", std::string(kAppKey), {}});
  notice();
  idle();
  EXPECT_TRUE(log.contains("neither https nor loopback"));
  EXPECT_EQ(shortenerRequests(), 0u);
  // The local web server cannot count a request meant for another host, so this check and the log
  // line carry the proof.
  EXPECT_EQ(ctx.http.activeCount(), 0u);
}

TEST_F(ShareQRcodeLoopback, AReplacedBackgroundRebuildsAlthoughTheQrFileIsThere) {
  runRoad();
  const std::string oldMd5 = pref(ShareQRcodeController::kBackgroundMd5Key);
  // An update brings a new background ahead of the packaged one.
  const std::string updated = ctx.files.writablePath() + "upd/res/";
  ASSERT_TRUE(engine::FileUtils::createDirectories(updated + "ui/share"));
  std::vector<std::uint8_t> blue(std::size_t(1280) * 720 * 4);
  // Four bytes per pixel: red 20, green 40, blue 200 and full alpha.
  for (std::size_t i = 0; i < blue.size(); i += 4) blue[i] = 20, blue[i + 1] = 40, blue[i + 2] = 200, blue[i + 3] = 255;
  ASSERT_TRUE(engine::JpegWriter::write(1280, 720, blue, updated + std::string(ShareQRcodeController::kBackground)));
  ctx.files.addSearchPath(updated, true);
  // The QR file passes its check and the background's MD5 does not, so the changed background
  // alone causes the rebuild.
  ASSERT_TRUE(qr().isQRcodeExist());
  EXPECT_FALSE(qr().checkFileMd5());

  notice();
  // The flag is still false from the first run until the notice is handled, so the request count
  // has to be part of the condition.
  ASSERT_TRUE(client.pumpUntil([&] { return qrRequests() == 2 && !qr().isDownload(); }));
  // The rebuild walks the whole chain again, shortener included, instead of reusing the stored
  // link.
  EXPECT_EQ(shortenerRequests(), 2u);
  EXPECT_NE(pref(ShareQRcodeController::kBackgroundMd5Key), oldMd5);
  auto jpeg = engine::Texture::fromEncoded(*engine::FileUtils::readFile(pref(ShareQRcodeController::kShareImgKey, kAccount)));
  ASSERT_TRUE(jpeg);
  const engine::Color4B corner = jpeg->pixel(10, 10);
  // JPEG is lossy, so the blue of 200 is checked against a bound. The point (10, 10) lies well
  // away from the QR square.
  EXPECT_GT(corner.b, 150) << "drawn on the new background";
}

TEST_F(ShareQRcodeLoopback, AnAddressFetchedEarlierInTheRunComposesAgain) {
  runRoad();
  // ShareWorld numbers its codes and would give the second request a new path, so this one is kept
  // for the hall to name again.
  const std::string path = share->lastQrPath();
  const std::string picture = pref(ShareQRcodeController::kShareImgKey, kAccount);
  // The preference still names the picture, but with the file gone the next notice has to start an
  // attempt.
  ASSERT_TRUE(engine::FileUtils::removeFile(picture));
  // The hall names the same image again.
  server->hall().on("CS_C2H_GenQRCode_Req")
      .reply("CS_H2C_GenQRCode_Ack", Value::record({{"m_nResult", 0}, {"m_strQRCode", Value(web.url(path)).dump()}}));
  notice();
  ASSERT_TRUE(client.pumpUntil([&] { return qrRequests() == 2 && !qr().isDownload(); }));
  EXPECT_EQ(pref(ShareQRcodeController::kShareImgKey, kAccount), picture);
  EXPECT_TRUE(engine::FileUtils::isFile(picture));
  // The second composition has to start from the cached image, since no new download takes place
  // to trigger it.
  EXPECT_EQ(web.imageRequests(path), 1u) << "the image cache has it from this run";
}

}  // namespace
}  // namespace hall
