/*
 * Builds the notice board dialog: a column of titles and one detail page per bulletin, with a tip
 * and an animation when the board is empty. The constructor loads the layout and fills the titles,
 * and the pages follow a moment later from a scheduled call. Titles and pages are tied together by
 * a tag, the 1-based position in the board, and itemClicked uses it to mark the title and show the
 * page. The board belongs to the caller and is read through a pointer.
 */
#include "app/hall/notice/view/NoticeView.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/ToolKitNodes.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/mail/view/NoticeTypeView.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/hall/notice/model/Notice.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/base/Log.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "native/UrlOpener.h"

namespace hall {
namespace {

// Blue outlines the titles at rest, orange the selected one.
constexpr engine::Color4B kBlue{90, 150, 190, 255};
constexpr engine::Color4B kOrange{197, 115, 9, 255};
constexpr int kOutline = 3;

}  // namespace

std::string SubUTF8String(std::string_view text, std::size_t n) {
  while (n < text.size()) {
    const auto next = static_cast<unsigned char>(text[n]);
    if (next < 128 || next > 191) return std::string(text.substr(0, n));
    n += 2;
  }
  return std::string(text);
}

LobbyBulletinDlg::LobbyBulletinDlg(UiFramework& fw, const Board* board, native::UrlOpener* opener,
                                   std::string firstGuid)
    : ZxrDialog(fw), board_(board), opener_(opener), firstGuid_(std::move(firstGuid)) {
  setupViews();
}

// If the layout does not load, the dialog stays empty. node() then returns null for every name,
// which is why the other methods test each node before using it.
void LobbyBulletinDlg::setupViews() {
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouchCallback(sender); });
  if (!layout_) return;
  addChild(layout_);
  if (auto* tips = dynamic_cast<engine::Text*>(node("txt_tips"))) {
    tips->setString(std::string(kEmptyTip));
    tips->setFontSize(kEmptyTipSize);
    tips->setVisible(false);
  }
  if (engine::Node* bg1 = node("bg1")) bg1->setVisible(false);
  titles_ = dynamic_cast<engine::ListView*>(node("listv_noticeTitle"));
  if (titles_ && !titles_->getItems().empty()) {
    // The item made in the layout serves as the model for new rows. It must be taken before the
    // list is emptied.
    titles_->setItemModel(titles_->getItems().front());
    titles_->removeAllItems();
  }
  updataListData();
}

// Only the close button is handled here; the title buttons get their own callbacks in
// updataListData.
void LobbyBulletinDlg::onTouchCallback(engine::Widget& sender) {
  if (sender.getName() == "btn_close") closeDialog();
}

// Clears titles and pages first, then switches between the empty look and the list. The tip and
// "bg1" show only on an empty board, the page container only on a filled one.
void LobbyBulletinDlg::updataListData() {
  if (titles_) titles_->removeAllItems();
  for (auto& page : pages_) page->removeFromParent();
  pages_.clear();
  const Board* bulletins = board_;
  const bool empty = !bulletins || bulletins->empty();
  if (engine::Node* tips = node("txt_tips")) tips->setVisible(empty);
  if (engine::Node* bg1 = node("bg1")) bg1->setVisible(empty);
  if (engine::Node* pages = node("layout_inforSC_bg")) pages->setVisible(!empty);
  if (empty) {
    // The test on animation_ keeps a second refresh of an empty board from starting another
    // animation on top of the first.
    if (!animation_) runEmptyAnimation();
  } else if (animation_) {
    animation_->removeFromParent();
    animation_.reset();
  }
  if (empty) return;
  for (std::size_t i = 0; i < bulletins->size(); ++i) {
    const Bulletin& b = *(*bulletins)[i];
    // Ids start at 1, so 0 can mean "none" in firstId_ and selected_.
    const int id = static_cast<int>(i + 1);
    // Stands before the checks on the title list, so the bulletin to select first is found even
    // when no row can be built for it.
    if (b.guid() == firstGuid_ && !firstGuid_.empty()) firstId_ = id;
    if (!titles_) continue;
    std::shared_ptr<engine::Widget> item = titles_->insertDefaultItem(i);
    if (!item) continue;
    if (auto* title = dynamic_cast<engine::Text*>(item->findDescendant("txt_notice_title"))) {
      title->enableOutline(kBlue, kOutline);
      // The title goes through textOf, so a title that is not a text can still be shown.
      title->setString(ToolKitText::shorterString(Bulletin::textOf(b.getTitle()), kTitleChars));
    }
    if (engine::Node* mark = item->findDescendant("img_importent_tips")) {
      const engine::Value& focus = b.getFocusType();
      // The mark is hidden only for the number 0. Any other value shows it, including a text "0".
      mark->setVisible(!(focus.isNumber() && focus.asDouble() == 0));
    }
    if (engine::Node* button = item->findDescendant("img_btn")) {
      button->setTag(id);
      // The id is captured by value, so each button keeps the position of its own row.
      fw_.adapter().registClickCallBack(button, [this, id](engine::Widget&) { itemClicked(id); });
    }
  }
  scheduleOnce([this](float) { creatNoticePage(); }, kPagesDelay);
}

// Appends to pages_ without clearing it; updataListData has emptied it before scheduling this
// call.
void LobbyBulletinDlg::creatNoticePage() {
  const Board* bulletins = board_;
  engine::Node* container = node("layout_inforSC_bg");
  if (!bulletins || !container) return;
  for (std::size_t i = 0; i < bulletins->size(); ++i) {
    auto page = BulletinDetail::create(fw_, opener_, (*bulletins)[i]->info());
    // Pages begin hidden, and the itemClicked below reveals one of them.
    page->setVisible(false);
    page->setTag(static_cast<int>(i + 1));
    container->addChild(page);
    pages_.push_back(page);
  }
  // Without a match for the wanted guid, firstId_ is 0 and the first page is chosen. With no pages
  // at all nothing is selected.
  if (firstId_ > 0)
    itemClicked(firstId_);
  else if (!pages_.empty())
    itemClicked(pages_.front()->getTag());
}

void LobbyBulletinDlg::itemClicked(int id) {
  refreshListviewByid(id);
  showPageById(id);
}

// Walks all rows, so the previously chosen one returns to the plain frame and outline. selected_
// ends at 0 if no row has this id.
void LobbyBulletinDlg::refreshListviewByid(int id) {
  selected_ = 0;
  if (!titles_) return;
  for (const auto& item : titles_->getItems()) {
    auto* button = dynamic_cast<engine::ImageView*>(item->findDescendant("img_btn"));
    auto* title = dynamic_cast<engine::Text*>(item->findDescendant("txt_notice_title"));
    const bool chosen = button && button->getTag() == id;
    if (chosen) selected_ = id;
    if (button) button->loadTexture(chosen ? kSelectedFrame : kOtherFrame, engine::ImageSource::Frame);
    if (title) title->enableOutline(chosen ? kOrange : kBlue, kOutline);
  }
}

void LobbyBulletinDlg::showPageById(int id) {
  for (auto& page : pages_) page->setVisible(page->getTag() == id);
}

// Returns a pointer that pages_ owns, or null after a log line. It is valid until the pages are
// rebuilt.
BulletinDetail* LobbyBulletinDlg::getNoticePageById(int id) const {
  for (const auto& page : pages_)
    if (page->getTag() == id) return page.get();
  engine::log::print("***没有找到需要的page***");
  return nullptr;
}

// If the background, the UI context or the animation is missing, animation_ stays null, and the
// next refresh of an empty board tries again.
void LobbyBulletinDlg::runEmptyAnimation() {
  engine::Node* bg = node("img_bg");
  engine::UiContext* ui = fw_.ui();
  if (!bg || !ui) return;
  animation_ = ToolKitNodes::createArmatureAnimation(*ui, kAnimationPath, kAnimation).armature;
  if (!animation_) return;
  const engine::Size box = bg->getContentSize();
  // Half the size of the background places the animation at its centre.
  animation_->setPosition(box.width / 2, box.height / 2);
  bg->addChild(animation_, 1);
  animation_->playAnimation(std::size_t{0}, true);
}

void LobbyBulletinDlg::setCloseCallbackForActivity() {
  // The callback holds the framework and not this dialog, so opening the activity window does not
  // depend on the dialog that is closing.
  UiFramework* fw = &fw_;
  setCloseCallback([fw](ZxrDialog&) {
    // The cast gives null both when no view was created and when the view is not a ZxrDialog;
    // either way only a line is logged.
    auto activity = std::dynamic_pointer_cast<ZxrDialog>(fw->registry().createView(kActivityModule, {}));
    if (!activity) {
      engine::log::print("LobbyBulletinDlg: no activity window in this build");
      return;
    }
    activity->showDialog();
  });
}

// The factory keeps a pointer to the context, so the context must outlive the registration.
void registerNoticeListViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerView(LobbyBulletinDlg::kModule, [c](const engine::Value& params) {
    // The wanted guid may come as a plain text or under "guid" in a record. With other parameters
    // it stays empty and the first bulletin is selected.
    std::string guid;
    if (params.isString()) guid = params.asString();
    else if (params.isRecord()) guid = params.getString("guid");
    // Looked up each time a dialog is created, so a controller made after the registration is
    // still found. Without one the dialog opens as an empty board.
    BulletinController* store = c->globals.GlobalBulletinController.get();
    return LobbyBulletinDlg::create(*c->uiFramework, store ? &store->getBulletinList() : nullptr, c->urlOpener.get(),
                                    std::move(guid));
  });
}

}  // namespace hall
