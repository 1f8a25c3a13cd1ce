#pragma once
// The outside services that exist from the first login scene on: the cloud
// object store (with the log upload moved onto it) and the WeChat
// authorisation behind its cool-down, made once by the start-up before the
// first login scene. The voice recorder and sharing join
// with the screens that use them.
namespace hall {

struct AppContext;

void createOutsideServices(AppContext& ctx);

}  // namespace hall
