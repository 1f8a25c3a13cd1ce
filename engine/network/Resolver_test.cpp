/*
 * Runs SystemResolver against a small UDP name server on the loopback address, so the name
 * look-ups here depend on no outside server. The fixture answers from its own thread, through()
 * turns its port into resolver options, and resolveNow() drives start() and poll() on the test's
 * thread until an answer or a deadline comes. The tests then compare addresses, error texts, frame
 * counts and the number of queries the server saw.
 */
#include "engine/network/Resolver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::AddressFamily;
using engine::ResolvedAddress;
using engine::Resolution;
using engine::SystemResolver;

// A name server on 127.0.0.1 that knows one name (an A record), answers
// every query after a delay, or never.
class LocalDnsServer {
 public:
  // Port 0 lets the kernel pick a free port, which getsockname reads back for servers(). The
  // thread starts last because run() needs the bound socket.
  LocalDnsServer(std::string name, std::string ipv4, std::chrono::milliseconds delay, bool silent = false)
      : name_(std::move(name)), ipv4_(std::move(ipv4)), delay_(delay), silent_(silent) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      ADD_FAILURE() << "cannot bind the name server";
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~LocalDnsServer() {
    // The loop sees the flag once its 5 ms wait ends. Joining before the close keeps run() from
    // using a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string servers() const { return "127.0.0.1:" + std::to_string(port_); }
  int queries() const { return queries_; }

 private:
  // A reply held back until its time, so that a delay on one query does not stop the loop from
  // receiving others.
  struct Due {
    Clock::time_point at;
    std::string reply;
    sockaddr_in to;
  };

  void run() {
    std::vector<Due> due;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The short wait bounds both how late a due reply goes out and how long the destructor
      // waits.
      if (::poll(&p, 1, 5) > 0) {
        char buf[512];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // A DNS header takes 12 bytes; anything shorter, and a failed receive (-1), is ignored.
        if (n > 12) {
          // Silent servers count too, so a test can tell an unanswered query from one never sent.
          ++queries_;
          if (!silent_) due.push_back({Clock::now() + delay_, reply(std::string(buf, static_cast<std::size_t>(n))), from});
        }
      }
      for (auto it = due.begin(); it != due.end();) {
        if (Clock::now() < it->at) {
          ++it;
          continue;
        }
        ::sendto(fd_, it->reply.data(), it->reply.size(), 0, reinterpret_cast<const sockaddr*>(&it->to), sizeof it->to);
        it = due.erase(it);
      }
    }
  }

  // The question is copied back; an A query for the known name gets its
  // address, any other known-name query no record, an unknown name NXDOMAIN.
  std::string reply(const std::string& query) const {
    // The name follows the header as labels, each a length byte and its text, ended by a zero
    // byte. For "hall.test" the position goes 12, 17, 22; the zero byte, type and class then take
    // five bytes, so the question ends at 27.
    std::size_t at = 12;
    std::string qname;
    while (at < query.size() && query[at] != 0) {
      const auto n = static_cast<unsigned char>(query[at]);
      if (!qname.empty()) qname += '.';
      qname += query.substr(at + 1, n);
      at += n + 1u;
    }
    const std::size_t questionEnd = at + 5;
    if (questionEnd > query.size()) return {};
    const int type = (static_cast<unsigned char>(query[at + 1]) << 8) | static_cast<unsigned char>(query[at + 2]);
    const bool known = qname == name_;
    const bool answer = known && type == 1;
    // The first two bytes are the query's id, which the client needs to match the reply to its
    // query.
    std::string r = query.substr(0, 2);
    r += '\x81';
    r += known ? '\x80' : '\x83';
    // The explicit lengths keep the zero bytes, at which a plain literal would end. The answer
    // count is 1 only when a record is appended below.
    r += std::string("\x00\x01\x00", 3) + (answer ? '\x01' : '\x00') + std::string(4, '\0');
    r += query.substr(12, questionEnd - 12);
    if (answer) {
      r += std::string("\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04", 12);
      in_addr ip{};
      ::inet_pton(AF_INET, ipv4_.c_str(), &ip);
      // inet_pton already stores network byte order, so the four bytes go in unchanged.
      r.append(reinterpret_cast<const char*>(&ip), 4);
    }
    return r;
  }

  std::string name_, ipv4_;
  std::chrono::milliseconds delay_;
  bool silent_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  // Shared between the test's thread and the server's, hence atomic; the name, address, delay and
  // silence are fixed before the thread starts.
  std::atomic<bool> stop_{false};
  std::atomic<int> queries_{0};
  std::thread thread_;
};

// By default the hosts file is left out, so the machine's own entries cannot answer. A single try
// keeps a look-up that gets no reply short.
SystemResolver::Options through(const LocalDnsServer& dns, bool hostsFile = false, int timeoutMs = 300) {
  SystemResolver::Options o;
  o.servers = dns.servers();
  o.hostsFile = hostsFile;
  o.timeoutMs = timeoutMs;
  o.tries = 1;
  return o;
}

// Polls a look-up as the frame loop does, one poll a frame of 5 ms; the
// bound only keeps a broken resolver from hanging the run.
struct Polled {
  Resolution answer;
  int frames = 0;
  Clock::duration longestPoll{};
};

// An answer already stored by start() gives frames == 1. Only poll() is timed, not start() or the
// sleep.
Polled resolveNow(engine::Resolver& resolver, std::string_view host) {
  Polled p;
  auto ticket = resolver.start(host);
  auto deadline = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    ++p.frames;
    auto t0 = Clock::now();
    auto answer = resolver.poll(ticket);
    p.longestPoll = std::max(p.longestPoll, Clock::now() - t0);
    if (answer) {
      p.answer = *answer;
      return p;
    }
    if (Clock::now() > deadline) {
      p.answer = {{}, "look-up did not end"};
      return p;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(SystemResolver, NumericAddressesAnswerAtTheFirstPollWithTheirFamily) {
  SystemResolver resolver;
  auto v4 = resolveNow(resolver, "127.0.0.1");
  ASSERT_TRUE(v4.answer.ok()) << v4.answer.error;
  EXPECT_EQ(v4.frames, 1);
  EXPECT_EQ(v4.answer.addresses, (std::vector<ResolvedAddress>{{AddressFamily::IPv4, "127.0.0.1"}}));
  EXPECT_FALSE(v4.answer.hasIPv6());
  auto v6 = resolveNow(resolver, "::1");
  ASSERT_TRUE(v6.answer.ok()) << v6.answer.error;
  EXPECT_EQ(v6.frames, 1);
  EXPECT_EQ(v6.answer.addresses, (std::vector<ResolvedAddress>{{AddressFamily::IPv6, "::1"}}));
  EXPECT_TRUE(v6.answer.hasIPv6());
  // The length 3 keeps the embedded zero byte; start() must refuse it, as c_str() would pass on
  // just "a".
  for (std::string bad : {std::string(), std::string("a\0b", 3)}) {
    auto r = resolveNow(resolver, bad);
    EXPECT_FALSE(r.answer.ok());
    EXPECT_FALSE(r.answer.error.empty());
  }
}

// The name server takes a second; the frames poll on meanwhile and no poll
// waits for it.
TEST(SystemResolver, FramesGoOnWhileTheNameServerTakesASecond) {
  LocalDnsServer dns("hall.test", "10.1.2.3", std::chrono::milliseconds(1000));
  // The 5000 ms time-out has to exceed the server's 1000 ms delay, since there is only one try.
  SystemResolver resolver(through(dns, false, 5000));
  auto began = Clock::now();
  auto r = resolveNow(resolver, "hall.test");
  ASSERT_TRUE(r.answer.ok()) << r.answer.error;
  EXPECT_EQ(r.answer.addresses, (std::vector<ResolvedAddress>{{AddressFamily::IPv4, "10.1.2.3"}}));
  EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(1000));
  // At 5 ms a frame, a second holds at most about 200 frames; 50 leaves room for a slow machine.
  EXPECT_GT(r.frames, 50);
  EXPECT_LT(r.longestPoll, std::chrono::milliseconds(50));
}

TEST(SystemResolver, UnknownNamesAndSilentServersEndInAnError) {
  LocalDnsServer dns("hall.test", "10.1.2.3", std::chrono::milliseconds(0));
  SystemResolver resolver(through(dns));
  auto unknown = resolveNow(resolver, "other.test");
  EXPECT_FALSE(unknown.answer.ok());
  EXPECT_FALSE(unknown.answer.error.empty());

  LocalDnsServer silent("hall.test", "10.1.2.3", std::chrono::milliseconds(0), true);
  SystemResolver waiting(through(silent));
  auto none = resolveNow(waiting, "hall.test");
  EXPECT_FALSE(none.answer.ok());
  // This text comes from resolveNow() giving up, so the error must be the resolver's own.
  EXPECT_NE(none.answer.error, "look-up did not end");
  EXPECT_GT(silent.queries(), 0);
}

// The file and the server give different addresses for "hall.test", so the result shows which one
// answered. "board" checks an alias behind a tab.
TEST(SystemResolver, TheHostsFileAnswersBeforeTheServersAreAsked) {
  engine::testing::TempDir dir;
  const std::string hosts = dir / "hosts";
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(hosts, "# test hosts\n10.9.8.7 hall.test\n10.5.5.5\tboard.test board\n"));
  LocalDnsServer dns("hall.test", "10.1.2.3", std::chrono::milliseconds(0));
  SystemResolver::Options options = through(dns, true);
  options.hostsPath = hosts;
  SystemResolver resolver(options);
  for (const auto& [name, ip] : {std::pair{"hall.test", "10.9.8.7"}, {"board", "10.5.5.5"}}) {
    auto local = resolveNow(resolver, name);
    ASSERT_TRUE(local.answer.ok()) << name << ": " << local.answer.error;
    ASSERT_EQ(local.answer.addresses.size(), 1u) << name;
    EXPECT_EQ(local.answer.addresses[0].ip, ip);
  }
  EXPECT_EQ(dns.queries(), 0);
  // A name the file lacks goes on to the servers.
  auto served = resolveNow(resolver, "other.test");
  // The server does not know this name either; the query count is what shows it was asked.
  EXPECT_FALSE(served.answer.ok());
  EXPECT_GT(dns.queries(), 0);
}

// c-ares cannot stop one query: its late answer must go nowhere, and the
// look-ups after it get their own.
TEST(SystemResolver, ACancelledLookUpIsSpentAndItsLateAnswerDropped) {
  // The 200 ms delay leaves the first poll without an answer, yet stays under the 300 ms time-out.
  LocalDnsServer dns("hall.test", "10.1.2.3", std::chrono::milliseconds(200));
  SystemResolver resolver(through(dns));
  auto first = resolver.start("hall.test");
  ASSERT_FALSE(resolver.poll(first));
  resolver.cancel(first);
  // cancel() erased the entry, so poll() reports an error at once instead of seeming to wait
  // forever.
  auto spent = resolver.poll(first);
  ASSERT_TRUE(spent);
  EXPECT_FALSE(spent->ok());
  auto next = resolveNow(resolver, "hall.test");
  EXPECT_TRUE(next.answer.ok()) << next.answer.error;
  // A look-up under way when the resolver goes is ended with it.
  auto pending = resolver.start("hall.test");
  // Locals are destroyed in reverse order, so the resolver ends this look-up while the server
  // still runs.
  EXPECT_FALSE(resolver.poll(pending));
}

}  // namespace
