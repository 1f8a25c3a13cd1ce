/*
 * Registers three gallery states, each a callback that puts the hall background on the stage,
 * creates a dialog from the stage's framework, shows it and returns it as the state's node. The
 * bulletins are built here from in-memory records, with no controller or network message involved.
 * The pop-up takes one bulletin's info, while the list dialog takes a pointer to a whole board.
 */
#include "app/hall/notice/NoticeGallery.h"

#include <memory>
#include <string>
#include <vector>

#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/notice/model/Notice.h"
#include "app/hall/notice/view/NoticeView.h"
#include "app/hall/notice/view/PopNoticeView.h"

namespace hall {
namespace {

using engine::Value;
using gallery::Stage;

// Nothing sorts this board, so the samples are written in falling priority, 50 down to 10.
std::vector<std::shared_ptr<Bulletin>> sampleBoard() {
  struct Sample {
    const char* guid;
    int priority, focus;
    const char* title;
    // A std::string, unlike the title, because the first sample's text is joined at run time from
    // the rules.
    std::string content;
  };
  std::string rules;
  for (int i = 1; i <= 14; ++i)
    rules += "<p>第" + std::to_string(i) + "条：活动期间每日登录可领取金币奖励，奖励在次日发放到账号。</p>";
  const Sample samples[] = {
      {"g1", 50, 0, "春节红包活动开始啦", "<p>亲爱的玩家：</p>" + rules},
      {"g2", 40, 1, "新版本上线公告",
       "<p>大厅新版本已经上线，新增每日签到与好友房。</p><p>详情请看<a href=\"https://example.com/notes\">更新说明</a></p>"},
      {"g3", 30, 0, "防沉迷提示", "<p>请合理安排游戏时间，注意休息。</p>"},
      {"g4", 20, 0, "客服时间调整", "<p>客服在线时间调整为每天9:00至23:00。</p>"},
      {"g5", 10, 0, "服务器维护通知", "<p>本周四凌晨2:00至4:00进行例行维护。</p>"},
  };
  std::vector<std::shared_ptr<Bulletin>> board;
  for (const Sample& s : samples)
    board.push_back(Bulletin::create(Value::record({{"guid", s.guid},
                                                     {"priority", s.priority},
                                                     {"FocusType", s.focus},
                                                     {"title", s.title},
                                                     {"content", s.content}})));
  return board;
}

}  // namespace

void addNoticeGallery(gallery::Registry& r) {
  r.add("PopBulletinDlg", "a bulletin with a two-line text", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    Bulletin b(Value::record({{"guid", "pop"},
                              {"title", "<b>系统公告</b>"},
                              {"content", "新版本已上线，全新的游戏大厅等你来体验！<br>每天登录签到，连续七天可领取&nbsp;大礼包。"}}));
    auto dialog = PopBulletinDlg::create(s.fw, b.info());
    dialog->showDialog();
    return dialog;
  });
  r.add("LobbyBulletinDlg", "five bulletins, the first selected", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    // Static because the dialog is handed the vector's address, which has to stay valid after this
    // callback returns. Each opening refills the same vector with new bulletins.
    static std::vector<std::shared_ptr<Bulletin>> board;
    board = sampleBoard();
    auto dialog = LobbyBulletinDlg::create(s.fw, &board, nullptr);
    dialog->showDialog();
    return dialog;
  });
  r.add("LobbyBulletinDlg", "the empty board", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    // A null list, not an empty vector, stands for the board without bulletins.
    auto dialog = LobbyBulletinDlg::create(s.fw, nullptr, nullptr);
    dialog->showDialog();
    return dialog;
  });
}

}  // namespace hall
