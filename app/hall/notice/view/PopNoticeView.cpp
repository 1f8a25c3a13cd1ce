/*
 * Shows one bulletin as plain text and, when it closes, passes the turn to the next one waiting.
 * The constructor installs the close handler, loads the layout and fills in title and content; the
 * close button only calls closeDialog(), so the list is updated in the close handler alone. That
 * handler removes the bulletin by guid and broadcasts the record of the new front entry, from
 * which the next pop-up can be made.
 */
#include "app/hall/notice/view/PopNoticeView.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/hall/notice/model/Notice.h"
#include "app/hall/notice/view/NoticeView.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace hall {
namespace {

// Inserted text is not scanned again, because the search resumes behind each match. from must not
// be empty: the scan advances by its length.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0;;) {
    const std::size_t hit = text.find(from, at);
    out.append(text.substr(at, hit == std::string_view::npos ? std::string_view::npos : hit - at));
    if (hit == std::string_view::npos) return out;
    out.append(to);
    at = hit + from.size();
  }
}

}  // namespace

std::string PopBulletinDlg::trimText(std::string_view text) {
  // Line breaks are converted before tags are dropped, or "<br>" would vanish with them. A '<'
  // with no '>' after it is kept as text, so "a<b" stays "a<b".
  const std::string s = replaceAll(text, "<br>", "\n");
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      const std::size_t close = s.find('>', i + 1);
      if (close != std::string::npos) {
        i = close + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return replaceAll(out, "&nbsp;", " ");
}

PopBulletinDlg::PopBulletinDlg(UiFramework& fw, engine::Value bulletin, BulletinController* store, MsgEvent* bus)
    : ZxrDialog(fw), store_(store), bus_(bus), bulletin_(std::move(bulletin)) {
  // Set before the layout loads, so the close chain works even when the constructor returns early
  // without one.
  setCloseCallback([this](ZxrDialog&) { CloseCallBack(); });
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouchCallback(sender); });
  if (!layout_) return;
  addChild(layout_);
  const bool record = bulletin_.isRecord();
  if (auto* title = dynamic_cast<engine::Text*>(node("title")))
    title->setString(trimText(record ? Bulletin::textOf(bulletin_["Title"]) : std::string()));
  if (auto* content = dynamic_cast<engine::Text*>(node("content")))
    content->setString(trimText(record ? Bulletin::textOf(bulletin_["Content"]) : std::string()));
}

std::string PopBulletinDlg::guid() const {
  return bulletin_.isRecord() ? Bulletin::textOf(bulletin_["Guid"]) : std::string();
}

void PopBulletinDlg::onTouchCallback(engine::Widget& sender) {
  if (sender.getName() == "btn_close") closeDialog();
}

void PopBulletinDlg::CloseCallBack() {
  if (!store_) return;
  // Removal comes before the look at the front entry; otherwise this bulletin could announce
  // itself again.
  store_->removeAutoBulletin(guid());
  auto& waiting = store_->getAutoBulletinList();
  if (!waiting.empty() && bus_) bus_->sendMsg(MSG_SHOW_LOBBY_BULLETIN_DLG, waiting.front()->info());
}

void registerNoticeViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  // The controller is looked up when a view is created, not at registration, so it may be created
  // later. ctx is kept by pointer and must outlive the registry's use of this function.
  registry.registerView(PopBulletinDlg::kModule, [c](const engine::Value& bulletin) {
    return PopBulletinDlg::create(*c->uiFramework, bulletin, c->globals.GlobalBulletinController.get(), &c->bus);
  });
  registerNoticeListViews(registry, ctx);
}

}  // namespace hall
