#pragma once
// The outside services that exist from the first login scene on: the cloud
// object store (with the log upload moved onto it) and the WeChat
// authorisation behind its cool-down and the share utility, made once by
// the start-up before the first login scene. The voice recorder joins the
// screens that use it.
namespace hall {

struct AppContext;

void createOutsideServices(AppContext& ctx);

}  // namespace hall
