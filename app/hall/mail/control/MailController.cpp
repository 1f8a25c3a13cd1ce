/*
 * Turns the mail screens' wishes into messages to the hall server, and the server's answers into
 * changes of one box in memory. A page, claim or delete request first passes startGuarded, which
 * notes the operation; the answer's handler reads that note, calls release, updates the box on
 * success and broadcasts. List answers do not say what they answer, so listAsks_ pairs them with
 * their requests in sending order. Read marks and single-mail requests go past the guard. The
 * release comes before the broadcast, so a listener may send the next request from inside it.
 */
#include "app/hall/mail/control/MailController.h"

#include <algorithm>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/SocketTCP.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall::mail {
namespace {

using engine::Value;

constexpr std::string_view kLobby = "LOBBY_SERVER";
constexpr std::string_view kListAck = "CS_H2C_GetMailList_Ack";
constexpr std::string_view kAcceptAck = "CS_H2C_AcceptMail_Ack";
constexpr std::string_view kDeleteAck = "CS_H2C_DeleteMail_Ack";
constexpr std::string_view kHandled[] = {kListAck, kAcceptAck, kDeleteAck};

}  // namespace

MailController::MailController(AppContext& ctx) : ctx_(ctx) {
  // The controller listens to its own broadcast: this is where a delivered page ends the wait that
  // requestMoreMail began.
  ctx_.bus.addMsgCallBack(busOwner_, MSG_MAIL_UPDATE_SUCCESS, [this](std::string_view, const MsgArgs&) {
    engine::log::print("邮件数据已更新");
    sendingMorePage_ = false;
  });
  ctx_.bus.addMsgCallBack(busOwner_, MSG_SOCKET_CONNECTION_EVENT, [this](std::string_view, const MsgArgs& args) {
    // The arguments are the connection's name and then the event; the count is checked before
    // either is read.
    if (args.size() >= 2 && args[0] == Value(kLobby) &&
        (args[1] == Value(SocketTCP::EVENT_CLOSED) || args[1] == Value(SocketTCP::EVENT_CLOSE))) {
      // No answer comes on a closed connection.
      release();
      sendingMorePage_ = false;
      // These requests have lost their answers. Left in the queue, they would be paired with
      // answers from the next connection.
      listAsks_.clear();
    }
  });
  TotalController& tc = ctx_.network->dispatcher();
  for (std::string_view name : kHandled)
    tc.registerNetMsgCallback(netOwner_, ConnectionId(kLobby), name,
                              [this](const std::string& n, const Value& msg, std::int64_t) { netMsgHandler(n, msg); });
}

MailController::~MailController() = default;

std::shared_ptr<Mail> MailController::mailAt(std::int64_t index) const {
  // With three mails, 1 to 3 are valid, while 0 and 4 give null. The size is cast to the signed
  // type so that both sides compare as signed numbers.
  if (index < 1 || index > static_cast<std::int64_t>(mails_.size())) return nullptr;
  return mails_[static_cast<std::size_t>(index - 1)];
}

bool MailController::startGuarded(InFlight op) {
  // Refused before anything changes, so the running request keeps its note and its timer.
  if (sending_) return false;
  sending_ = true;
  inFlight_ = op;
  // Without a director there is no time-out, and the guard waits for an answer or a closed
  // connection.
  if (ctx_.director) {
    engine::Scheduler& s = ctx_.director->scheduler();
    s.unschedule(timeout_);
    timeout_ = s.scheduleOnce(
        [this, alive = std::weak_ptr<bool>(alive_)](float) {
          // Checked before any member is touched, because this may already be gone.
          if (alive.expired()) return;
          engine::log::warn("MailController: no answer in", kAnswerTimeout, "s; the next request may go");
          if (inFlight_ && inFlight_->op == Op::Page) {
            // The guard lets one page wait at a time, so the first false is the page given up:
            // {true, false} becomes {true}. Left behind, it would make a later single-mail answer
            // count as a page.
            auto page = std::find(listAsks_.begin(), listAsks_.end(), false);
            if (page != listAsks_.end()) listAsks_.erase(page);
          }
          // This timer has just fired, so its handle is emptied before release would unschedule
          // it.
          timeout_ = {};
          release();
          sendingMorePage_ = false;
        },
        kAnswerTimeout);
  }
  return true;
}

// Ends the guarded operation. It also wipes the note of what was asked, so a handler that needs
// the note copies it first.
void MailController::release() {
  sending_ = false;
  inFlight_.reset();
  if (ctx_.director) ctx_.director->scheduler().unschedule(timeout_);
  timeout_ = {};
}

void MailController::requestUpdateMail(std::int64_t page) {
  if (!startGuarded({Op::Page})) return;
  // Queued only once the guard has let the request through, so that the queue matches what was
  // sent.
  listAsks_.push_back(false);
  (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_GetMailList_Req", {page, kPageSize});
}

void MailController::requestMoreMail() {
  if (sendingMorePage_) return;
  // With page 2 of 3 delivered this asks for page 3; after that, 4 is past the total and nothing
  // is sent.
  const std::int64_t next = page_ ? *page_ + 1 : 1;
  if (totalPage_ && next > *totalPage_) return;
  requestUpdateMail(next);
  sendingMorePage_ = true;
}

void MailController::requestUpdateMailByIndex(std::int64_t n) {
  // One mail is asked for as page n of a page size of 1. The true in the queue keeps its answer
  // from releasing a guard it does not hold.
  listAsks_.push_back(true);
  (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_GetMailList_Req", {n, 1});
}

void MailController::readMail(std::int64_t index) {
  std::shared_ptr<Mail> mail = mailAt(index);
  if (!mail) {
    engine::log::print("查无此件");
    return;
  }
  // The mail is marked read here at once, without waiting for an answer. The broadcast goes out
  // before the state changes, so its listeners still find the mail unread.
  if (mail->getState() == Mail::kUnread) {
    requestReadMail(mail->getID());
    ctx_.bus.sendMsg(MSG_NEW_COME_MAIL, -1);
    mail->setState(Mail::kRead);
  } else if (mail->getState() == Mail::kRead) {
    engine::log::print("邮件已读");
  }
}

void MailController::requestReadMail(std::int64_t id) {
  (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_ReadMail_Rep", {id});
}

void MailController::getMailReward(std::optional<std::int64_t> index) {
  if (!index) {
    (void)requestGetMailReward();
    return;
  }
  // An index outside the box sends nothing; it does not fall back to claiming everything, which
  // takes a missing index.
  if (auto id = idAt(*index)) (void)requestGetMailReward(*id);
}

// An unknown id becomes index 0, which mailAt refuses, so it is logged and nothing is claimed.
void MailController::getMailRewardByID(std::int64_t id) { getMailReward(lastIndexOf(id)); }

bool MailController::requestGetMailReward(std::optional<std::int64_t> id) {
  // Must come before the list is cleared: a refused claim would otherwise wipe the goods of the
  // claim still waiting for its answer.
  if (!startGuarded({id ? Op::Claim : Op::ClaimAll, id.value_or(0)})) return false;
  receivingRewardList_.clear();
  if (id) {
    // The goods are noted before sending, since the answer's handler takes just the result code
    // from the message and shows this list.
    for (const auto& mail : mails_) {
      if (mail->getID() != *id) continue;
      if (const Value& rewards = mail->getRewardList(); rewards.isList())
        for (const Value& item : rewards.asList())
          receivingRewardList_.push_back({item.getInt("m_id"), item.getInt("m_num")});
      break;
    }
    (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_AcceptMail_Req", {1, Value::list({*id})});
  } else {
    // Only what this claim covers: mails already claimed bring nothing.
    for (const auto& mail : mails_) {
      if (!mail->isClaimable() || !mail->getRewardList().isList()) continue;
      for (const Value& item : mail->getRewardList().asList()) {
        // Types 1 and 2 get the fixed ids -1 and -2, and type 3 keeps its own id: type 2 with 50
        // pieces is noted as {-2, 50}. Other types are left out.
        const std::int64_t type = item.getInt("m_type"), num = item.getInt("m_num");
        if (type == 1) receivingRewardList_.push_back({-1, num});
        else if (type == 2) receivingRewardList_.push_back({-2, num});
        else if (type == 3) receivingRewardList_.push_back({item.getInt("m_id"), num});
      }
    }
    (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_AcceptMail_Req", {2, Value::list()});
  }
  return true;
}

void MailController::deleteMail(std::optional<std::int64_t> index) {
  if (!index) {
    (void)requestDeleteMail();
    return;
  }
  if (auto id = idAt(*index)) (void)requestDeleteMail(*id);
}

// As with claims, an unknown id becomes index 0 and deletes nothing.
void MailController::deleteMailByID(std::int64_t id) { deleteMail(lastIndexOf(id)); }

bool MailController::requestDeleteMail(std::optional<std::int64_t> id) {
  if (!startGuarded({id ? Op::Delete : Op::DeleteAll, id.value_or(0)})) return false;
  if (id)
    (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_DeleteMail_Req", {1, Value::list({*id})});
  else
    (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_DeleteMail_Req", {2, Value::list()});
  return true;
}

std::optional<std::int64_t> MailController::idAt(std::int64_t index) const {
  std::shared_ptr<Mail> mail = mailAt(index);
  if (!mail) {
    engine::log::print("查无此件");
    return std::nullopt;
  }
  return mail->getID();
}

std::int64_t MailController::lastIndexOf(std::int64_t id) const {
  // Searches from the end and returns a 1-based position, with 0 for not found. The counter stays
  // one above the element, so the unsigned value cannot pass below zero.
  for (std::size_t i = mails_.size(); i > 0; --i)
    if (mails_[i - 1]->getID() == id) return static_cast<std::int64_t>(i);
  return 0;
}

void MailController::removeWhere(const std::function<bool(const Mail&)>& pred) {
  std::erase_if(mails_, [&](const std::shared_ptr<Mail>& m) { return pred(*m); });
}

void MailController::sortMail() {
  std::stable_sort(mails_.begin(), mails_.end(), [](const auto& a, const auto& b) {
    // Lower states come first; within one state the higher id does, so ids 5 and 9 end up as 9, 5.
    if (a->getState() != b->getState()) return a->getState() < b->getState();
    return a->getID() > b->getID();
  });
}

void MailController::dumpMail() const {
  for (const auto& mail : mails_) mail->dump();
}

// Removes the bus callbacks and the same three message callbacks that the constructor registered.
void MailController::onDestory() {
  busOwner_.removeAll();
  TotalController& tc = ctx_.network->dispatcher();
  for (std::string_view name : kHandled) tc.removeNetMsgCallback(netOwner_, ConnectionId(kLobby), name);
}

void MailController::netMsgHandler(const std::string& name, const Value& msg) {
  if (name == kListAck) onListAck(msg);
  else if (name == kAcceptAck) onAcceptAck(msg);
  else if (name == kDeleteAck) onDeleteAck(msg);
}

void MailController::merge(const Value& list) {
  if (!list.isList()) return;
  for (const Value& detail : list.asList()) {
    const std::int64_t id = detail.getInt("m_ID");
    // An id of 0 marks an entry that is not taken as a mail.
    if (id == 0) continue;
    bool known = false;
    for (const auto& mail : mails_)
      if (mail->getID() == id) {
        // Updated in place, so a screen that holds this record sees the new data. This still works
        // when the box is full; the limit of 1000 stops new mails only.
        mail->setInfo(detail);
        known = true;
      }
    if (!known && mails_.size() < kMaxMails) mails_.push_back(std::make_shared<Mail>(ctx_.design.get(), detail));
  }
}

void MailController::onListAck(const Value& msg) {
  bool single = false;
  // The oldest request is the one answered. After a page and then a single request the queue is
  // {false, true}, so the first answer counts as the page. With an empty queue an answer is taken
  // as a page.
  if (!listAsks_.empty()) {
    single = listAsks_.front();
    listAsks_.pop_front();
  }
  const std::int64_t code = msg.getInt("m_optCode");
  if (code != 0) {
    if (!single) release();
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, code);
    return;
  }
  const std::int64_t curPage = msg.getInt("m_curPage");
  // A single mail's answer counts pages of one mail. Taking its page 30 as the current page would
  // make requestMoreMail ask for 31.
  if (!single) {
    page_ = curPage;
    totalPage_ = msg.getInt("m_totalPage");
    release();
  }
  // Page 1 starts the box afresh; later pages are merged into what is there.
  if (curPage == 1) mails_.clear();
  merge(msg["m_list"]);
  ctx_.bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
}

void MailController::onAcceptAck(const Value& msg) {
  // Copied first, because release empties it and the answer does not say which mail it is about.
  const std::optional<InFlight> op = inFlight_;
  release();
  const std::int64_t code = msg.getInt("m_optCode");
  if (code != 0) {
    // The button comes back with the mail as it was.
    ctx_.bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, code);
    return;
  }
  if (op && op->op == Op::Claim) {
    for (const auto& mail : mails_)
      if (mail->getID() == op->id) mail->setState(Mail::kClaimed);
  } else if (op && op->op == Op::ClaimAll) {
    // Claiming everything takes the mails with attachments out of the box, while a single claim
    // keeps its mail and marks it claimed.
    removeWhere([](const Mail& m) { return m.getIsTextMail() == 0; });
  }
  // A late answer, after its time-out, claimed what nobody waits for.
  if (op) openGoodsDialog(receivingRewardList_);
  ctx_.bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
}

void MailController::onDeleteAck(const Value& msg) {
  const std::optional<InFlight> op = inFlight_;
  release();
  const std::int64_t code = msg.getInt("m_optCode");
  if (code != 0) {
    ctx_.bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, code);
    return;
  }
  engine::log::print("删除成功");
  // Even after the server's 0, a mail with an unclaimed attachment stays in the box; text mails
  // and claimed ones may go.
  auto gone = [](const Mail& m) { return m.getIsTextMail() == 1 || m.getState() == Mail::kClaimed; };
  if (op && op->op == Op::Delete) {
    const std::size_t before = mails_.size();
    const std::int64_t id = op->id;
    removeWhere([&](const Mail& m) { return m.getID() == id && gone(m); });
    // The mail after the loaded ones keeps the box's length.
    if (mails_.size() < before) requestUpdateMailByIndex(static_cast<std::int64_t>(mails_.size()) + 1);
  } else if (op && op->op == Op::DeleteAll) {
    removeWhere(gone);
    ctx_.bus.sendMsg(MSG_NEW_COME_MAIL, static_cast<std::int64_t>(mails_.size()));
  }
  ctx_.bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
}

void MailController::openGoodsDialog(const std::vector<RewardEntry>& goods) {
  // A handler set by the owner replaces the dialog entirely.
  if (showGoods) return showGoods(goods);
  Value::List entries;
  for (const RewardEntry& g : goods) entries.push_back(Value::record({{"m_itemId", g.m_itemId}, {"m_count", g.m_count}}));
  std::shared_ptr<ZxrDialog> dialog;
  // The dialog stays null without a UI framework, or when the registry's view is not a ZxrDialog;
  // the goods are then just logged.
  if (ctx_.uiFramework)
    dialog = std::dynamic_pointer_cast<ZxrDialog>(ctx_.uiFramework->registry().createView(kGoodsDialog, Value(entries)));
  if (dialog) dialog->showDialog();
  else engine::log::print("MailController: no goods dialog;", goods.size(), "goods received");
}

}  // namespace hall::mail
