#pragma once
// PopBulletinDlg (module "app.hall.notice.view.PopNoticeView"): one pop-up
// bulletin, its title and text cleaned of markup, on
// "csb/lobby_function/notice/layer_notice_auto_bulletin" ("title",
// "content", "btn_close"). Closing it, by any way, takes its bulletin out
// of the pop-up list and announces the next waiting one, so the pop-ups of
// a push show one after another, highest priority first.
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;
class BulletinController;
class MsgEvent;
class ViewRegistry;

class PopBulletinDlg : public ZxrDialog {
 public:
  HALL_CLASS_NAME(PopBulletinDlg)
  static constexpr std::string_view kModule = "app.hall.notice.view.PopNoticeView";
  static constexpr std::string_view kLayout = "csb/lobby_function/notice/layer_notice_auto_bulletin";

  // "<br>" a line break, every other tag gone, "&nbsp;" a space.
  static std::string trimText(std::string_view text);

  // bulletin: the record of a Bulletin (its info()). Without a store the
  // close chain does nothing (the gallery's dialogs).
  PopBulletinDlg(UiFramework& fw, engine::Value bulletin, BulletinController* store, MsgEvent* bus);
  static std::shared_ptr<PopBulletinDlg> create(UiFramework& fw, engine::Value bulletin,
                                                BulletinController* store = nullptr, MsgEvent* bus = nullptr) {
    return std::make_shared<PopBulletinDlg>(fw, std::move(bulletin), store, bus);
  }

  std::string guid() const;
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }

  void onTouchCallback(engine::Widget& sender);
  void CloseCallBack();

 private:
  BulletinController* store_;
  MsgEvent* bus_;
  engine::Value bulletin_;
  std::shared_ptr<engine::Node> layout_;
};

// The notice folder's views, registered when the hall core loads.
void registerNoticeViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
