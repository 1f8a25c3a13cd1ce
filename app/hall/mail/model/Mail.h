#pragma once
// Mail (module "app.hall.mail.model.Mail"): one mail of the player's mail
// box as the hall server lists it. All fields live in one record, BaseInfo,
// in a fixed order with their start values; a template mail takes title,
// body and sender from VjoMailCfg and fills its parameters into the body.
//
// Parameters are text from other players (a nickname), so "<", ">" and "&"
// become entities before they are filled in: a mail body never gains
// markup or a link from them.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Value.h"

namespace hall {
class ConfigUtil;
}

namespace hall::mail {

class Mail {
 public:
  static constexpr std::string_view kTemplateTable = "VjoMailCfg";

  // design: where the template rows come from; null keeps every mail as
  // the server wrote it.
  explicit Mail(ConfigUtil* design, const engine::Value& detail = engine::Value::record());

  // Wire names first, then field names; server texts through A2U; then the
  // template is filled.
  void setInfo(const engine::Value& detail);
  // Field names only, taken as they are.
  void setInfo_(const engine::Value& values);
  void applyTemplate();
  void dump(std::string_view tag = "Mail") const;

  // False for a name that is no field.
  bool setParam(std::string_view name, engine::Value value);
  // Null for a name that is no field.
  const engine::Value* getParam(std::string_view name) const;

  std::int64_t getID() const { return BaseInfo.getInt("ID"); }
  std::string getTitle() const { return BaseInfo.getString("Title"); }
  std::string getContent() const { return BaseInfo.getString("Content"); }
  const engine::Value& getRewardList() const { return BaseInfo["RewardList"]; }
  const engine::Value& getTemplateInfo() const { return BaseInfo["TemplateInfo"]; }
  std::int64_t getSendDate() const { return BaseInfo.getInt("SendDate"); }
  std::string getSender() const { return BaseInfo.getString("Sender"); }
  std::int64_t getIsTextMail() const { return BaseInfo.getInt("IsTextMail"); }
  std::int64_t getIsTemplateMail() const { return BaseInfo.getInt("IsTemplateMail"); }
  std::int64_t getIsGroupMail() const { return BaseInfo.getInt("IsGroupMail"); }
  std::int64_t getState() const { return BaseInfo.getInt("State"); }

  void setID(std::int64_t v) { BaseInfo["ID"] = v; }
  void setTitle(std::string v) { BaseInfo["Title"] = std::move(v); }
  void setContent(std::string v) { BaseInfo["Content"] = std::move(v); }
  void setRewardList(engine::Value v) { BaseInfo["RewardList"] = std::move(v); }
  void setTemplateInfo(engine::Value v) { BaseInfo["TemplateInfo"] = std::move(v); }
  void setSendDate(std::int64_t v) { BaseInfo["SendDate"] = v; }
  void setSender(std::string v) { BaseInfo["Sender"] = std::move(v); }
  void setIsTextMail(std::int64_t v) { BaseInfo["IsTextMail"] = v; }
  void setIsTemplateMail(std::int64_t v) { BaseInfo["IsTemplateMail"] = v; }
  void setIsGroupMail(std::int64_t v) { BaseInfo["IsGroupMail"] = v; }
  void setState(std::int64_t v) { BaseInfo["State"] = v; }

  // 1 unread, 2 read, 3 attachments claimed.
  static constexpr std::int64_t kUnread = 1, kRead = 2, kClaimed = 3;
  bool isClaimable() const { return getIsTextMail() == 0 && getState() != kClaimed; }

  // A parameter value as it goes into a body: plain decimal for numbers,
  // markup characters as entities.
  static std::string paramText(const engine::Value& value);

  engine::Value BaseInfo;

 private:
  ConfigUtil* design_;
};

}  // namespace hall::mail
