#pragma once
// Bulletin (module "app.hall.notice.model.Notice"): one bulletin of the hall
// server, its fields in one record (BaseInfo) that starts at the defaults
// below. The record is also what a broadcast hands to a view: views are
// built from records, never from the store's objects.
//
// The server's JSON arrives already in UTF-8 (the store converts the whole
// text from the server's code page before decoding it), so the texts that
// setInfo "converts" are only made texts: a number there becomes its
// decimal text, since labels show these fields.
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Value.h"

namespace hall {

// name, default
#define HALL_BULLETIN_FIELDS(X)                   \
  X(Guid, engine::Value(""))                      \
  X(Platform, engine::Value(0))                   \
  X(StrMsg, engine::Value(""))                    \
  X(Type, engine::Value(0))                       \
  X(Title, engine::Value(""))                     \
  X(Content, engine::Value(""))                   \
  X(Reward, engine::Value::list())                \
  X(Start, engine::Value(0))                      \
  X(Finish, engine::Value(0))                     \
  X(Priority, engine::Value(0))                   \
  X(Rewards, engine::Value::list())               \
  X(ShowType, engine::Value(0))                   \
  X(ShowTime, engine::Value(0))                   \
  X(EndShowTime, engine::Value(0))                \
  X(Ptime, engine::Value(0))                      \
  X(Sender, engine::Value(""))                    \
  X(ImageUrl, engine::Value(""))                  \
  X(ImageHyperLink, engine::Value(""))            \
  X(Button1Text, engine::Value(""))               \
  X(Button1Url, engine::Value(""))                \
  X(Button2Text, engine::Value(""))               \
  X(Button2Url, engine::Value(""))                \
  X(FocusType, engine::Value(0))                  \
  X(DisplayFrequence, engine::Value(0))           \
  X(GameList, engine::Value::list())              \
  X(PlayFrequence, engine::Value(0))

class Bulletin {
 public:
  static constexpr std::string_view kDumpLabel = "Bulletin";

  // The record with every field at its default.
  static engine::Value baseInfo();
  // A value as the text it shows (a number in its shortest form).
  static std::string textOf(const engine::Value& v);

  // Defaults, then setInfo(object).
  explicit Bulletin(const engine::Value& object = engine::Value::record());
  static std::shared_ptr<Bulletin> create(const engine::Value& object) { return std::make_shared<Bulletin>(object); }

#define HALL_BULLETIN_ACCESS(name, def)                                   \
  const engine::Value& get##name() const { return info_[#name]; }        \
  void set##name(engine::Value v) { info_[#name] = std::move(v); }
  HALL_BULLETIN_FIELDS(HALL_BULLETIN_ACCESS)
#undef HALL_BULLETIN_ACCESS

  // The guid as the text every identity test compares.
  std::string guid() const { return textOf(getGuid()); }
  // Priority as a number (0 for anything else).
  double priority() const;

  // false, and nothing changes, for a name that is no field.
  bool setParam(std::string_view field, engine::Value value);
  // Null for a name that is no field.
  const engine::Value* getParam(std::string_view field) const;

  // The JSON object's keys by the server's names, then transRewards.
  void setInfo(const engine::Value& object);
  // Keys that are field names, as they are.
  void setInfo_(const engine::Value& object);
  // "1,100;2,5" -> [{m_id "1", m_num "100"}, {m_id "2", m_num "5"}].
  void transRewards();
  void dump(std::string_view label = kDumpLabel) const;

  const engine::Value& info() const { return info_; }

 private:
  engine::Value info_;
};

}  // namespace hall
