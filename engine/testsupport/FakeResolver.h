#pragma once
// A scripted Resolver: answers are handed out in order, the last one
// repeating; every asked host is recorded.
#include <deque>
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

  Resolution resolve(std::string_view host) override {
    asked_.emplace_back(host);
    if (script_.empty()) return {{}, "no scripted answer"};
    Resolution r = script_.front();
    if (script_.size() > 1) script_.pop_front();
    return r;
  }

  const std::vector<std::string>& asked() const { return asked_; }

 private:
  std::deque<Resolution> script_;
  std::vector<std::string> asked_;
};

}  // namespace engine::testing
