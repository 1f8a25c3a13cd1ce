#pragma once
// The wait between two frames of a loopback test on a manual clock: real
// time passes only until every real peer is idle, so the manual clock never
// runs ahead of a server that is still answering (a 3 s time-out on the
// manual clock is 30 frames, which a busy machine may take longer to answer
// than) and no frame waits longer than the peers need.
//
// Idle: each socket server has read, answered and sent all it holds
// (DevServer::waitIdle), and each web client has no transfer on the wire
// except those a web server holds unanswered on purpose; what ended is
// called back by the next frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "engine/network/HttpClient.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"

namespace devserver::testing {

struct Peers {
  std::vector<const DevServer*> servers;
  std::vector<engine::HttpClient*> clients;
  // How many requests each web server holds on purpose (HttpDevServer::held).
  std::vector<std::function<std::size_t()>> held;
  std::chrono::milliseconds heldStep{3};

  void add(const HttpDevServer& web) {
    held.push_back([&web] { return web.held(); });
  }
  // The program's web client and the network core's, when it has its own.
  void addClientsOf(hall::AppContext& ctx) {
    clients.push_back(&ctx.http);
    if (ctx.network && &ctx.network->http() != &ctx.http) clients.push_back(&ctx.network->http());
  }

  // A client process against one socket server and one web server.
  static Peers of(const DevServer& server, hall::AppContext& ctx, const HttpDevServer& web) {
    Peers p{{&server}};
    p.addClientsOf(ctx);
    p.add(web);
    return p;
  }

  // A web client against one web server.
  static Peers of(engine::HttpClient& client, const HttpDevServer& web) {
    Peers p{{}, {&client}};
    p.add(web);
    return p;
  }

  // False (and a test failure) when the peers are still busy after limit.
  bool settle(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (const DevServer* s : servers)
      if (!s->waitIdle(static_cast<int>(limit.count()))) return busy("a socket server");
    for (;;) {
      std::size_t active = 0, holding = 0;
      engine::HttpClient* waiting = nullptr;
      for (engine::HttpClient* c : clients) {
        c->advance();  // answers are still delivered by the frames
        active += c->underWay();
        if (c->underWay() > 0) waiting = c;
      }
      for (const auto& h : held) holding += h();
      if (active <= holding) {
        // A held transfer's time-out runs on curl's real clock: give it a
        // step of real time (the wait ends early when curl's timer fires).
        if (waiting) waiting->wait(heldStep);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) return busy("a web request");
      // Wakes on the transfer's own socket activity.
      waiting->wait(std::chrono::milliseconds(1));
    }
    // A web answer's callbacks may have written to a socket server.
    for (const DevServer* s : servers)
      if (!s->waitIdle(static_cast<int>(limit.count()))) return busy("a socket server");
    return true;
  }

 private:
  static bool busy(const char* what) {
    ADD_FAILURE() << what << " was still busy after the settle limit";
    return false;
  }
};

}  // namespace devserver::testing
