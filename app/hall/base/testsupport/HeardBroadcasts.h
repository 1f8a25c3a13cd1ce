#pragma once
// Broadcasts a test listens for, heard as "NAME arg0 arg1 ..." in order.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Value.h"

namespace hall::testing {

struct Heard {
  MsgOwner owner;
  std::vector<std::string> lines;
  Heard(MsgEvent& bus, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
      bus.addMsgCallBack(owner, n, [this](std::string_view name, const MsgArgs& args) {
        std::string line(name);
        for (const engine::Value& a : args) line += " " + a.dump();
        lines.push_back(line);
      });
  }
};

}  // namespace hall::testing
