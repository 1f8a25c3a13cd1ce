#pragma once
// LobbyBulletinDlg (module "app.hall.notice.view.NoticeView"): the notice
// board as a column of titles ("listv_noticeTitle", its first item the
// template of "img_btn", "txt_notice_title", "img_importent_tips") beside
// the page of the selected bulletin, on
// "csb/lobby_function/notice/layer_notice_main". An empty board shows the
// tip "txt_tips", "bg1" and a looping animation on "img_bg" instead. It
// shows the board as it was when built.
//
// A bulletin's identifier is its 1-based position in the board when the
// dialog is built; item buttons and pages carry it as their tag. A caller
// names the bulletin to select first by its guid.
//
// SubUTF8String(text, n): the text cut after n bytes, never inside a
// character.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/ZxrDialog.h"
#include "engine/base/Value.h"

namespace engine {
class Armature;
class ListView;
}  // namespace engine

namespace native {
class UrlOpener;
}

namespace hall {

struct AppContext;
class Bulletin;
class BulletinDetail;
class ViewRegistry;

std::string SubUTF8String(std::string_view text, std::size_t n);

class LobbyBulletinDlg : public ZxrDialog {
 public:
  HALL_CLASS_NAME(LobbyBulletinDlg)
  static constexpr std::string_view kModule = "app.hall.notice.view.NoticeView";
  static constexpr std::string_view kLayout = "csb/lobby_function/notice/layer_notice_main";
  static constexpr std::string_view kEmptyTip = "当前没有最新公告了耶";
  static constexpr float kEmptyTipSize = 20;
  static constexpr double kPagesDelay = 0.3;
  static constexpr int kTitleChars = 7;
  static constexpr std::string_view kSelectedFrame = "dt_f_btn_tanchuang_orange.png";
  static constexpr std::string_view kOtherFrame = "dt_f_btn_tanchuang_cyan.png";
  static constexpr std::string_view kAnimationPath = "res/tx/";
  static constexpr std::string_view kAnimation = "youjiankongzhuangtai";
  static constexpr std::string_view kActivityModule = "app.hall.activity.view.ActivityMainLayer";

  using Board = std::vector<std::shared_ptr<Bulletin>>;
  // board: the notice board (may be null: empty); opener: where links go
  // (may be null); firstGuid: the bulletin to select first, empty for the
  // board's first.
  LobbyBulletinDlg(UiFramework& fw, const Board* board, native::UrlOpener* opener, std::string firstGuid = {});
  static std::shared_ptr<LobbyBulletinDlg> create(UiFramework& fw, const Board* board, native::UrlOpener* opener,
                                                  std::string firstGuid = {}) {
    return std::make_shared<LobbyBulletinDlg>(fw, board, opener, std::move(firstGuid));
  }

  void updataListData();
  void creatNoticePage();
  void itemClicked(int id);
  void refreshListviewByid(int id);
  void showPageById(int id);
  BulletinDetail* getNoticePageById(int id) const;
  void runEmptyAnimation();
  void setCloseCallbackForActivity();

  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }
  engine::ListView* titleList() const { return titles_; }
  const std::vector<std::shared_ptr<BulletinDetail>>& pages() const { return pages_; }
  engine::Armature* emptyAnimation() const { return animation_.get(); }
  int selected() const { return selected_; }

 private:
  void setupViews();
  void onTouchCallback(engine::Widget& sender);

  const Board* board_;
  native::UrlOpener* opener_;
  std::string firstGuid_;
  int firstId_ = 0;
  int selected_ = 0;
  std::shared_ptr<engine::Node> layout_;
  engine::ListView* titles_ = nullptr;
  std::vector<std::shared_ptr<BulletinDetail>> pages_;
  std::shared_ptr<engine::Armature> animation_;
};

// The list dialog's registration (called by registerNoticeViews).
void registerNoticeListViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
