#pragma once
// The outside services that exist from the first login scene on: the cloud
// object store (with the log upload moved onto it), the voice recorder, the
// WeChat authorisation behind its cool-down and sharing (which needs the
// network dispatcher and the design tables). Each is made once, when
// absent, so tests may put their own in first.
namespace hall {

struct AppContext;

void createOutsideServices(AppContext& ctx);

}  // namespace hall
