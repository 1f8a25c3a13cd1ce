#pragma once
// Opens a web address in the system browser. XdgUrlOpener starts xdg-open
// with the address as its one argument, never through a shell, and only for
// http and https addresses with a host and no blank or control character.
// The child inherits nothing of ours but the standard output and error
// (input is /dev/null) and is collected without blocking: poll() reaps what
// has ended, so no zombie stays behind.
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace native {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False when the address is refused or nothing could be started.
  [[nodiscard]] virtual bool open(std::string_view url) = 0;
  // Called from the frame loop now and then.
  virtual void poll() {}
};

// An http or https address with a host and no blank or control character.
bool isOpenableUrl(std::string_view url);
// "https example.com" for the log: the scheme and host only.
std::string describeUrl(std::string_view url);

class XdgUrlOpener final : public UrlOpener {
 public:
  // program: found through PATH unless it holds a "/".
  explicit XdgUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  ~XdgUrlOpener() override { reap(); }
  XdgUrlOpener(const XdgUrlOpener&) = delete;
  XdgUrlOpener& operator=(const XdgUrlOpener&) = delete;

  [[nodiscard]] bool open(std::string_view url) override;
  void poll() override { reap(); }
  // Collects the children that have ended; gives how many still run.
  std::size_t reap();
  const std::vector<pid_t>& running() const { return children_; }

 private:
  std::string program_;
  std::vector<pid_t> children_;
};

}  // namespace native
