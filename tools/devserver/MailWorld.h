#pragma once
// The hall server's mail box: 45 mails for the session, text and reward
// mails (one with seven rewards), unread, read and claimed, template mails
// of rows 4, 11, 16 and 22, one of whose nicknames is a link. Pages of any
// size (at most 30 mails an answer), reads, claims and deletes of one or
// all; the new-mail and brief pushes on demand.
//
// Scripts: refuse the next claims and deletes with a code, or answer no
// mail message at all.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Value.h"
#include "tools/devserver/DevServer.h"

namespace devserver {

class MailWorld {
 public:
  enum class Script { Answer, Refuse, Silent };
  static constexpr int kMails = 45;
  static constexpr std::int64_t kFirstId = 1001;
  // The mail with seven rewards.
  static constexpr std::int64_t kSevenRewards = 1002;
  static constexpr int kMaxPerAnswer = 30;
  static constexpr std::int64_t kMailType = 3, kVoucher = 7788;

  explicit MailWorld(DevServer& server);
  MailWorld(const MailWorld&) = delete;
  MailWorld& operator=(const MailWorld&) = delete;

  void setScript(Script script, std::int64_t code = -1);
  // "mails answer|refuse|silent|new|brief"; nothing for another world's line.
  std::optional<std::string> command(std::string_view line);
  void pushNewMail();
  void pushBrief();

  // The box as the server holds it now (wire form).
  std::vector<engine::Value> box() const;
  static engine::Value makeMail(int i);

 private:
  Answer list(const Received& r);
  Answer accept(const Received& r);
  Answer remove(const Received& r);
  void read(const Received& r);
  std::int64_t undone() const;

  DevServer& server_;
  mutable std::mutex mutex_;
  Script script_ = Script::Answer;
  std::int64_t code_ = -1;
  std::vector<engine::Value> box_;
};

}  // namespace devserver
