/*
 * Registers factories that turn a loosely typed parameter value into typed arguments for each
 * dialog. Parameters that are not a record fall back to empty texts and no duration.
 */
#include "app/hall/base/ui/BaseViews.h"

#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/TraceStackView.h"
#include "app/hall/base/ui/ViewRegistry.h"

namespace hall {

void registerBaseUiViews(ViewRegistry& registry, UiFramework& fw) {
  // The factories keep this pointer after the call returns, so the framework must outlive their
  // use.
  UiFramework* f = &fw;
  registry.registerView(DlgAlert::kModule, [f](const engine::Value&) { return DlgAlert::create(*f); });
  registry.registerView(ZxrLoadingDialog::kModule, [f](const engine::Value& p) {
    std::optional<double> duration;
    // A duration that is absent or not a number stays unset.
    if (const auto* d = p.isRecord() ? p.find("duration") : nullptr; d && d->isNumber()) duration = d->asDouble();
    return ZxrLoadingDialog::create(*f, duration, p.isRecord() ? p.getString("text") : std::string());
  });
  registry.registerView(ErrorDialog::kModule, [f](const engine::Value& p) {
    ErrorDialog::Item item;
    if (p.isRecord()) item = {p.getString("title"), p.getString("content")};
    return ErrorDialog::create(*f, item);
  });
}

}  // namespace hall
