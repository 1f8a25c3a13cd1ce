/*
 * Checks a web address and hands it to a separate browser process. The opening path first collects
 * ended children, then refuses unfit addresses, then spawns the program and remembers its pid.
 * Later calls to reap drop that pid once the child has ended. Log lines get only the scheme and
 * host, taken by the same split that decides whether an address is acceptable.
 */
#include "native/UrlOpener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "engine/base/Log.h"

extern char** environ;

namespace native {
namespace {

struct Parts {
  std::string_view scheme, host;
};

// The parts are views into url and must not outlive it.
std::optional<Parts> split(std::string_view url) {
  std::string_view scheme;
  if (url.starts_with("https://"))
    scheme = "https";
  else if (url.starts_with("http://"))
    scheme = "http";
  else
    return std::nullopt;
  std::string_view rest = url.substr(scheme.size() + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // Colons inside brackets belong to the IPv6 address, so "[::1]:80" is cut at the bracket and
  // gives "[::1]". A bare "[]" has size 2 and is refused.
  if (host.starts_with('[')) {
    auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = host.substr(0, close + 1);
    if (host.size() <= 2) return std::nullopt;
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return std::nullopt;
  return Parts{scheme, host};
}

}  // namespace

bool isOpenableUrl(std::string_view url) {
  if (std::any_of(url.begin(), url.end(), [](char c) {
        // Plain char may be signed; without the cast the bytes of UTF-8 text would be negative and
        // count as control characters.
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
      }))
    return false;
  return split(url).has_value();
}

std::string describeUrl(std::string_view url) {
  auto parts = isOpenableUrl(url) ? split(url) : std::nullopt;
  if (!parts) return "(refused address)";
  return std::string(parts->scheme) + " " + std::string(parts->host);
}

bool XdgUrlOpener::open(std::string_view url) {
  reap();
  if (!isOpenableUrl(url)) {
    engine::log::warn("UrlOpener: address refused, length", url.size());
    return false;
  }
  // The view need not end in a null character, which argv needs, so the address is copied.
  std::string arg(url);
  char* argv[] = {program_.data(), arg.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // Nothing of ours reaches the browser but the console: no sockets, no
  // store, no files.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so these two are set back to their defaults; the
  // empty mask likewise unblocks what the calling thread had blocked.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program_.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number itself, hence strerror(rc) and not errno.
  if (rc != 0) {
    engine::log::warn("UrlOpener: cannot start", program_, std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  engine::log::print("UrlOpener: opening", describeUrl(url));
  return true;
}

std::size_t XdgUrlOpener::reap() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    // waitpid gives 0 for a child still running, which stays listed. ECHILD means there is no such
    // child left to wait for, so its pid is dropped as well.
    return r == pid || (r < 0 && errno == ECHILD);
  });
  return children_.size();
}

}  // namespace native
