/*
 * Tests LogUtil on real files in a temporary folder, with a clock the test sets by hand and the
 * time zone fixed to UTC, so that names and record times can be compared literally. Records are
 * buffered, so a test either ends the writer's scope or calls flush before it reads a file back. A
 * fake uploader and a fake native bridge note what they are asked to do in place of a cloud store
 * and a phone. Old files are made with touch, before the writer when its constructor is to prune
 * them and after it when a later call should.
 */
#include "app/hall/base/log/LogUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/config/code/ConsoleMirror.h"
#include "engine/base/Log.h"
#include "engine/base/LogSecrets.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/ScopedTimeZone.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"

namespace hall {
namespace {

using engine::FileUtils;

constexpr std::time_t k20240101 = 1704067200;  // 2024-01-01 00:00:00 UTC

// Reads the file at the moment of the upload call, so the stored contents show whether the writer
// had flushed by then. It completes at once instead of later on the frame loop.
class FakeUploader final : public CloudFileUploader {
 public:
  struct Upload {
    std::string key, path, contents;
  };
  std::string headPath() const override { return "head/"; }
  void uploadFile(const std::string& remoteKey, const std::string& localPath,
                  std::function<void(bool)> done) override {
    uploads.push_back({remoteKey, localPath, FileUtils::readFile(localPath).value_or("<missing>")});
    done(true);
  }
  std::vector<Upload> uploads;
};

// Shared set-up: the writer's clock reads the member now through a captured this, so changing now
// in a test moves the time of a writer that already exists.
class LogUtilTest : public ::testing::Test {
 protected:
  LogUtil::Options options(std::size_t records = 200000, std::size_t kept = 100) {
    LogUtil::Options o;
    o.writablePath = dir.path();
    o.recordsPerFile = records;
    o.filesKept = kept;
    o.clock = [this] { return now; };
    o.uploader = &uploader;
    return o;
  }
  std::string logs() const { return dir.path() + "logs/"; }
  // The "<missing>" text tells a file that does not exist from one that is empty.
  std::string read(const std::string& name) const { return FileUtils::readFile(logs() + name).value_or("<missing>"); }
  // The folder must already exist: tests that call this before making a LogUtil create it
  // themselves.
  void touch(const std::string& name) const { ASSERT_TRUE(FileUtils::writeFileAtomic(logs() + name, "old\n")); }

  engine::testing::ScopedTimeZone utc_{"UTC0"};
  engine::testing::TempDir dir;
  // 3600 seconds are one hour and 62 are one minute and two seconds, which gives the stamp
  // 20240101_010102 used below.
  std::time_t now = k20240101 + 3600 + 62;  // 01:01:02
  FakeUploader uploader;
};

TEST_F(LogUtilTest, WritesTheRecordFormat) {
  {
    // The inner scope ends the writer, whose destructor closes the file and so writes out the
    // buffer before the read.
    LogUtil log(options());
    EXPECT_EQ(log.date(), "20240101_010102");
    log.writeLog("login", 42, true, 1.5);
    now += 1;
    // No arguments still make a record: the time, a space and the newline.
    log.writeLog();
    std::optional<int> absent;
    // The empty optional ends the record, so "third" is not written although it has a value.
    log.writeLog("first", absent, "third");
    // A newline inside an argument is kept as it is, so one record can span two lines of the file.
    log.writeLog("two\nlines", false);
    // A filled optional is written as its content, and the null pointer stops the record before
    // "after".
    log.writeLog(std::string("s"), std::optional<std::string>("opt"), static_cast<const char*>(nullptr), "after");
  }
  EXPECT_EQ(read("20240101_010102_1.log"),
            "[2024-01-01 01:01:02] login\t42\ttrue\t1.5\t\n"
            "[2024-01-01 01:01:03] \n"
            "[2024-01-01 01:01:03] first\t\n"
            "[2024-01-01 01:01:03] two\nlines\tfalse\t\n"
            "[2024-01-01 01:01:03] s\topt\t\n");
}

TEST_F(LogUtilTest, RotatesAtTheRecordLimit) {
  LogUtil log(options(3));
  // Records 1 to 3 fill file 1, 4 to 6 fill file 2, and the seventh goes to file 3, where the next
  // record would be number 2.
  for (int i = 1; i <= 7; ++i) log.writeLog("r", i);
  EXPECT_EQ(log.currentFileIndex(), 3u);
  EXPECT_EQ(log.currentLineIndex(), 2u);
  log.flush();
  EXPECT_EQ(read("20240101_010102_1.log"),
            "[2024-01-01 01:01:02] r\t1\t\n[2024-01-01 01:01:02] r\t2\t\n[2024-01-01 01:01:02] r\t3\t\n");
  EXPECT_EQ(read("20240101_010102_2.log"),
            "[2024-01-01 01:01:02] r\t4\t\n[2024-01-01 01:01:02] r\t5\t\n[2024-01-01 01:01:02] r\t6\t\n");
  EXPECT_EQ(read("20240101_010102_3.log"), "[2024-01-01 01:01:02] r\t7\t\n");
}

// Two runs with the same start second get the same name, so the second must add to file 1 and not
// empty it.
TEST_F(LogUtilTest, RunsInTheSameSecondAppendAndFilesArePrivate) {
  { LogUtil(options()).writeLog("run", 1); }
  { LogUtil(options()).writeLog("run", 2); }
  EXPECT_EQ(read("20240101_010102_1.log"), "[2024-01-01 01:01:02] run\t1\t\n[2024-01-01 01:01:02] run\t2\t\n");
  struct stat file{}, folder{};
  ASSERT_EQ(::stat((logs() + "20240101_010102_1.log").c_str(), &file), 0);
  ASSERT_EQ(::stat(logs().c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(LogUtilTest, SecretsNeverReachTheFile) {
  {
    // The mirror is declared after the writer and so is destroyed first; it does not outlive the
    // log it is attached to.
    LogUtil log(options());
    ConsoleMirror mirror;
    mirror.install();
    mirror.attach(log);
    // Each line trips a different entry of kSecretWords: password, loginkey, token, smscode and
    // 密码. Two of them also vary the case of the letters.
    const std::string_view secretLines[] = {
        "password = hunter2", "m_strLoginKey\tk-9f3a", "TOKEN: abc.def", "smsCode 123456", "输入的密码是 hunter2",
    };
    for (auto line : secretLines) engine::log::print(line);
    log.writeLog("m_strPwd", "hunter2");
    engine::log::print("gold", 1200);
  }
  const std::string text = read("20240101_010102_1.log");
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  EXPECT_EQ(text.find("k-9f3a"), std::string::npos) << text;
  EXPECT_EQ(text.find("123456"), std::string::npos) << text;
  EXPECT_EQ(text.find("abc.def"), std::string::npos) << text;
  // Each is still a record, and ordinary lines pass.
  std::string redacted = "[2024-01-01 01:01:02] [redacted]\t\n";
  std::string expected;
  // Five console lines and the direct writeLog call make six redacted records; only the gold line
  // keeps its text.
  for (int i = 0; i < 6; ++i) expected += redacted;
  expected += "[2024-01-01 01:01:02] gold\t1200\t\n";
  EXPECT_EQ(text, expected);
}

// The catalogue decides what is secret: field names it marks, and the
// values such fields carried, beside the word list for free text.
TEST_F(LogUtilTest, CatalogueSecretsAreRedacted) {
  // The noted secrets live outside the writer and are shared by the process, so they are cleared
  // at the start and again at the end to keep them out of other tests.
  engine::log::forgetSecrets();
  hall::testing::CatalogueProtocol catalogue;  // notes the names it marks secret
  engine::log::noteSecretValue("c0ffee-proof");
  engine::log::noteSecretValue("abc");  // too short to be told from ordinary text
  // The cases cover a marked field name, the same kind of name in upper case, a noted value with
  // no name beside it and a word from the free-text list. The last three must pass, among them the
  // noted but too short "abc".
  const struct {
    const char* text;
    bool secret;
  } cases[] = {
      {"m_strCltSessionKey\t9f86d081884c7d65", true},
      {"M_STRVERIFYSTR: 330102", true},
      {"m_key=KX-1", true},
      {"server proof c0ffee-proof accepted", true},
      {"password is hunter2", true},
      {"m_strAccountName\tbob", false},
      {"abc", false},
      {"gold\t1200", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LogUtil::carriesSecret(c.text), c.secret) << c.text;

  std::string masked;
  // Both occurrences are replaced, and the false below reports that nothing needed masking.
  ASSERT_TRUE(engine::log::maskSecrets("a c0ffee-proof b c0ffee-proof", &masked));
  EXPECT_EQ(masked, "a *** b ***");
  EXPECT_FALSE(engine::log::maskSecrets("nothing here", &masked));
  engine::log::Capture console;
  // The console masks just the value and keeps the rest of the line, unlike a file record, which
  // is replaced whole.
  engine::log::print("proof", "c0ffee-proof");
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"proof\t***"}));
  engine::log::forgetSecrets();
}

TEST_F(LogUtilTest, MirrorEndsWithTheInstance) {
  LogUtil log(options());
  {
    ConsoleMirror mirror;
    mirror.install();
    mirror.attach(log);
  }
  engine::log::print("after the mirror");  // must not reach a destroyed mirror
  log.flush();
  // An empty text, not "<missing>": the file was opened but received no record.
  EXPECT_EQ(read("20240101_010102_1.log"), "");
}

// The writer's own limits, as the client makes it: 200000 records a file,
// the 100 newest files kept.
TEST_F(LogUtilTest, DefaultLimitsAre200000RecordsAFileAnd100Files) {
  ASSERT_TRUE(FileUtils::createDirectories(logs()));
  // These share one stamp, so only the file number decides their age. The new run's file takes one
  // of the 100 places, leaving 99 for numbers 52 to 150; 51 is the newest one deleted.
  for (int day = 1; day <= 150; ++day) touch("20230101_000000_" + std::to_string(day) + ".log");
  LogUtil::Options o;
  o.writablePath = dir.path();
  o.clock = [this] { return now; };
  LogUtil log(std::move(o));
  EXPECT_EQ(FileUtils::listDirectory(logs()).size(), 100u);  // with the new run's file
  EXPECT_TRUE(FileUtils::isFile(logs() + "20230101_000000_150.log"));
  EXPECT_FALSE(FileUtils::isFile(logs() + "20230101_000000_51.log"));
  // After 199999 records the next number is 200000, which is not yet over the limit, so the writer
  // is still in file 1.
  for (int i = 0; i < 199999; ++i) log.writeLog(i);
  EXPECT_EQ(log.currentFileIndex(), 1u);
  log.writeLog("last");  // the 200000th moves on to file 2
  EXPECT_EQ(log.currentFileIndex(), 2u);
  log.writeLog("next");
  log.flush();
  const std::string first = read("20240101_010102_1.log");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 200000);
  EXPECT_TRUE(first.ends_with("last\t\n"));
  EXPECT_EQ(read("20240101_010102_2.log"), "[2024-01-01 01:01:02] next\t\n");
}

TEST_F(LogUtilTest, PruningKeepsTheNewestFiles) {
  ASSERT_TRUE(FileUtils::createDirectories(logs()));
  // An old run that reached file 12, whose numbers make long ids, and a
  // newer run of two files; the current run starts on 2024-01-03.
  for (int n = 1; n <= 12; ++n) touch("20240101_000000_" + std::to_string(n) + ".log");
  touch("20240102_000000_1.log");
  touch("20240102_000000_2.log");
  touch("notes.txt");
  touch("readme.log");
  // Two days after the base date the stamp becomes 20240103_000000. Four files are kept: the open
  // one, both of 2024-01-02 and number 12 of the oldest run. Compared as text, 9 would have beaten
  // 12.
  now = k20240101 + 2 * 86400;
  LogUtil log(options(200000, 4));
  // notes.txt and readme.log do not parse as log names, so they neither count towards the four nor
  // get deleted.
  EXPECT_EQ(FileUtils::listDirectory(logs()),
            (std::vector<std::string>{"20240101_000000_12.log", "20240102_000000_1.log", "20240102_000000_2.log",
                                      "20240103_000000_1.log", "notes.txt", "readme.log"}));
}

TEST_F(LogUtilTest, CopyToExternalStorageSaysItIsNotAvailableAndPrunes) {
  // The old files are added after the constructor has pruned, so it is the copy call that has to
  // remove one. No bridge is set, which counts as a platform without external storage.
  LogUtil log(options(200000, 2));
  touch("20231231_000000_1.log");
  touch("20231231_000000_2.log");
  engine::log::Capture capture;
  log.copyLogs2SDCard();
  EXPECT_TRUE(capture.contains("no external storage on this platform"));
  EXPECT_EQ(FileUtils::listDirectory(logs()),
            (std::vector<std::string>{"20231231_000000_2.log", "20240101_010102_1.log"}));
}

TEST_F(LogUtilTest, AndroidCopiesEveryLogFileToExternalStorageAndPrunes) {
  native::FakeBridge phone(native::TargetPlatform::Android);
  LogUtil::Options o = options(200000, 2);
  o.bridge = &phone;
  // Points the external folder into the temporary directory, so the test does not touch the real
  // /sdcard path.
  o.externalFolder = dir / "sdcard/zxrbrevix/logs/";
  LogUtil log(std::move(o));
  touch("20231231_000000_1.log");
  touch("20231231_000000_2.log");
  touch("notes.txt");
  log.copyLogs2SDCard();
  EXPECT_TRUE(FileUtils::isDirectory(dir / "sdcard/zxrbrevix/logs/"));
  std::vector<std::string> copied;
  for (const auto& call : phone.calls()) {
    EXPECT_EQ(call.className, "com/palvo/hall/PalvoPublicUtil");
    EXPECT_EQ(call.method, "copyFile");
    // The JNI signature for two strings and no result; it must match the Java method for the call
    // to be found on a device.
    EXPECT_EQ(call.signature, "(Ljava/lang/String;Ljava/lang/String;)V");
    const auto& args = call.args.asList();
    ASSERT_EQ(args.size(), 2u);
    // Cuts the folder off the source path, leaving the file name that the target path must end in.
    const std::string name = args[0].asString().substr(logs().size());
    EXPECT_EQ(args[1].asString(), dir / ("sdcard/zxrbrevix/logs/" + name));
    copied.push_back(name);
  }
  // Sorted first, because the order of the copy calls is not part of what is tested.
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"20231231_000000_1.log", "20231231_000000_2.log",
                                              "20240101_010102_1.log"}));
  // The copies are made before the folder is pruned to the newest two.
  EXPECT_EQ(FileUtils::listDirectory(logs()),
            (std::vector<std::string>{"20231231_000000_2.log", "20240101_010102_1.log", "notes.txt"}));
}

TEST_F(LogUtilTest, UploadsTheFilesOfADay) {
  ASSERT_TRUE(FileUtils::createDirectories(logs()));
  touch("20231231_235959_1.log");
  touch("20240102_080000_1.log");
  touch("20240101_000000_1.log");
  touch("20240101_000000_2.log");
  // Three decoys begin with the wanted date but must be left out: a name that is not a log name, a
  // folder and a symbolic link.
  touch("20240101_notes.txt");
  ASSERT_TRUE(FileUtils::createDirectories(logs() + "20240101_000000_3.log"));
  std::filesystem::create_symlink("/etc/hostname", logs() + "20240101_000000_4.log");
  LogUtil log(options());
  log.writeLog("unflushed record");

  // Two old files of that day and the file of the current run, whose record is still in the buffer
  // when the call is made.
  EXPECT_EQ(log.updateLogsByDate("20240101", 777), 3u);
  ASSERT_EQ(uploader.uploads.size(), 3u);
  EXPECT_EQ(uploader.uploads[0].key, "head/logs/777/20240101_000000_1.log");
  EXPECT_EQ(uploader.uploads[0].path, logs() + "20240101_000000_1.log");
  EXPECT_EQ(uploader.uploads[1].key, "head/logs/777/20240101_000000_2.log");
  EXPECT_EQ(uploader.uploads[2].key, "head/logs/777/20240101_010102_1.log");
  EXPECT_EQ(uploader.uploads[2].contents, "[2024-01-01 01:01:02] unflushed record\t\n");

  uploader.uploads.clear();
  // A numeric date takes the same path as text. The empty prefix then finds the five plain log
  // files, and "2024" drops the one from 2023.
  EXPECT_EQ(log.updateLogsByDate(20231231LL, 777), 1u);
  EXPECT_EQ(log.updateLogsByDate("", 777), 5u);
  EXPECT_EQ(log.updateLogsByDate("2024", 777), 4u);
}

TEST_F(LogUtilTest, RefusesAnythingButADatePrefix) {
  LogUtil log(options());
  engine::log::Capture capture;
  // Besides path parts, wildcards and signs, this covers length: "202401011" is all digits but has
  // nine of them, one more than a date.
  for (std::string_view bad : {"../", "2024*", "20240101_01", "202401011", "/etc", "2024 01", "-1"})
    EXPECT_EQ(log.updateLogsByDate(bad, 1), std::nullopt) << bad;
  EXPECT_EQ(log.updateLogsByDate(-20240101LL, 1), std::nullopt);
  EXPECT_TRUE(uploader.uploads.empty());
  EXPECT_TRUE(capture.contains("log upload refused"));
}

TEST_F(LogUtilTest, WithoutACloudStoreNothingIsUploaded) {
  auto o = options();
  o.uploader = nullptr;
  LogUtil log(o);
  engine::log::Capture capture;
  EXPECT_EQ(log.updateLogsByDate("20240101", 5), 1u);
  EXPECT_TRUE(capture.contains("cloud store not available"));
}

TEST_F(LogUtilTest, AFolderThatCannotBeMadeDropsRecords) {
  // A plain file named "logs" stands where the folder should go, so neither the folder nor a file
  // inside it can be made.
  ASSERT_TRUE(FileUtils::writeFileAtomic(dir.path() + "logs", "a file in the way"));
  engine::log::Capture capture;
  LogUtil log(options(2));
  EXPECT_FALSE(log.isOpen());
  // With a limit of two, five records would normally rotate twice. Without an open file they are
  // dropped before being counted, so the index stays at 1 and the constructor's warning is not
  // repeated.
  for (int i = 0; i < 5; ++i) log.writeLog("dropped");
  EXPECT_EQ(log.currentFileIndex(), 1u);
  EXPECT_EQ(capture.count("log file not opened"), 1u);
}

}  // namespace
}  // namespace hall
