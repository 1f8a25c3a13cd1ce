// Every catalogue message with a secret field, sent by the client and pushed
// by the local hall server with sample values, printed on the way the way a
// careless handler would: no sample value reaches the console or the log
// file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/hall/base/log/LogUtil.h"
#include "app/hall/base/network/ConnectManager.h"
#include "app/hall/base/network/MessagePrinter.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/network/testsupport/SocketTestEnv.h"
#include "app/hall/config/code/ConsoleMirror.h"
#include "engine/base/Log.h"
#include "engine/base/LogSecrets.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/Fields.h"

namespace hall {
namespace {

using engine::Value;

// Tells whether a message holds a secret field directly or inside a nested struct. A struct type
// without a descriptor counts as having none.
bool hasSecret(const Protocol& protocol, const Descriptor& d, int depth = 0) {
  // Levels 0 to 4 are searched, which also ends the recursion for a struct type that contains
  // itself.
  if (depth > 4) return false;
  for (const FieldRow& row : d.rows) {
    if (row.secret) return true;
    if (row.type == WireType::Struct)
      if (const Descriptor* s = protocol.getProtocal(row.typeName); s && hasSecret(protocol, *s, depth + 1)) return true;
  }
  return false;
}

// Fields by name: a distinct sample for every secret, empty values elsewhere.
class Samples {
 public:
  explicit Samples(const Protocol& protocol) : protocol_(protocol) {}

  // Builds the record to send, following nested structs the same way as hasSecret. A struct
  // without any secret still appears, as an empty record.
  Value fields(const Descriptor& d, int depth = 0) {
    Value out = Value::record();
    for (const FieldRow& row : d.rows) {
      // The hidden row is the first of the descriptor and is not a field that callers fill, so it
      // gets no value.
      if (d.hasHiddenRow && &row == &d.rows.front()) continue;
      Value v;
      if (row.type == WireType::Struct) {
        const Descriptor* s = protocol_.getProtocal(row.typeName);
        // Stops at unknown struct types and at deep nesting; the field is then left out like any
        // other without a sample.
        if (!s || depth > 4) continue;
        v = fields(*s, depth + 1);
      } else if (row.secret) {
        v = sample(row);
      } else {
        continue;  // the devserver fills the type's empty value
      }
      // An array field gets exactly one element, which is enough for its secret to pass through
      // encoding and printing.
      out[row.name] = row.isArray() ? Value::list({std::move(v)}) : std::move(v);
    }
    return out;
  }
  const std::vector<std::string>& all() const { return all_; }

 private:
  // Makes a value that can be found again by plain text search. The counter keeps samples apart:
  // the first one as a string starts with S3cr3t-1-, the second as an Int is 700000002, the third
  // as another type is 4003. Each is remembered in the decimal or text form in which a log line
  // would show it.
  Value sample(const FieldRow& row) {
    ++n_;
    Value v;
    switch (row.type) {
      case WireType::String: v = "S3cr3t-" + std::to_string(n_) + "-" + row.name; break;
      case WireType::Int:
      case WireType::UInt: v = 700000000 + n_; break;
      default: v = 4000 + n_; break;
    }
    all_.push_back(v.isString() ? v.asString() : std::to_string(v.asInt()));
    return v;
  }
  const Protocol& protocol_;
  int n_ = 0;
  std::vector<std::string> all_;
};

TEST(SecretLogLoopback, NoSecretValueReachesConsoleOrFile) {
  engine::log::forgetSecrets();
  testing::CatalogueProtocol catalogue;
  const Protocol& protocol = catalogue.protocol();
  engine::testing::TempDir dir;
  LogUtil::Options options;
  options.writablePath = dir.path();
  // The log file lives in the temporary folder, so the search at the end reads nothing but this
  // run.
  LogUtil file(options);
  ConsoleMirror mirror;
  mirror.install();
  mirror.attach(file);
  engine::log::Capture console;

  testing::SocketTestEnv net;
  MsgEvent bus;
  devserver::DevServer server(protocol);
  ASSERT_TRUE(server.start()) << server.error();
  net.settle = server.settler();
  ConnectManager manager(net.env, protocol, bus);
  MessagePrinter printer(protocol);
  std::vector<std::string> received;
  // Prints each arriving message in three ways: through the printer, as a raw dump to the console
  // and as a raw dump to the file. The raw dumps go around the printer, so masking there would not
  // be enough to pass.
  manager.setMessageSink([&](const ConnectionId&, const std::string& name, const Value& msgs) {
    received.push_back(name);
    engine::log::print("received", printer.format({name, msgs}));
    engine::log::print("handler dump", name, msgs.dump());  // what a careless handler might print
    file.writeLog("handler record", name, msgs.dump());
  });
  ASSERT_TRUE(manager.connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
  ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectSvr("LOBBY_SERVER") == true; }));
  // A push goes to the clients the server has already taken, so the first one would be lost if it
  // were sent before this.
  ASSERT_TRUE(server.hall().waitForConnected(1));

  Samples samples(protocol);
  std::vector<std::string> sent, pushed;
  for (const std::string& name : protocol.descriptorNames()) {
    const Descriptor* d = protocol.getProtocal(name);
    // Skips descriptors that have no hidden row and messages without a secret; the rest of the
    // catalogue is covered without a list to maintain.
    if (!d || !d->hasHiddenRow || !hasSecret(protocol, *d)) continue;
    Value fields = samples.fields(*d);
    // Sending takes values by position, so the named fields are converted and the ones without a
    // sample are filled in.
    Value::List values = devserver::valuesFor(protocol, name, fields);
    // The name gives the direction: CS_H2C_LastGame_Nty contains 2C_ and would be pushed by the
    // server, while CS_C2H_LoginReq does not and would be sent by the client.
    if (name.find("2C_") != std::string::npos) {
      server.hall().push(name, fields);
      pushed.push_back(name);
    } else {
      engine::log::print("sending", printer.formatOutgoing(name, values));
      ASSERT_EQ(manager.send2Server("LOBBY_SERVER", name, values), SendResult::Ok) << name;
      sent.push_back(name);
    }
  }
  // Without these two checks the test would pass with nothing sent or pushed, for example if no
  // field were marked as secret any more.
  ASSERT_FALSE(sent.empty());
  ASSERT_FALSE(pushed.empty());
  ASSERT_TRUE(net.pumpUntil([&] { return received.size() >= pushed.size(); }, 200));
  // Comparing the whole lists shows that every push was decoded, once and in order, and so went
  // through the sink's print calls.
  EXPECT_EQ(received, pushed);
  for (const std::string& name : sent) EXPECT_TRUE(server.hall().waitFor(name)) << name;
  // Both sides went through the real codec and their own log lines.
  file.flush();

  // The file is read back after the flush, so lines still held in memory are part of the search.
  std::ifstream in(file.currentFilePath());
  std::stringstream text;
  text << in.rdbuf();
  const std::string logged = text.str();
  // Finding the mask and, below, the handler's own text proves that the lines were really written;
  // an empty log would contain no secret either.
  EXPECT_NE(logged.find("[redacted]"), std::string::npos);
  std::string consoleText;
  for (const std::string& line : console.lines()) consoleText += line + "\n";
  EXPECT_NE(consoleText.find("handler dump"), std::string::npos);
  // Each sample is searched in both outputs. Failing here prints the sample, whose text names the
  // field when it is a string.
  for (const std::string& secret : samples.all()) {
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
    EXPECT_EQ(consoleText.find(secret), std::string::npos) << secret;
  }
  // The mirror lets go of the log file while that object is still alive.
  mirror.detach();
}

}  // namespace
}  // namespace hall
