#include "app/newHall/childLayer/InfoWindowViews.h"

#include <functional>
#include <string>

#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/childLayer/AgentLayer.h"
#include "app/newHall/childLayer/MailLayer.h"
#include "app/newHall/childLayer/NoticeLayer.h"
#include "app/newHall/childLayer/ShareLayer.h"

namespace hall::childLayer {

void registerInfoWindowViews(ViewRegistry& registry, UiFramework& fw) {
  // The factories run long after this call, so they hold a pointer to the framework, which must
  // outlive them.
  UiFramework* f = &fw;
  registry.registerWindow(AgentLayer::kModule, [f](const engine::Value&) { return AgentLayer::create(*f); });
  registry.registerWindow(MailLayer::kModule, [f](const engine::Value&) { return MailLayer::create(*f); });
  registry.registerWindow(NoticeLayer::kModule, [f](const engine::Value&) { return NoticeLayer::create(*f); });
  registry.registerWindow(ShareLayer::kModule, [f](const engine::Value&) { return ShareLayer::create(*f); });
}

namespace {

// The window as the hall screen opens it: faded in over its shade on the
// hall screen, which squeezes itself (and the window) into a wide window.
template <typename W>
std::shared_ptr<engine::Node> opened(gallery::Stage& s, int tab) {
  gallery::putHallBackground(s);
  auto hall = engine::Node::create();
  hall->setContentSize({s.visible.width, 720});
  // Beyond 1.78:1 the 720 high node is scaled to the visible height: at 1280 x 600 the vertical
  // scale is 600 / 720, about 0.83, and the window inside follows.
  if (s.visible.width / s.visible.height > InfoWindow::kWideAspect) hall->setScale(1, s.visible.height / 720);
  auto window = W::create(s.fw);
  if (!window) return nullptr;
  window->open(ACTION_TYPE_LAYER::FADE, *hall, {}, 999, 1015, true);
  // Windows without tabs() skip this at compile time, so one template serves both kinds and the
  // tab number means nothing to them. Tab 1 needs no touch, as a tabbed window opens on it.
  if constexpr (requires { window->tabs(); }) {
    if (tab > 1 && window->tabs()[tab - 1]) window->onTouchCallback(*window->tabs()[tab - 1]);
  }
  return hall;
}

}  // namespace

void addInfoWindowGallery(gallery::Registry& r) {
  for (const char* layout : {"dt/ShareWindow", "dt/Mail", "dt/newActivity", "dt/ShareSys"}) r.fitsWindow(layout);
  const char* agentTabs[] = {"how to invite", "rebate rules, no records", "sample earnings", "contact, no messages"};
  // The tab number is captured by value because the state is drawn after the loop has ended.
  for (int tab = 1; tab <= 4; ++tab)
    r.add("AgentLayer", "tab " + std::to_string(tab) + ": " + agentTabs[tab - 1],
          [tab](gallery::Stage& s) { return opened<AgentLayer>(s, tab); });
  const char* shareTabs[] = {"invite, no shares yet", "my members, none yet", "rewards, none yet", "rules"};
  for (int tab = 1; tab <= 4; ++tab)
    r.add("ShareLayer", "tab " + std::to_string(tab) + ": " + shareTabs[tab - 1],
          [tab](gallery::Stage& s) { return opened<ShareLayer>(s, tab); });
  r.add("MailLayer", "mail is read in the mail box", [](gallery::Stage& s) { return opened<MailLayer>(s, 1); });
  r.add("NoticeLayer", "the activity picture", [](gallery::Stage& s) { return opened<NoticeLayer>(s, 1); });
}

}  // namespace hall::childLayer
