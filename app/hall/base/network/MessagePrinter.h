#pragma once
// MessagePrinter: one-line text of a message for debug logs, with every
// field that the catalogue marks secret shown as *** (passwords, SRP-6
// values, tokens must never reach a log).
//
//   CS_C2L_LoginReq {m_vectCustomParam: [], m_strAccountName: "bob", m_strSRPA: ***}
#include <string>
#include <string_view>

#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/Protocol.h"
#include "engine/base/Value.h"

namespace hall {

class MessagePrinter {
 public:
  explicit MessagePrinter(const Protocol& protocol) : protocol_(protocol) {}

  // A decoded message.
  std::string format(const DecodedMessage& message) const;
  // Values about to be sent, named by the message's rows (hidden row skipped).
  std::string formatOutgoing(std::string_view name, const engine::Value::List& values) const;

 private:
  void value(std::string& out, const engine::Value& v, const Descriptor* structure) const;
  void record(std::string& out, const engine::Record& r, const Descriptor* descriptor) const;
  void outgoing(std::string& out, const Descriptor* descriptor, const engine::Value::List& values) const;
  bool secret(std::string_view field, const Descriptor* descriptor) const;

  const Protocol& protocol_;
};

}  // namespace hall
