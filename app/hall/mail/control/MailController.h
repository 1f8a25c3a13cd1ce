#pragma once
// MailController (GlobalMailController, module
// "app.hall.mail.control.MailController"): the client of the hall server's
// mail service. It keeps the mail box, loads it page by page, marks mails
// read, claims attachments and deletes mails, and tells the mail screens by
// MSG_MAIL_UPDATE_SUCCESS.
//
// One list page, claim or delete waits for its answer at a time (sending):
// answers name no request, only their message. Claims and deletes change
// the box only on the server's 0, so a refused or lost request leaves every
// mail as it was. A request that gets no answer frees the next after
// kAnswerTimeout seconds, and so does a closed hall connection.
//
// Made with the other global controllers at the first login and kept for
// the run; it sends nothing until a mail screen asks for page 1.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/mail/model/Mail.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"

namespace hall {
struct AppContext;
}

namespace hall::mail {

class MailController {
 public:
  // The catalogue's bound on a list answer's mails.
  static constexpr int kPageSize = 30;
  static constexpr std::size_t kMaxMails = 1000;
  static constexpr double kAnswerTimeout = 10.0;
  static constexpr std::string_view kGoodsDialog = "app.hall.bag.view.GetGoodsLayer";

  using MailList = std::vector<std::shared_ptr<Mail>>;
  struct RewardEntry {
    std::int64_t m_itemId = 0;  // -1 gold, -2 diamonds, else an item
    std::int64_t m_count = 0;
  };

  explicit MailController(AppContext& ctx);
  ~MailController();
  MailController(const MailController&) = delete;
  MailController& operator=(const MailController&) = delete;

  // The box itself: every screen sees the controller's records.
  MailList& getMailList() { return mails_; }
  // 1-based; null beyond the box.
  std::shared_ptr<Mail> mailAt(std::int64_t index) const;

  void requestUpdateMail(std::int64_t page);
  // The page after the last one delivered (page 1 before any), none past
  // the server's last page.
  void requestMoreMail();
  // The server's n-th mail alone; beside the one guarded request.
  void requestUpdateMailByIndex(std::int64_t n);

  void readMail(std::int64_t index);
  // No index: every claimable mail.
  void getMailReward(std::optional<std::int64_t> index = std::nullopt);
  void getMailRewardByID(std::int64_t id);
  void deleteMail(std::optional<std::int64_t> index = std::nullopt);
  void deleteMailByID(std::int64_t id);

  void requestReadMail(std::int64_t id);
  // False when another request is in flight (nothing sent).
  bool requestGetMailReward(std::optional<std::int64_t> id = std::nullopt);
  bool requestDeleteMail(std::optional<std::int64_t> id = std::nullopt);

  const std::vector<RewardEntry>& getReceivingRewardList() const { return receivingRewardList_; }
  // By state, then by id descending.
  void sortMail();
  void dumpMail() const;
  void onDestory();

  bool isSending() const { return sending_; }
  bool isSendingMorePage() const { return sendingMorePage_; }
  std::optional<std::int64_t> page() const { return page_; }

  void netMsgHandler(const std::string& name, const engine::Value& msg);

  // Where a claim's goods go; by default the goods dialog of the view
  // registry over the running scene.
  std::function<void(const std::vector<RewardEntry>&)> showGoods;

 private:
  enum class Op { Page, Claim, ClaimAll, Delete, DeleteAll };
  struct InFlight {
    Op op;
    std::int64_t id = 0;
  };

  bool startGuarded(InFlight op);
  void release();
  void onListAck(const engine::Value& msg);
  void onAcceptAck(const engine::Value& msg);
  void onDeleteAck(const engine::Value& msg);
  void merge(const engine::Value& list);
  std::int64_t lastIndexOf(std::int64_t id) const;
  // The id of the mail at a position; a position holding none is logged.
  std::optional<std::int64_t> idAt(std::int64_t index) const;
  void removeWhere(const std::function<bool(const Mail&)>& pred);
  void openGoodsDialog(const std::vector<RewardEntry>& goods);

  AppContext& ctx_;
  MailList mails_;
  std::optional<std::int64_t> page_;
  std::optional<std::int64_t> totalPage_;
  bool sending_ = false;
  bool sendingMorePage_ = false;
  std::optional<InFlight> inFlight_;
  // Kinds of list requests sent, oldest first: true for a single mail.
  std::deque<bool> listAsks_;
  std::vector<RewardEntry> receivingRewardList_;
  engine::TimerHandle timeout_{};
  // The time-out may outlive the controller at exit.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  MsgOwner busOwner_;
  NetMsgOwner netOwner_;
};

}  // namespace hall::mail
