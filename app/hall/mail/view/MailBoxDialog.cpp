/*
 * Draws the mail list and the selected mail from a box held by reference, and passes taps on to
 * the mail controller. Redraws go through updateViews(), which runs once at opening, on each
 * MSG_MAIL_UPDATE_SUCCESS and when a row is tapped; it rebuilds the rows and then fills or clears
 * the detail side. selected_ counts from 1 and ties the parts together: it is the row's tag, the
 * box position plus one and the index given to the controller. Nodes are looked up by name on each
 * use, and a missing one is skipped.
 */
#include "app/hall/mail/view/MailBoxDialog.h"

#include <ctime>
#include <string>

#include "app/hall/bag/model/GoodsData.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/ToolKitNodes.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/mail/control/MailController.h"
#include "app/hall/mail/model/Mail.h"
#include "engine/base/Log.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/scene/Director.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"

namespace hall::mail {
namespace {

// Uses the device's time zone. strftime returns 0 when the result doesn't fit the buffer, which
// gives an empty string.
std::string localDate(std::int64_t seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  return std::strftime(buf, sizeof buf, format, &tm) ? std::string(buf) : std::string();
}

// Does nothing for null or for a node that is no text, so callers pass lookups in unchecked.
void setText(engine::Node* n, const std::string& text) {
  if (auto* label = dynamic_cast<engine::Text*>(n)) label->setString(text);
}

void show(engine::Node* n, bool visible) {
  if (n) n->setVisible(visible);
}

}  // namespace

MailBoxDialog::MailBoxDialog(UiFramework& fw, MsgEvent* bus, const bag::GoodsData* goods, MailController* mails,
                             MailController::MailList& box)
    : ZxrDialog(fw), goods_(goods), mails_(mails), box_(box) {
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  // Without a layout the dialog stays empty: no bus callback, no timer and no loading dialog are
  // set up.
  if (!layout_) return;
  addChild(layout_);
  if (auto* list = dynamic_cast<engine::ListView*>(node("ListView_1"))) {
    // The row drawn in the layout becomes the model for pushBackDefaultItem(), so it must be taken
    // before the list is emptied.
    if (!list->getItems().empty()) list->setItemModel(list->getItems().front());
    list->removeAllItems();
    // Names the base class's listener outright, as that is the one that reports scroll events.
    list->engine::ScrollView::addEventListener([this](engine::ScrollView&, engine::ScrollEventType type) {
      if (type != engine::ScrollEventType::ScrollToBottom) return;
      engine::log::print("SCROLL_TO_BOTTOM");
      if (mails_) mails_->requestMoreMail();
    });
  }
  // Clears what the layout file holds as sample content before the first draw.
  clearContent();
  show(node("bg1"), false);
  runEmptyAnimation();
  for (int k = 1; k <= kSlots; ++k)
    if (auto* count = node("count_" + std::to_string(k))) count->setLocalZOrder(2);
  if (bus) bus->addMsgCallBack(busOwner_, MSG_MAIL_UPDATE_SUCCESS, [this](std::string_view, const MsgArgs&) { updateViews(); });
  // Has to come before addLoadingDialog() below: updateViews() removes a loading dialog, so the
  // other order would take it away at once.
  updateViews();
  if (!mails_) return;
  firstPage_ = fw_.director().scheduler().scheduleOnce(
      [this](float) {
        // The timer has fired, so the handle is emptied and the destructor has no old one to
        // cancel.
        firstPage_ = {};
        mails_->requestUpdateMail(1);
      },
      kFirstPageDelay);
  // The next redraw takes it away; a silent server leaves it to its time-out toast.
  ToolKitScreens::addLoadingDialog(fw_, kLoadingSeconds);
}

// The timer's callback captures this, so a dialog closed within the first 0.2 seconds must cancel
// it.
MailBoxDialog::~MailBoxDialog() { fw_.director().scheduler().unschedule(firstPage_); }

// The state with no mail selected. Icons stay in their hidden slots; showSelected() removes them
// before it fills the slots again.
void MailBoxDialog::clearContent() {
  setText(node("mail_title"), "");
  setText(node("mail_content"), "");
  setText(node("mail_time"), "");
  show(node("reward_panel"), false);
  for (int k = 1; k <= kSlots; ++k) {
    show(node("reward_" + std::to_string(k)), false);
    setText(node("count_" + std::to_string(k)), "");
  }
  show(node("delete_btn"), false);
  show(node("reward_btn"), false);
}

void MailBoxDialog::runEmptyAnimation() {
  engine::Node* holder = node("animation_node");
  engine::UiContext* ui = fw_.ui();
  if (!holder || !ui) return;
  animation_ = ToolKitNodes::createArmatureAnimation(*ui, kAnimationPath, kAnimation).armature;
  if (!animation_) return;
  const engine::Size box = holder->getContentSize();
  animation_->setPosition(box.width / 2, box.height / 2);
  // As a child of the holder it is shown and hidden along with animation_node in updateViews().
  holder->addChild(animation_);
  animation_->playAnimation(std::size_t{0}, true);
}

void MailBoxDialog::updateViews() {
  if (ToolKitScreens::hasLoadingDialog(fw_)) ToolKitScreens::removeLoadingDialog(fw_);
  auto* list = dynamic_cast<engine::ListView*>(node("ListView_1"));
  if (!list) return;
  list->removeAllItems();
  const auto& box = box_;
  const auto count = static_cast<std::int64_t>(box.size());
  // After a deletion the selection falls back to the last mail: 3 of 3 becomes 2 of 2. An empty
  // box leaves it alone, so the default 1 picks the first mail once some arrive.
  if (selected_ > count && count > 0) selected_ = count;
  for (std::int64_t i = 1; i <= count; ++i) {
    auto row = list->pushBackDefaultItem();
    if (!row) break;
    const auto& mail = box[static_cast<std::size_t>(i - 1)];
    const bool selected = i == selected_;
    // Comes before the red dot is set below, which reads the state again; later, the row would
    // still show the mail as unread.
    if (selected && mails_) mails_->readMail(i);
    show(row->findDescendant("tab_bg_selected"), selected);
    show(row->findDescendant("tab_bg_unselected"), !selected);
    const engine::Color4B outline = selected ? engine::Color4B{197, 115, 9, 255} : engine::Color4B{0, 110, 130, 255};
    for (auto name : {"tab_text_title", "tab_text_time"})
      if (auto* t = dynamic_cast<engine::Text*>(row->findDescendant(name))) t->enableOutline(outline, 2);
    // A long title is cut: "一二三四五六七八九" becomes "一二三四五六...".
    setText(row->findDescendant("tab_text_title"), ToolKitText::shorterString(mail->getTitle(), 7));
    setText(row->findDescendant("tab_text_time"), localDate(mail->getSendDate(), "%Y/%m/%d"));
    show(row->findDescendant("tab_reward"), mail->getIsTextMail() == 0 && mail->getState() != Mail::kClaimed);
    show(row->findDescendant("red_dot"), mail->getState() == Mail::kUnread);
    // onTouch() reads the tag back as the new selection, so it counts from 1 like selected_.
    row->setTag(static_cast<int>(i));
    // Rows are made after the layout was adapted, so each takes its taps here.
    row->addTouchEventListener([this](engine::Widget& sender, engine::TouchEventType type) {
      if (type == engine::TouchEventType::Ended) onTouch(sender);
    });
  }
  list->refreshView();
  // False for an empty box, or for an index below 1 set from outside.
  if (selected_ >= 1 && selected_ <= count)
    showSelected();
  else
    clearContent();
  const bool empty = count == 0;
  for (auto name : {"bg1", "no_mail_tips", "animation_node"}) show(node(name), empty);
  for (auto name : {"content_bg", "listview_clip"}) show(node(name), !empty);
}

// Needs selected_ between 1 and the box size; updateViews() checks this before the call.
void MailBoxDialog::showSelected() {
  const auto& mail = box_[static_cast<std::size_t>(selected_ - 1)];
  setText(node("mail_title"), mail->getTitle());
  setText(node("mail_content"), "    " + mail->getContent());
  setText(node("mail_time"), localDate(mail->getSendDate(), "%Y年%m月%d日 %H:%M:%S"));
  if (auto* del = dynamic_cast<engine::Widget*>(node("delete_btn"))) {
    del->setVisible(true);
    // onTouch() disables the button when it deletes a text mail, so each redraw has to enable it
    // again for the mail now shown.
    del->setEnabled(true);
  }
  if (mail->getIsTextMail() != 0) {
    show(node("reward_panel"), false);
    show(node("reward_btn"), false);
    return;
  }
  show(node("reward_panel"), true);
  for (int k = 1; k <= kSlots; ++k) {
    show(node("reward_" + std::to_string(k)), false);
    // Icons are added as children, so those of the mail shown before would otherwise remain under
    // the new ones.
    if (auto* holder = node("reward_icon_" + std::to_string(k))) holder->removeAllChildren();
  }
  const engine::Value& rewards = mail->getRewardList();
  if (rewards.isList()) {
    const auto& items = rewards.asList();
    // Rewards beyond the fifth are not shown. Node names count from 1, so k = 0 fills reward_1.
    for (std::size_t k = 0; k < items.size() && k < static_cast<std::size_t>(kSlots); ++k) {
      const std::string n = std::to_string(k + 1);
      auto info = goods_ ? goods_->getItemInfoByID(items[k].getInt("m_id")) : std::nullopt;
      // An item without data leaves its slot hidden, and later rewards keep their own slots: if
      // the first is unknown, the second still appears in reward_2.
      if (!info) continue;
      if (auto* holder = node("reward_icon_" + n))
        if (auto icon = info->getItemIconSprite(fw_.ui())) {
          icon->setScale(0.67f);
          icon->setPosition(holder->getContentSize().width / 2, holder->getContentSize().height / 2);
          holder->addChild(icon);
        }
      setText(node("count_" + n), ToolKitText::shorterNumber(static_cast<double>(items[k].getInt("m_num"))));
      show(node("reward_" + n), true);
    }
  }
  show(node("reward_btn"), mail->getState() != Mail::kClaimed);
}

// Serves the layout's widgets and the list rows alike and tells them apart by node name; other
// names are ignored.
void MailBoxDialog::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "close_btn") {
    closeDialog();
  } else if (name == "tab") {
    // The tag is read first because updateViews() removes the rows, the tapped one among them.
    selected_ = sender.getTag();
    updateViews();
  } else if (name == "reward_btn") {
    // Hidden at once so that a second tap can't send the claim again. The next redraw shows it
    // again if the mail is still not claimed.
    sender.setVisible(false);
    if (mails_) mails_->getMailReward(selected_);
  } else if (name == "delete_btn") {
    if (!mails_) return;
    auto mail = mails_->mailAt(selected_);
    if (!mail) return;
    // A text mail is deleted without a question; one that can hold attachments asks first.
    if (mail->getIsTextMail() != 0) {
      sender.setEnabled(false);
      mails_->deleteMail(selected_);
      return;
    }
    // By id: a redraw while the box is open may move the selection.
    const std::int64_t id = mail->getID();
    MailController* mails = mails_;
    auto box = DlgAlert::create(fw_);
    // The callback copies the controller pointer and the id instead of this, so it doesn't need
    // the dialog to be still open when the player confirms. The controller has to outlive the
    // alert.
    box->TowSubmitAlert({"删除邮件", "是否删除本邮件?", "确认", "取消"}, [mails, id] { mails->deleteMailByID(id); });
    box->showDialog();
  }
}

}  // namespace hall::mail
