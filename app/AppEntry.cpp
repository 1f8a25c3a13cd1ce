#include "app/AppEntry.h"

#include "app/MyApp.h"
#include "app/MyAppConfig.h"
#include "app/StartupServices.h"
#include "app/assetmgr/AppStarter.h"
#include "app/assetmgr/UpdateJournal.h"
#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/third/OutsideIPUtil.h"
#include "app/hall/base/toolkit/ToolKitInit.h"
#include "app/hall/base/util/Platform.h"
#include "app/hall/base/toolkit/ToolKitInit.h"
#include "app/look/Theme.h"
#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "native/UrlOpener.h"

namespace hall {

AppEntry::AppEntry(AppContext& ctx) : ctx_(ctx), errorHandler_(ctx) {
  StartupServices::beforeStart(ctx_);
  ctx_.toolKitInit = [&c = ctx_] { toolKitInit(c); };
  // The context may outlive the entry: the hook then does nothing.
  ctx_.startAgain = [alive = std::weak_ptr<AppEntry*>(self_)] {
    auto entry = alive.lock();
    return entry && (*entry)->start();
  };
}

AppEntry::~AppEntry() {
  // The director outlives the entry; the context may already be gone.
  if (pollScheduler_) {
    pollScheduler_->unschedule(urlOpenerPoll_);
    pollScheduler_->unschedule(httpPoll_);
  }
}

bool AppEntry::start() {
  // Before the first data file is read: an interrupted commit is finished
  // (or an unfinished run's stage dropped), so the search paths see one
  // whole version of every package.
  UpdateJournal journal(ctx_.updateFolder);
  journal.recover();
  if (journal.unfinished()) {
    // The committed files are a mixture: the packaged ones alone until a
    // start can finish the commit.
    engine::log::error("update recovery: a commit is left unfinished; starting on the packaged files");
    ctx_.updateFolder.useCommitted(ctx_.files, false);
  }
  // Committed updates ahead of the packaged files.
  for (const auto& path : ctx_.updateFolder.searchPaths()) ctx_.files.addSearchPath(path);
  if (!MyAppConfig::load(ctx_)) {
    engine::log::error("start-up stopped: no usable build configuration");
    return false;
  }
  if (ctx_.director && !urlOpenerPoll_) {
    // Web time-outs on the frame loop's clock, as every other timer.
    ctx_.http.setClock(ctx_.director->clock());
    pollScheduler_ = &ctx_.director->scheduler();
    urlOpenerPoll_ = pollScheduler_->schedule([&c = ctx_](float) { if (c.urlOpener) c.urlOpener->poll(); }, 1.0);
    // The update run's replies arrive before the hall core exists.
    httpPoll_ = pollScheduler_->scheduleEveryFrame([&c = ctx_](float) { c.http.poll(); });
  }
  OutsideIPUtil::load(ctx_);
  ctx_.updateFunctions.load();
  // After the writable path joins the search paths, so an updated theme wins.
  if (ctx_.ui) {
    std::string why;
    if (auto theme = Theme::load(ctx_.files, &why)) ctx_.theme = std::make_unique<Theme>(std::move(*theme));
    if (!ctx_.theme)
      engine::log::error("no theme, screens draw without skins:", why);
    else if (!ctx_.theme->apply(*ctx_.ui))
      engine::log::error("the skin atlases did not load");
  }

  const std::string conf = ctx_.conf.describe();
  for (std::string_view rest = conf; !rest.empty();) {
    auto end = rest.find('\n');
    engine::log::print(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // Creating the first scene may fail like any other program code.
  if (!engine::guarded("start", [this] { ctx_.conf.INIT_FUNCTION(); })) {
    engine::log::error("start-up stopped: the start function failed");
    return false;
  }
  ctx_.bugly.initBugly(ctx_.conf.BUGLY_APPID);
  ctx_.bugly.setAppChannel(ctx_.conf.CHANNEL_ID);
  return true;
}

}  // namespace hall
