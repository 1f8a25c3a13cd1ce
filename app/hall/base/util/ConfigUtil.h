#pragma once
// Design tables and their accessors, and the small text helpers that go with
// them (code pages, RSA, splitting, CSV, JSON).
//
// A design table is a JSON data file "app/hall/config/design/<Name>" found
// through the search paths, so an updated copy takes the place of the packaged
// one. A keyed table is a JSON object (integer keys written in decimal); a
// list table is a JSON array. Tables are loaded on first use and shared: every
// reader of a name gets the same rows, and a field a reader adds to a row
// (the `id` of a function node) is seen by all later readers.
//
// Broken design data (a table without a file, a missing string row,
// malformed JSON or CSV, an id that is not a number) is a run-time error: the
// accessors named as the hall calls them throw DesignError, which the frame
// loop's guard reports. A caller that carries on without the data uses the
// look-ups that give a DesignResult instead, with the reason as a value.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/hall/base/define/Macro.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace hall {

// The function nodes that the hall server opened for this player: absent
// until the first function-switch notice, replaced whole by each one. The
// login controller owns it (the application context's slot); this only reads.
using FuncOpenList = std::optional<std::set<int>>;

class DesignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A look-up in the design data, read like std::optional: absent when there is
// no such row. When the data itself is broken it is absent as well, and
// error() says why.
template <typename T>
class DesignResult {
 public:
  DesignResult() = default;
  DesignResult(std::nullopt_t) {}
  DesignResult(T value) : value_(std::move(value)) {}
  DesignResult(std::optional<T> value) : value_(std::move(value)) {}
  static DesignResult broken(std::string why) {
    DesignResult r;
    r.error_ = std::move(why);
    return r;
  }

  explicit operator bool() const { return value_.has_value(); }
  bool has_value() const { return value_.has_value(); }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  const std::optional<T>& optional() const { return value_; }
  // Empty unless the data is broken.
  const std::string& error() const { return error_; }
  // The answer, or DesignError for broken data.
  std::optional<T> orThrow() && {
    if (!error_.empty()) throw DesignError(error_);
    return std::move(value_);
  }

  friend bool operator==(const DesignResult& r, const std::optional<T>& v) { return r.value_ == v; }

 private:
  std::optional<T> value_;
  std::string error_;
};

// ---- Texts and encodings -------------------------------------------------

// GBK to UTF-8 (server texts in the local code page). A byte sequence that is
// not GBK becomes U+FFFD, so nothing after it is lost.
std::string A2U(std::string_view gbk);
// UTF-8 to GBK: a Chinese character takes two bytes, which callers use as its
// display width. A character GBK lacks, or invalid UTF-8, becomes "?".
std::string U2A(std::string_view utf8);
// RSA (PKCS#1 v1.5) with a public key given as base64 DER; texts longer than
// one block are encrypted block by block. The cipher text is base64. Absent,
// with a log line, when the key is missing or unusable.
std::optional<std::string> U2R(std::string_view text, std::string_view publicKeyBase64);

// Maximal runs of characters not in `separators`; never an empty piece.
std::vector<std::string> strSplit(std::string_view text, std::string_view separators);

std::string escapeCSV(std::string_view text);
std::string toCSV(const std::vector<std::string>& items);
// Line 1 is skipped, line 2 holds the titles ("name:type" keeps "name"),
// every later line is a record of texts (converted with A2U).
std::vector<engine::Value> fromCSV(std::string_view text);

// Absent unless given a non-empty text; malformed JSON throws.
std::optional<engine::Value> fromJson(std::string_view text);
std::optional<engine::Value> fromJson(const engine::Value& value);  // only a text decodes
// As fromJson, with malformed JSON as the reason.
DesignResult<engine::Value> jsonValue(std::string_view text);
DesignResult<engine::Value> jsonValue(const engine::Value& value);
inline DesignResult<engine::Value> jsonValue(const char* text) { return jsonValue(std::string_view(text)); }
inline DesignResult<engine::Value> jsonValue(const std::string& text) { return jsonValue(std::string_view(text)); }
inline std::optional<engine::Value> fromJson(const char* text) { return fromJson(std::string_view(text)); }
inline std::optional<engine::Value> fromJson(const std::string& text) { return fromJson(std::string_view(text)); }
std::string toJson(const engine::Value& value);

// key = last path component with every run of 'd' and '.' made one '_'.
void loadRes2Table(std::map<std::string, std::string>& out, const std::vector<std::string>& paths);

// ---- Design tables ----------------------------------------------------------

struct TipRow {
  int type = 0;  // 1 toast, 2 success alert, 3 error alert, 4 tips alert
  std::string tip;
  std::string title;  // "" for the default title
};

struct PublicInfo {
  engine::Value value;
  engine::Value describe;
  engine::Value limit;
};

struct QuickEntry {
  std::int64_t nodeId = 0;
  std::int64_t option = 0;
};

class ConfigUtil {
 public:
  using Table = std::shared_ptr<engine::Value>;
  // Portal id -> entry-scene module path (the game catalogue's table).
  using EnterScenePath = std::function<std::optional<std::string>(std::int64_t portalId)>;

  static constexpr std::string_view kDesignFolder = "app/hall/config/design/";
  // Node ids above this are games: always shown.
  static constexpr std::int64_t kGameKindIdMin = 100000;

  ConfigUtil(const engine::FileUtils& files, const FuncOpenList& openList, std::int64_t productId,
             bool debugMode = false);

  void setProductId(std::int64_t productId) { productId_ = productId; }
  std::int64_t productId() const { return productId_; }
  void setDebugMode(bool on) { debugMode_ = on; }
  void setRsaPublicKey(std::string key) { rsaPublicKey_ = std::move(key); }

  // The shared table; throws DesignError when it has no file or is malformed.
  Table fromDesign(std::string_view name);
  // The shared table, or why there is none.
  DesignResult<Table> designTable(std::string_view name);
  // The next fromDesign of the name reads the file again. Readers that still
  // hold the old table keep it alive; row pointers handed out for it stay
  // valid only while someone holds the table.
  void removeDesign(std::string_view name);
  bool isCached(std::string_view name) const;

  // UI string of table value_<table>; a row without a value gives "".
  std::string STR(std::int64_t id, int table = 1);
  std::string STR(std::string_view digits, int table = 1);
  std::string STR(const char* digits, int table = 1) { return STR(std::string_view(digits), table); }
  // As STR, with a missing table or row as the reason.
  DesignResult<std::string> uiString(std::int64_t id, int table = 1);

  // Result codes (0 and below) and local tip ids (above 0).
  std::optional<TipRow> getErrorTipById(std::int64_t id);
  std::optional<TipRow> getErrorTipById(std::string_view digits);
  std::optional<TipRow> getErrorTipById(const engine::Value& id);  // null: absent
  std::optional<TipRow> getErrorTipById(const char* digits) { return getErrorTipById(std::string_view(digits)); }
  std::optional<TipRow> getErrorTipById(const std::string& digits) { return getErrorTipById(std::string_view(digits)); }
  DesignResult<TipRow> errorTip(std::int64_t id);

  std::optional<PublicInfo> getPublicInfor(std::string_view key);
  DesignResult<PublicInfo> publicInfo(std::string_view key);
  std::optional<std::int64_t> getPortalIDByProductID(std::int64_t productId);
  DesignResult<std::int64_t> portalId(std::int64_t productId);
  std::optional<std::string> getEnterScenePathByProductID(std::int64_t productId, const EnterScenePath& lookup);
  std::optional<QuickEntry> getQuickEntry();

  // Function nodes of the current product. Pointers are into the shared table.
  Table getFunctionData();
  engine::Value* fromFunction(std::int64_t nodeId);
  std::optional<std::vector<engine::Value*>> getChildrenById(std::int64_t nodeId,
                                                             std::optional<std::int64_t> entryType = {});
  // 0 show, 1 hide, 2 grey; absent for a node without a row once switches arrived.
  std::optional<int> getFuncOpenStatus(std::int64_t nodeId);

  std::optional<std::string> U2R(std::string_view text) const;
  // "data/<fileName>" through the search paths, read as CSV.
  std::vector<engine::Value> fromDB(std::string_view fileName) const;

 private:
  const engine::Value* tableRow(const Table& table, std::string_view key) const;
  Table productNodeTable(bool logMissing);

  const engine::FileUtils& files_;
  const FuncOpenList& openList_;
  std::int64_t productId_;
  bool debugMode_;
  std::string rsaPublicKey_{GlobalDefine::RsaPublicKey};  // the build's key until one is set
  std::unordered_map<std::string, Table> cache_;
  Table platformErrCode_;  // VjoErrorCodeCfg, set on first use
  Table localErrCode_;     // VjoTextTipsCfg, set on first use
};

// Strict integer text ("-11", "5"); throws DesignError otherwise.
std::int64_t parseIdText(std::string_view digits);

}  // namespace hall
