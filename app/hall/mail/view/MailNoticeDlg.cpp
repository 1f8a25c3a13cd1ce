/*
 * Draws the mail box and the notice board as two tabs of rows in one dialog. showFunc() picks the
 * tab: notices are drawn at once, while mails are first asked for from the controller and drawn by
 * refreshMail() when the bus reports a change. Both redraws start with clearLists() and build rows
 * through addRow(), sharing rows_ and rowTaps_, so these describe one list at a time. Row numbers
 * count from 1 and travel in node tags to openDetail() and deleteMail(), which check them against
 * the list again before use.
 */
#include "app/hall/mail/view/MailNoticeDlg.h"

#include <algorithm>

#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/ToolKitNodes.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/mail/model/Mail.h"
#include "app/hall/mail/view/MailDetail.h"
#include "app/hall/notice/model/Notice.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall::mail {
namespace {

void setText(engine::Node* n, const std::string& text) {
  if (auto* label = dynamic_cast<engine::Text*>(n)) label->setString(text);
}

void show(engine::Node* n, bool visible) {
  if (n) n->setVisible(visible);
}

// A null node or one of another type is passed over, so a cell layout without the image does no
// harm.
void setFrame(engine::Node* n, std::string_view frame) {
  if (auto* image = dynamic_cast<engine::ImageView*>(n)) image->loadTexture(frame, engine::ImageSource::Frame);
}

// The search goes on after the inserted text. from must not be empty, or the loop would not end.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

MailNoticeDlg::MailNoticeDlg(UiFramework& fw, MsgEvent* bus, const bag::GoodsData* goods, MailController* mails,
                             MailController::MailList& box, BulletinController::List& notices)
    : ZxrDialog(fw), goods_(goods), mails_(mails), box_(box), notices_(notices) {
  // A change reported while the layout is missing draws nothing, because node() then returns null
  // and refreshMail() stops at the list.
  if (bus) bus->addMsgCallBack(busOwner_, MSG_MAIL_UPDATE_SUCCESS, [this](std::string_view, const MsgArgs&) { refreshMail(); });
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  if (!layout_) return;
  addChild(layout_);
  show(node("no_mail"), false);
  show(node("no_notice"), false);
  showFunc(MAIL);
  // Without a controller the sample box is drawn as it stands.
  if (!mails_) refreshMail();
}

MailNoticeDlg::~MailNoticeDlg() {
  // The pending timer and the row listeners all capture this, and the scheduler and dispatcher
  // belong to the director, so they are taken back before the dialog goes.
  fw_.director().scheduler().unschedule(firstPage_);
  engine::EventDispatcher& events = fw_.director().eventDispatcher();
  for (auto& l : rowTaps_) events.removeListener(*l);
}

// Makes text for a single row line, so "<br>" vanishes instead of becoming a line break. Entities
// other than "&nbsp;" are left as written: "&lt;a&gt;" stays "&lt;a&gt;".
std::string MailNoticeDlg::trimText(std::string_view text) {
  std::string out(text);
  replaceAll(out, "<br>", "");
  std::string bare;
  bare.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Without a closing '>' the '<' is ordinary text, so "1 < 2" passes unchanged.
    const std::size_t close = out[i] == '<' ? out.find('>', i + 1) : std::string::npos;
    if (close == std::string::npos) {
      bare += out[i];
    } else {
      i = close;
    }
  }
  replaceAll(bare, "&nbsp;", " ");
  return bare;
}

void MailNoticeDlg::showFunc(FUNC_TYPE type) {
  // Set before anything is drawn, since refreshMail() and openDetail() go by it to tell which list
  // is meant.
  funcType_ = type;
  show(node("mailNode"), type == MAIL);
  show(node("noticeNode"), type == NOTICE);
  for (auto [name, mine] : {std::pair{"func_mail", MAIL}, std::pair{"func_notice", NOTICE}})
    if (auto* tab = dynamic_cast<engine::Button*>(node(name)))
      (void)tab->loadTextureNormal(mine == type ? "ui/tab_selected.png" : "ui/tab.png");
  if (type == NOTICE) {
    drawNotices();
    return;
  }
  if (!mails_) return;
  // Going back and forth between the tabs within the delay restarts the wait, so a single request
  // for page 1 goes out. Switching to the notices does not cancel it; a mail change that comes in
  // then leaves the notice rows alone.
  fw_.director().scheduler().unschedule(firstPage_);
  firstPage_ = fw_.director().scheduler().scheduleOnce(
      [this](float) {
        // The timer has fired, so its handle is dropped and a later unschedule does not name a
        // spent one.
        firstPage_ = {};
        mails_->requestUpdateMail(1);
      },
      kFirstPageDelay);
}

// Listeners go first, while the row nodes they were made for still exist. rows_ holds plain
// pointers, so it must be emptied together with the children. Both scroll lists are cleared
// whichever tab is up, because the listeners and row pointers of either are kept in the same two
// vectors.
void MailNoticeDlg::clearLists() {
  engine::EventDispatcher& events = fw_.director().eventDispatcher();
  for (auto& l : rowTaps_) events.removeListener(*l);
  rowTaps_.clear();
  rows_.clear();
  for (auto name : {"mailScrol", "noticeScrol"})
    if (auto* list = dynamic_cast<engine::ScrollView*>(node(name))) list->getInnerContainer()->removeAllChildren();
}

// Adds row k, counted from 1, and returns null if the cell cannot be made, at which both callers
// stop drawing. A row enters rows_ only after it is in the list, which keeps it alive, so rows_[k
// - 1] is row k.
std::shared_ptr<engine::Node> MailNoticeDlg::addRow(engine::Node& list, float height, std::size_t k) {
  auto row = fw_.adapter().createNode(kCellLayout);
  if (!row) return nullptr;
  row->setName("row_" + std::to_string(k));
  // Rows run down from the top of the content: at height 460 row 1 sits at 346 and row 3 at 118;
  // at 570 row 5 sits at 0.
  row->setPosition(kRowX, height - kRowStep * static_cast<float>(k));
  if (engine::Node* bg = row->findDescendant("bg")) {
    // The tap handler reads the row number back from this tag.
    bg->setTag(static_cast<int>(k));
    // Not swallowed: a drag on a row still scrolls the list.
    rowTaps_.push_back(ToolKitNodes::listenerNodeTouch(fw_.director().eventDispatcher(), *bg,
                                                       [this](engine::Node& n) { openDetail(static_cast<std::size_t>(n.getTag())); }));
  }
  list.addChild(row);
  rows_.push_back(row.get());
  return row;
}

void MailNoticeDlg::drawNotices() {
  show(node("no_notice"), notices_.empty());
  // Cleared before the empty check, so rows drawn earlier do not stay beside the empty note.
  clearLists();
  auto* list = dynamic_cast<engine::ScrollView*>(node("noticeScrol"));
  if (notices_.empty() || !list) return;
  // Four notices need 4 * 114 = 456 and get the least height, 500; five need 570.
  const float height = std::max(kRowStep * static_cast<float>(notices_.size()), kNoticeMinHeight);
  list->setInnerContainerSize({kAreaWidth, height});
  for (std::size_t k = 1; k <= notices_.size(); ++k) {
    auto row = addRow(*list->getInnerContainer(), height, k);
    if (!row) break;
    const Bulletin& b = *notices_[k - 1];
    // The cell layout is shared with the mails; a notice has no delete button and no read mark.
    show(row->findDescendant("del_btn"), false);
    show(row->findDescendant("img"), false);
    setText(row->findDescendant("title"), Bulletin::textOf(b.getTitle()));
    setText(row->findDescendant("content"), trimText(Bulletin::textOf(b.getContent())));
  }
  list->jumpToTop();
}

void MailNoticeDlg::refreshMail() {
  // Comes before the tab check: a change that arrives while the notices are up must release the
  // lock too, or deletes would stay blocked on return.
  deleteMailLock_ = false;
  if (funcType_ == NOTICE) return;
  show(node("no_mail"), box_.empty());
  clearLists();
  auto* list = dynamic_cast<engine::ScrollView*>(node("mailScrol"));
  if (box_.empty() || !list) return;
  const float height = std::max(kRowStep * static_cast<float>(box_.size()), kMailMinHeight);
  list->setInnerContainerSize({kAreaWidth, height});
  for (std::size_t k = 1; k <= box_.size(); ++k) {
    auto row = addRow(*list->getInnerContainer(), height, k);
    if (!row) break;
    const Mail& mail = *box_[k - 1];
    setText(row->findDescendant("title"), mail.getTitle());
    const std::string& content = mail.getContent();
    // With no line break find() gives npos and substr() takes the whole text.
    const std::string first = content.substr(0, content.find('\n'));
    // Trimmed before it is cut, so markup neither counts towards the 20 characters nor gets split.
    // A body that starts with a line break has an empty first line, and the text from the layout
    // stays.
    if (!first.empty()) setText(row->findDescendant("content"), ToolKitText::shorterString(trimText(first), kFirstLineChars));
    setFrame(row->findDescendant("img"), mail.getState() == Mail::kUnread ? kUnreadIcon : kReadIcon);
    if (auto* del = dynamic_cast<engine::Widget*>(row->findDescendant("del_btn"))) {
      // Row 2 gets 10002; onTouch() takes the 10000 off again.
      del->setTag(kDeleteTag + static_cast<int>(k));
      // Rows come after the layout was adapted, so each takes its taps here.
      del->addTouchEventListener([this](engine::Widget& sender, engine::TouchEventType type) {
        if (type == engine::TouchEventType::Ended) onTouch(sender);
      });
    }
  }
  list->jumpToTop();
}

void MailNoticeDlg::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "exitBtn") {
    closeDialog();
  } else if (name == "func_mail") {
    showFunc(MAIL);
  } else if (name == "func_notice") {
    showFunc(NOTICE);
  } else if (name == "del_btn") {
    deleteMail(static_cast<std::size_t>(sender.getTag() - kDeleteTag));
  }
}

void MailNoticeDlg::openDetail(std::size_t k) {
  fw_.sound().playSound(kClickSound);
  // Tested after the sound, so a tap while a detail is open still clicks. It also comes before
  // readMail(), so such a tap marks no mail as read.
  if (getChildByTag(TAG_INDEX)) return;
  std::shared_ptr<MailDetail> detail;
  if (funcType_ == MAIL) {
    if (k < 1 || k > box_.size()) return;
    if (mails_) mails_->readMail(static_cast<std::int64_t>(k));
    // The icon is changed in place without a redraw. rows_ can be shorter than the box if a cell
    // could not be made or the box grew since the last drawing.
    if (k <= rows_.size()) setFrame(rows_[k - 1]->findDescendant("img"), kReadIcon);
    detail = std::make_shared<MailDetail>(fw_, goods_, mails_, box_[k - 1], static_cast<std::int64_t>(k));
  } else {
    if (k < 1 || k > notices_.size()) return;
    detail = std::make_shared<MailDetail>(fw_, Bulletin::textOf(notices_[k - 1]->getContent()));
  }
  addChild(detail, 10, TAG_INDEX);
}

void MailNoticeDlg::deleteMail(std::size_t k) {
  // The controller gave up waiting (its time-out, a closed connection):
  // no answer will come to release the lock.
  if (deleteMailLock_ && mails_ && !mails_->isSending()) deleteMailLock_ = false;
  if (deleteMailLock_ || k < 1 || k > box_.size()) return;
  // By id: a redraw while the confirmation is up may move the rows.
  const std::shared_ptr<Mail> mail = box_[k - 1];
  const std::int64_t id = mail->getID();
  auto box = DlgAlert::customTipsAlert(fw_, {"提示", "是否确认删除", 28.0f, engine::Size{540, 250}});
  if (!box) return;
  // The alert keeps these callbacks, so a strong pointer to it in them would keep it alive for
  // good. The dialog is held weakly as well, as it may be gone when a button is tapped;
  // shared_from_this() needs it to be owned by a shared_ptr.
  std::weak_ptr<DlgAlert> weakBox = box;
  std::weak_ptr<MailNoticeDlg> self = std::static_pointer_cast<MailNoticeDlg>(shared_from_this());
  UiFramework* fw = &fw_;
  box->setBtnAndCallBack(
      fw_.STR(5, 4, "确认"), fw_.STR(6, 4, "取消"),
      [self, weakBox, mail, id, fw] {
        auto dlg = self.lock();
        if (!dlg) return;
        // Checked at the tap, not when the question opens, so a claim made in between counts. For
        // an unclaimed mail the alert stays open and no lock is taken.
        if (mail->getIsTextMail() == 0 && mail->getState() != Mail::kClaimed) {
          ToolKitScreens::TOAST(*fw, kUnclaimedTip);
          return;
        }
        // Locked before the request, so that a box change reported during the call would still
        // release it. Setting it only here means that a cancelled question blocks nothing.
        dlg->deleteMailLock_ = true;
        if (dlg->mails_) dlg->mails_->deleteMailByID(id);
        if (auto b = weakBox.lock()) b->closeDialog();
      },
      [weakBox] {
        if (auto b = weakBox.lock()) b->closeDialog();
      });
}

}  // namespace hall::mail
