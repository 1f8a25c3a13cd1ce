/*
 * Supplies factories that build the mail and bulletin dialogs by module name, and sample states of
 * the same dialogs for the gallery. The factories look up the live controllers in the AppContext
 * each time a view is asked for, and give null when what they need is absent. The gallery half
 * uses no controllers: rewards feeds the sample mails, and those and the sample bulletins go
 * straight into the dialog constructors. Dialogs given a GoodsData by pointer borrow it, so the
 * box and notice pictures keep theirs in function-local statics.
 */
#include "app/hall/mail/view/MailViews.h"

#include <cstdint>

#include "app/hall/bag/model/GoodsData.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/mail/control/MailController.h"
#include "app/hall/mail/model/Mail.h"
#include "app/hall/mail/view/MailBoxDialog.h"
#include "app/hall/mail/view/MailDetail.h"
#include "app/hall/mail/view/MailNoticeDlg.h"
#include "app/hall/mail/view/NoticeLayer.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/hall/notice/model/Notice.h"
#include "app/newHall/message/GlobalControllers.h"

namespace hall::mail {

using engine::Value;

// The factories capture the address of ctx, so it must outlive every later use of the registry.
// Nothing is read from it here, so controllers may be set or replaced after registration.
void registerMailViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerView(MailDetail::kModule, [c](const Value& params) -> std::shared_ptr<ViewBase> {
    // A string "content" wins over "index" and needs no controller. If "content" is present but
    // not a string, the index path is taken.
    if (const Value* content = params.find("content"); content && content->isString())
      return std::make_shared<MailDetail>(*c->uiFramework, content->asString());
    MailController* mails = c->globals.GlobalMailController.get();
    const std::int64_t index = params.getInt("index");
    // A null controller and a position that yields no mail both end in the same null view. The
    // index is also handed to the dialog, next to the mail found with it.
    std::shared_ptr<Mail> mail = mails ? mails->mailAt(index) : nullptr;
    if (!mail) return nullptr;
    return std::make_shared<MailDetail>(*c->uiFramework, c->itemInfo.get(), mails, mail, index);
  });
  registry.registerView(MailBoxDialog::kModule, [c](const Value&) -> std::shared_ptr<ViewBase> {
    MailController* mails = c->globals.GlobalMailController.get();
    if (!mails) return nullptr;
    return std::make_shared<MailBoxDialog>(*c->uiFramework, &c->bus, c->itemInfo.get(), mails, mails->getMailList());
  });
  registry.registerView(MailNoticeDlg::kModule, [c](const Value&) -> std::shared_ptr<ViewBase> {
    MailController* mails = c->globals.GlobalMailController.get();
    BulletinController* notices = c->globals.GlobalBulletinController.get();
    // This dialog shows both lists, so one missing controller is enough to refuse it.
    if (!mails || !notices) return nullptr;
    return std::make_shared<MailNoticeDlg>(*c->uiFramework, &c->bus, c->itemInfo.get(), mails, mails->getMailList(),
                                           notices->getBulletinList());
  });
  registry.registerView(NoticeLayer::kModule, [c](const Value&) -> std::shared_ptr<ViewBase> {
    BulletinController* notices = c->globals.GlobalBulletinController.get();
    if (!notices) return nullptr;
    return std::make_shared<NoticeLayer>(*c->uiFramework, notices->getBulletinList());
  });
}

namespace {

// Builds n sample rewards. The first two get types 1 and 2 and the rest type 3; ids repeat after
// eight. With n = 3 the type, id and amount are 1, 1, 100000, then 2, 2, 2, then 3, 102, 3. With n
// = 0 the list is empty.
Value rewards(int n) {
  Value list = Value::list();
  const std::int64_t ids[] = {1, 2, 102, 103, 104, 105, 106, 9999};
  for (int k = 0; k < n; ++k)
    list.push_back(Value::record({{"m_type", k < 2 ? k + 1 : 3}, {"m_id", ids[k % 8]}, {"m_num", k == 0 ? 100000 : k + 1}}));
  return list;
}

// A negative nRewards marks the mail as a text mail and is raised to 0 for the reward list; 0
// gives an ordinary mail without rewards. The dialog gets no mail controller, so the state shown
// comes only from the sample record.
std::shared_ptr<engine::Node> showMail(gallery::Stage& s, int nRewards, std::int64_t state) {
  gallery::putHallBackground(s);
  bag::GoodsData goods(s.ui.files);
  auto mail = std::make_shared<Mail>(nullptr);
  mail->setInfo_(Value::record({{"ID", 1002},
                                {"Title", "七重好礼大放送"},
                                {"Content", "亲爱的玩家：<br>感谢您一直以来的支持，附件是为您准备的<b>周年礼物</b>，请及时领取。"},
                                {"SendDate", 1766800000},
                                {"IsTextMail", nRewards < 0 ? 1 : 0},
                                {"RewardList", rewards(std::max(0, nRewards))},
                                {"State", state}}));
  auto dialog = std::make_shared<MailDetail>(s.fw, &goods, nullptr, mail, 1);
  dialog->showDialog();
  return dialog;
}

// n mails a day apart, ids counting down from firstId; the first has seven rewards.
MailController::MailList sampleMails(int n, int firstId, const char* content, std::int64_t (*stateOf)(int)) {
  const char* titles[] = {"七重好礼大放送", "系统补偿", "周年庆典活动奖励通知", "好友赠送", "排行榜奖励"};
  MailController::MailList box;
  for (int k = 0; k < n; ++k) {
    auto mail = std::make_shared<Mail>(nullptr);
    // Dates step back 86400 seconds a mail, so k = 2 gets 1766627200. Mails 1, 4, 7 and so on are
    // flagged as text mails but still carry two rewards. Titles repeat after five, while ids stay
    // distinct.
    mail->setInfo_(Value::record({{"ID", firstId - k},
                                  {"Title", titles[k % 5]},
                                  {"Content", content},
                                  {"SendDate", 1766800000 - 86400 * k},
                                  {"IsTextMail", k % 3 == 1 ? 1 : 0},
                                  {"RewardList", rewards(k == 0 ? 7 : 2)},
                                  {"State", stateOf(k)}}));
    box.push_back(mail);
  }
  return box;
}

std::shared_ptr<engine::Node> showBox(gallery::Stage& s, int nMails) {
  gallery::putHallBackground(s);
  // The dialog keeps its box and goods for redraws; each picture gets fresh ones.
  static MailController::MailList box;
  // The dialog takes a raw pointer to this and outlives the call, so a plain local would be gone
  // at its first redraw.
  static std::unique_ptr<bag::GoodsData> goods;
  // Replacing the goods destroys the previous picture's, so a dialog from an earlier call must not
  // be redrawn after this point.
  goods = std::make_unique<bag::GoodsData>(s.ui.files);
  // With six mails the states run read, read, read, unread, claimed, unread, so one picture shows
  // all three.
  box = sampleMails(nMails, 2000, "亲爱的玩家：感谢您一直以来的支持，附件是为您准备的礼物，请及时领取。",
                    [](int k) { return k < 3 ? Mail::kRead : (k % 2 ? Mail::kUnread : Mail::kClaimed); });
  // The bus and the mail controller are null: this picture is for looking at, with no live mail
  // service behind it.
  auto dialog = std::make_shared<MailBoxDialog>(s.fw, nullptr, goods.get(), nullptr, box);
  dialog->showDialog();
  return dialog;
}

// Makes n bulletins whose priority falls by one each, from 50, so list order and priority order
// agree. Titles and contents share the index k % 5 and stay paired; guids are "g0", "g1" and so
// on.
BulletinController::List sampleNotices(int n) {
  const char* titles[] = {"春节红包活动开始啦", "新版本上线公告", "防沉迷提示", "客服时间调整", "服务器维护通知"};
  const char* contents[] = {"<p>活动期间每日登录可领取金币奖励，<b>奖励</b>在次日发放到账号。</p>",
                            "大厅新版本已经上线，<br>新增每日签到与好友房。",
                            "请合理安排游戏时间，注意休息。",
                            "客服在线时间调整为每天&nbsp;9:00&nbsp;至&nbsp;23:00。",
                            "本周四凌晨2:00至4:00进行例行维护。"};
  BulletinController::List list;
  for (int k = 0; k < n; ++k)
    list.push_back(Bulletin::create(Value::record({{"guid", "g" + std::to_string(k)},
                                                    {"priority", 50 - k},
                                                    {"title", titles[k % 5]},
                                                    {"content", contents[k % 5]}})));
  return list;
}

// Opens the dialog with both lists filled as asked, zero giving an empty one. The statics serve
// the same purpose as in showBox, and each call overwrites them.
std::shared_ptr<engine::Node> showMailNotice(gallery::Stage& s, int nMails, int nNotices, MailNoticeDlg::FUNC_TYPE tab) {
  gallery::putHallBackground(s);
  static MailController::MailList box;
  static BulletinController::List notices;
  static std::unique_ptr<bag::GoodsData> goods;
  goods = std::make_unique<bag::GoodsData>(s.ui.files);
  // Even positions are read and odd ones unread, starting with a read mail. The text mixes tags
  // with a plain line break, so both forms of break are on show.
  box = sampleMails(nMails, 3000,
                    "亲爱的玩家：<br>感谢您一直以来的支持，附件是为您准备的<b>礼物</b>，请及时领取。\n祝您游戏愉快",
                    [](int k) { return k % 2 ? Mail::kUnread : Mail::kRead; });
  notices = sampleNotices(nNotices);
  auto dialog = std::make_shared<MailNoticeDlg>(s.fw, nullptr, goods.get(), nullptr, box, notices);
  dialog->showDialog();
  // Only the notice tab is switched to; for MAIL the dialog stays on whatever it opened with. The
  // switch comes after showDialog, on a dialog already shown.
  if (tab == MailNoticeDlg::NOTICE) dialog->showFunc(MailNoticeDlg::NOTICE);
  return dialog;
}

}  // namespace

// Registering builds nothing: each lambda makes its dialog when the gallery runs it with a stage.
void addMailGallery(gallery::Registry& r) {
  r.add("MailNoticeDlg", "five mails", [](gallery::Stage& s) { return showMailNotice(s, 5, 4, MailNoticeDlg::MAIL); });
  r.add("MailNoticeDlg", "no mail", [](gallery::Stage& s) { return showMailNotice(s, 0, 4, MailNoticeDlg::MAIL); });
  r.add("MailNoticeDlg", "four notices", [](gallery::Stage& s) { return showMailNotice(s, 5, 4, MailNoticeDlg::NOTICE); });
  r.add("MailNoticeDlg", "no notice", [](gallery::Stage& s) { return showMailNotice(s, 5, 0, MailNoticeDlg::NOTICE); });
  r.add("NoticeLayer", "notice list, the first selected", [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    static BulletinController::List notices;
    notices = sampleNotices(5);
    auto dialog = std::make_shared<NoticeLayer>(s.fw, notices);
    dialog->showDialog();
    return dialog;
  });
  r.add("NoticeLayer", "notice list, empty", [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    // A temporary list is enough because NoticeLayer stores its own copy.
    auto dialog = std::make_shared<NoticeLayer>(s.fw, BulletinController::List{});
    dialog->showDialog();
    return dialog;
  });
  r.add("MailBoxDialog", "full", [](gallery::Stage& s) { return showBox(s, 6); });
  r.add("MailBoxDialog", "empty", [](gallery::Stage& s) { return showBox(s, 0); });
  r.add("MailDetail", "seven rewards", [](gallery::Stage& s) { return showMail(s, 7, Mail::kRead); });
  r.add("MailDetail", "two rewards claimed", [](gallery::Stage& s) { return showMail(s, 2, Mail::kClaimed); });
  // The -1 is showMail's mark for a text mail, not a count.
  r.add("MailDetail", "text mail", [](gallery::Stage& s) { return showMail(s, -1, Mail::kRead); });
  // Uses the constructor that takes only text, the one registerMailViews picks for "content", so
  // neither a mail nor goods are needed.
  r.add("MailDetail", "bulletin", [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    auto dialog = std::make_shared<MailDetail>(
        s.fw, std::string("系统维护公告<br>为了给您更好的游戏体验，我们将于今晚&nbsp;02:00&nbsp;至&nbsp;04:00&nbsp;进行停服维护，"
                          "维护期间无法登录游戏，敬请谅解。"));
    dialog->showDialog();
    return dialog;
  });
}

}  // namespace hall::mail
