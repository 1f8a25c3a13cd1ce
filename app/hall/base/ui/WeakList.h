#pragma once
// An ordered list of views held weakly: entries whose view is gone are
// dropped whenever the list is read, so order rules apply to live entries.
#include <algorithm>
#include <memory>
#include <vector>

namespace hall {

template <typename T>
class WeakList {
 public:
  // Live entries, oldest first.
  std::vector<std::shared_ptr<T>> live() const {
    std::erase_if(items_, [](const std::weak_ptr<T>& w) { return w.expired(); });
    std::vector<std::shared_ptr<T>> out;
    out.reserve(items_.size());
    for (const auto& w : items_)
      if (auto v = w.lock()) out.push_back(std::move(v));
    return out;
  }
  void append(const std::shared_ptr<T>& item) {
    if (item) items_.push_back(item);
  }
  // Just before `last` when it is the newest live entry, else appended.
  void insertBeforeNewest(const std::shared_ptr<T>& item, const void* last) {
    if (!item) return;
    live();
    if (last && !items_.empty() && items_.back().lock().get() == last)
      items_.insert(items_.end() - 1, item);
    else
      items_.push_back(item);
  }
  // The first entry that is that very object; false when absent.
  bool remove(const T& item) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const std::weak_ptr<T>& w) { return w.lock().get() == &item; });
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
  }
  // Drops the newest live entry.
  void popNewest() {
    live();
    if (!items_.empty()) items_.pop_back();
  }

 private:
  mutable std::vector<std::weak_ptr<T>> items_;
};

}  // namespace hall
