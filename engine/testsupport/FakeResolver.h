#pragma once
// A scripted Resolver: answers are handed out in order, the last one
// repeating; every asked host is recorded. An answer can be held back for a
// number of polls, as a look-up that takes a while.
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/network/Resolver.h"

namespace engine::testing {

class FakeResolver final : public Resolver {
 public:
  void answer(Resolution r) { script_.push_back(std::move(r)); }
  void answerAddresses(std::vector<ResolvedAddress> addresses) { answer({std::move(addresses), {}}); }
  void answerError(std::string error) { answer({{}, std::move(error)}); }
  // Each later look-up answers only at its n-th poll (0: at once).
  void holdFor(int polls) { holdPolls_ = polls; }

  Ticket start(std::string_view host) override {
    asked_.emplace_back(host);
    Resolution r{{}, "no scripted answer"};
    if (!script_.empty()) {
      r = script_.front();
      if (script_.size() > 1) script_.pop_front();
    }
    Ticket t = next_++;
    pending_.emplace(t, Pending{std::move(r), holdPolls_});
    return t;
  }

  std::optional<Resolution> poll(Ticket ticket) override {
    auto it = pending_.find(ticket);
    if (it == pending_.end()) return Resolution{{}, "no such look-up"};
    if (it->second.polls-- > 0) return std::nullopt;
    Resolution r = std::move(it->second.answer);
    pending_.erase(it);
    return r;
  }

  void cancel(Ticket ticket) override {
    if (pending_.erase(ticket)) ++cancelled_;
  }

  const std::vector<std::string>& asked() const { return asked_; }
  std::size_t running() const { return pending_.size(); }
  int cancelled() const { return cancelled_; }

 private:
  struct Pending {
    Resolution answer;
    int polls;
  };
  std::deque<Resolution> script_;
  std::vector<std::string> asked_;
  std::map<Ticket, Pending> pending_;
  Ticket next_ = 1;
  int holdPolls_ = 0;
  int cancelled_ = 0;
};

}  // namespace engine::testing
