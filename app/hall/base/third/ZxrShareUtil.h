#pragma once
// ZxrShareUtil: sharing to WeChat, Weibo and QQ through the phone's share
// code, the share by scheme (a share id and a button position pick a share
// way of VjoShareCfg2), WeChat room invitations, the client share log line,
// the toasts of share results, and the hall server's side: share details,
// reward submits, the two share promotions and their broadcasts.
//
// Every share callback hears the host's own result once, on the next tick
// ("1" shared, "0" failed or cancelled, "-100"/"-99"/"-98" the app is
// missing). A desktop has no share apps: every share answers that its app
// is missing, on the next tick.
//
// No screen of this build opens a share; the service exists from the first
// login scene on, with its reply handlers registered for the whole run.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"
#include "native/NativeBridge.h"

namespace hall {

class ConfigUtil;
class MsgEvent;
class TotalController;

class ZxrShareUtil {
 public:
  static constexpr std::string_view kModule = "app.hall.base.third.GameShare";
  static constexpr std::string_view kRewardDialog = "app.hall.bag.view.GetGoodsLayer";

  static constexpr std::string_view WX_SHARE_OK = "1", WX_SHARE_ERR = "0", WX_SHARE_NOWX = "-100",
                                    WX_SHARE_NOWB = "-99", WX_SHARE_NOQQ = "-98";
  static constexpr std::string_view SHARE_SUCCESS_REWARD = "success_reward",
                                    SHARE_SUCCESS_NO_REWARD_DAILY = "success_no_reward_daily",
                                    SHARE_SUCCESS_NO_REWARD_AGAIN = "success_no_reward_again",
                                    SHARE_SUCCESS_NO_REWARD_AGAIN_COUNT = "success_no_reward_again_count",
                                    SHARE_SUCCESS_NORMAL = "share_success_normal";
  static constexpr std::string_view SHARE_FRIEND = "SHARE_FRIEND", SHARE_CIRCLE = "SHARE_CIRCLE";

  struct contentType {
    static constexpr int BIGPIC = 1, TEXT_URL = 2;
  };
  struct shareType {
    static constexpr int WX_CIRCLE = 1, WX_FRIEND = 2, WEIBO = 3, QQ = 4;
  };
  struct randomType {
    static constexpr int RANDOM = 1, QUEUE = 2;
  };
  struct wxInviteId {
    static constexpr int doudizhu = 27, mahjong = 28, fishing = 29, gobang = 35;
  };
  struct gameType {
    static constexpr int daily_share = 1, rise_up = 2, share_gold = 3, share_get_huafei = 4, share_lord = 5,
                         share_poker = 6, share_gift = 7;
  };
  struct shareDataId {
    static constexpr int share_gold = 1001, share_get_huafei = 1002;
  };
  struct shareFuncId {
    static constexpr int daily_share = 7, rise_up = 8, share_gold = 9, share_get_huafei = 10;
  };
  struct conditionType {
    static constexpr int daily_reset = 1, not_reset = 2, times = 3, interval = 4, player_gold = 5;
  };

  using ShareCallback = std::function<void(const std::string& result)>;

  struct Deps {
    native::NativeBridge& bridge;
    engine::Scheduler& scheduler;
    ConfigUtil& design;
    MsgEvent& bus;
    // Sends a message on the hall connection.
    std::function<void(std::string_view name, const engine::Value::List& values)> send;
    std::function<std::int64_t()> accountId;
    std::function<std::int64_t()> unixTime;
    std::string channelId;
    std::int64_t productId = 0;
    std::function<void(std::string_view text)> toast;
    std::function<void(std::int64_t id)> showErrorTip;
    // The preference text of a key ("" when unset).
    std::function<std::string(std::string_view key)> preference;
    // Fetches a picture through the URL image cache: (ok, local path), once.
    std::function<void(const std::string& url, std::function<void(bool ok, const std::string& path)>)> fetchPicture;
    std::function<std::string()> sdCardPath;
    std::function<void(const std::string& from, const std::string& to)> copyFile;
    // A packaged file's full path through the search paths ("" when none).
    std::function<std::string(const std::string& relative)> fullPath;
    // Creates a view by module path and shows it as a dialog; false when
    // no such view exists.
    std::function<bool(std::string_view path, const engine::Value& params)> openDialog;
    // A whole number drawn uniformly from [lo, hi]; unset: a seeded generator.
    std::function<int(int lo, int hi)> random;
    std::string homePage;  // the default link
  };

  // Registers the reply handlers and stores the fixed records (init).
  ZxrShareUtil(Deps deps, TotalController& dispatcher);
  ~ZxrShareUtil();
  ZxrShareUtil(const ZxrShareUtil&) = delete;
  ZxrShareUtil& operator=(const ZxrShareUtil&) = delete;

  // ---- Share calls ------------------------------------------------------
  void wxShare(std::string_view target = SHARE_FRIEND, std::string title = "标题", std::string text = "说明",
               std::optional<std::string> link = std::nullopt, ShareCallback callback = {},
               std::string iconKey = "default");
  void wxShareImg(std::string_view target, std::string path = {}, ShareCallback callback = {});
  void wxShareImgSD(std::string_view target, const std::string& name, ShareCallback callback = {});
  void wbShare(std::string title = "标题", std::string text = "说明", std::optional<std::string> link = std::nullopt,
               std::string defaultText = "默认文字", ShareCallback callback = {}, std::string iconKey = "default");
  void wbShareImg(std::string path = {}, std::string defaultText = "默认文字", ShareCallback callback = {});
  void qqShare(std::string title = "标题", std::string text = "说明", std::optional<std::string> link = std::nullopt,
               ShareCallback callback = {}, std::string iconKey = "default");
  void qqShareImg(std::string path = {}, ShareCallback callback = {});

  struct ShareRequest {
    std::optional<std::int64_t> gameType;  // share id
    std::optional<std::int64_t> tag;       // button position, from 1
    ShareCallback callback;
    std::optional<std::int64_t> gameId;
  };
  void share(const ShareRequest& request);
  void wxInvite(std::int64_t wayId, const std::string& roomNumber, const std::string& content,
                ShareCallback callback = {}, std::int64_t gameTypeId = 0);
  void showResultMsg(const engine::Value& result, std::string_view name = {});
  void sendShareClientLog(const std::string& line);
  // (icon path without its extension, the extension's three letters)
  std::pair<std::string, std::string> getIOSWXImgPath(std::string_view iconKey);
  std::optional<bool> sample();

  // ---- Share details and rewards ------------------------------------------
  void init();
  void netMsgHandler(const std::string& name, const engine::Value& msg);
  void updateShareInfo(std::optional<std::int64_t> shareId);
  void updateDailyShareInfo() { updateShareInfo(gameType::daily_share); }
  void updateRiseUpShareInfo() { updateShareInfo(gameType::rise_up); }
  void updateShare4PhoneCardInfo();
  void updateShare4GoldInfo();
  // activity {funcId, id}
  void updateActInfoById(const engine::Value& activity);
  void setOpenMsg(std::optional<std::int64_t> id);
  void requestShareReward(std::int64_t shareId);
  void requestShare4PhoneCardReward();
  void showDropGoldAminataion(std::int64_t shareId);

  bool inited() const { return inited_; }
  std::int64_t openId() const { return openId_; }
  const std::map<std::int64_t, engine::Value>& shareInfo() const { return shareInfo_; }
  std::int64_t randomIndex() const { return randomIndex_; }
  const std::string& lastTitle() const { return title_; }
  const std::string& lastText() const { return shareText_; }
  const std::string& lastLink() const { return linkAddress_; }

 private:
  enum class App { WeChat, Weibo, QQ };
  bool android() const;
  bool ios() const;
  // One share through the host; iosArgs gets the callback as "num5".
  void deliver(App app, std::string_view androidMethod, std::vector<std::string> androidTexts,
               std::string_view iosMethod, engine::Value iosArgs, ShareCallback callback);
  void answerLater(ShareCallback callback, std::string result);
  std::string iconPath(std::string_view table, std::string_view iconKey);
  std::optional<engine::Value> shareWayRow(std::int64_t wayId);
  std::int64_t chooseEntry(std::int64_t count, std::int64_t kind);
  std::string linkFor(const std::string& pattern);
  void shareText(const engine::Value& row, ShareCallback callback);
  void sharePicture(const engine::Value& row, ShareCallback callback);
  void sharePictureBy(std::int64_t type, const std::string& path, ShareCallback callback);
  void announceLoad(std::string_view otherwise);
  int draw(int lo, int hi);

  Deps deps_;
  TotalController& dispatcher_;
  bool inited_ = false;
  std::int64_t openId_ = -1;
  std::map<std::int64_t, engine::Value> shareInfo_;
  std::int64_t randomIndex_ = 1;
  std::string icon_, title_, shareText_, linkAddress_;
  std::mt19937 generator_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  NetMsgOwner netOwner_;  // last: its registrations go first
};

}  // namespace hall
