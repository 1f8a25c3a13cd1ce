/*
 * Holds secret field names and secret values in one store for the whole process and searches texts
 * for them. The note functions fill it, namesSecret and carriesSecretValue look for a match, and
 * maskSecrets rewrites a line. One mutex guards both collections; the two atomic flags let a
 * search return without locking while its collection is empty.
 */
#include "engine/base/LogSecrets.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <set>

namespace engine::log {
namespace {

struct Secrets {
  std::mutex mutex;
  std::set<std::string, std::less<>> names;  // lower case
  std::deque<std::string> values;            // oldest first
  // Lines are masked on every write: an empty store must cost nothing.
  std::atomic<bool> anyValue{false};
  std::atomic<bool> anyName{false};
};

Secrets& secrets() {
  static Secrets s;
  return s;
}

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 text pass unchanged.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is folded. lowerWord must be in lower case already, which noteSecretName sees to.
bool containsFolded(std::string_view text, std::string_view lowerWord) {
  return std::search(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
                     [](char a, char b) { return fold(a) == b; }) != text.end();
}

}  // namespace

void noteSecretName(std::string_view fieldName) {
  // An empty name would be found in any non-empty text, and namesSecret would then answer true for
  // it.
  if (fieldName.empty()) return;
  std::string lower(fieldName);
  std::transform(lower.begin(), lower.end(), lower.begin(), fold);
  Secrets& s = secrets();
  std::lock_guard lock(s.mutex);
  s.names.insert(std::move(lower));
  s.anyName = true;
}

void noteSecretValue(std::string_view value) {
  if (value.size() < kMinSecretLength) return;
  Secrets& s = secrets();
  std::lock_guard lock(s.mutex);
  // A value noted again keeps its old place in the queue; it does not become the newest.
  if (std::find(s.values.begin(), s.values.end(), value) != s.values.end()) return;
  s.values.emplace_back(value);
  if (s.values.size() > kKeptValues) s.values.pop_front();
  s.anyValue = true;
}

bool namesSecret(std::string_view text) {
  Secrets& s = secrets();
  if (!s.anyName) return false;
  std::lock_guard lock(s.mutex);
  return std::any_of(s.names.begin(), s.names.end(), [&](const std::string& n) { return containsFolded(text, n); });
}

bool carriesSecretValue(std::string_view text) {
  Secrets& s = secrets();
  if (!s.anyValue) return false;
  std::lock_guard lock(s.mutex);
  return std::any_of(s.values.begin(), s.values.end(),
                     [&](const std::string& v) { return text.find(v) != std::string_view::npos; });
}

bool maskSecrets(std::string_view line, std::string* out) {
  Secrets& s = secrets();
  if (!s.anyValue) return false;
  std::lock_guard lock(s.mutex);
  bool masked = false;
  std::string text;
  for (const std::string& v : s.values) {
    // After a first replacement, later values are looked for in the rewritten text, so the
    // replacements add up.
    std::string_view current = masked ? std::string_view(text) : line;
    std::size_t at = current.find(v);
    if (at == std::string_view::npos) continue;
    std::string next;
    std::size_t from = 0;
    // With the value abcd, the line x=abcd; gives x= and the mask, from becomes 6, and the rest ;
    // is appended below.
    for (; at != std::string_view::npos; at = current.find(v, from)) {
      next.append(current.substr(from, at - from)).append(kMask);
      from = at + v.size();
    }
    next.append(current.substr(from));
    // current may be a view into text, so text is replaced only after the last read through
    // current.
    text = std::move(next);
    masked = true;
  }
  if (masked) *out = std::move(text);
  return masked;
}

void forgetSecrets() {
  Secrets& s = secrets();
  std::lock_guard lock(s.mutex);
  s.names.clear();
  s.values.clear();
  s.anyName = false;
  s.anyValue = false;
}

}  // namespace engine::log
