// The public URL shortener as the share QR code uses it: one GET, the long
// link in "url_long", a list with one short-link record in reply.
#include <httplib.h>

#include "app/hall/base/util/Md5.h"
#include "engine/base/Value.h"
#include "tools/devserver/HttpDevServer.h"

namespace devserver {

void HttpDevServer::installShortener() {
  server_->Get(std::string(kShortenPath), [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    const std::string longLink = req.get_param_value("url_long");
    if (!req.has_param("source") || longLink.empty()) {
      res.status = 400;
      res.set_content(R"({"error": "source and url_long are needed"})", "application/json");
      return;
    }
    const std::string shortLink = url("/s/") + hall::Md5::of(longLink).substr(0, 8);
    engine::Value reply = engine::Value::list(
        {engine::Value::record({{"url_short", shortLink}, {"url_long", longLink}, {"type", 0}})});
    res.set_content(reply.dump(), "application/json");
  });
}

}  // namespace devserver
