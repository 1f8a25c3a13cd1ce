#pragma once
// BulletinDetail (module "app.hall.mail.view.NoticeTypeView"): the page of
// one bulletin in the bulletin list, on
// "csb/lobby_function/notice/layer_notice_infor": its title in
// "txt_notice_title" and its formatted text in the one item of "listview",
// which scrolls through a long text. Links open only http and https
// addresses.
#include <memory>
#include <string_view>

#include "app/hall/base/ui/ViewBase.h"
#include "engine/base/Value.h"

namespace native {
class UrlOpener;
}

namespace hall {

class ColorTextArea;

class BulletinDetail : public ViewBase {
 public:
  HALL_CLASS_NAME(BulletinDetail)
  static constexpr std::string_view kModule = "app.hall.mail.view.NoticeTypeView";
  static constexpr std::string_view kLayout = "csb/lobby_function/notice/layer_notice_infor";
  static constexpr float kTextWidth = 700;
  static constexpr float kTextHeight = 700;
  static constexpr float kItemWidth = 710;
  static constexpr float kFontSize = 28;
  static constexpr std::string_view kFont = "黑体";

  // bulletin: a Bulletin's record; opener may be null (links logged only).
  BulletinDetail(UiFramework& fw, native::UrlOpener* opener, engine::Value bulletin);
  static std::shared_ptr<BulletinDetail> create(UiFramework& fw, native::UrlOpener* opener, engine::Value bulletin) {
    return std::make_shared<BulletinDetail>(fw, opener, std::move(bulletin));
  }

  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }
  ColorTextArea* textArea() const { return area_; }

 private:
  void setupViews();
  void setupBulletinViews();

  native::UrlOpener* opener_;
  engine::Value bulletin_;
  std::shared_ptr<engine::Node> layout_;
  ColorTextArea* area_ = nullptr;
};

}  // namespace hall
