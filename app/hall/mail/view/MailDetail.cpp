/*
 * Shows one mail or one bulletin in a dialog. Both constructors load the same layout through
 * load(), then look up its parts with node() and fill those they find, so a missing part is passed
 * over. The mail constructor also sets the claim button by the mail's state and has buildStrip()
 * lay out the rewards; the bulletin one hides both. Body text goes through trimBody() first.
 * Touches come back through the layout's callback to onTouch(), which closes the dialog or passes
 * the claim to the controller.
 */
#include "app/hall/mail/view/MailDetail.h"

#include <algorithm>
#include <ctime>

#include "app/hall/bag/model/GoodsData.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/mail/control/MailController.h"
#include "app/hall/mail/model/Mail.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall::mail {
namespace {

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty, or the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Uses the process's time zone. strftime returns 0 when the result and its terminator do not fit
// in buf, which gives an empty string.
std::string localDate(std::int64_t seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  return std::strftime(buf, sizeof buf, format, &tm) ? std::string(buf) : std::string();
}

// The cast yields null for a null node as well as for one of another type, so callers pass node()
// results unchecked.
void setFrame(engine::Node* n, std::string_view frame) {
  if (auto* image = dynamic_cast<engine::ImageView*>(n)) image->loadTexture(frame, engine::ImageSource::Frame);
}

void setText(engine::Node* n, const std::string& text) {
  if (auto* label = dynamic_cast<engine::Text*>(n)) label->setString(text);
}

}  // namespace

std::string MailDetail::trimBody(std::string_view body) {
  std::string text(body);
  // Before the tags are stripped, or the loop below would drop the line breaks with them.
  replaceAll(text, "<br>", "\n");
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      // A '<' with no '>' after it is kept as text: "no close <here" comes out unchanged.
      const std::size_t close = text.find('>', i);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    out += text[i];
  }
  replaceAll(out, "&nbsp;", " ");
  // Entities last, so what they stand for is shown, never read as markup.
  replaceAll(out, "&lt;", "<");
  replaceAll(out, "&gt;", ">");
  // The ampersand goes last of all: "&amp;lt;" becomes "&lt;" and stays so, while done first it
  // would end as "<".
  replaceAll(out, "&amp;", "&");
  return out;
}

bool MailDetail::load() {
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  if (!layout_) return false;
  addChild(layout_);
  return true;
}

MailDetail::MailDetail(UiFramework& fw, const bag::GoodsData* goods, MailController* mails, std::shared_ptr<Mail> mail,
                       std::int64_t index)
    : ZxrDialog(fw), mail_(std::move(mail)), mails_(mails), index_(index), funType_(1) {
  // The parameter has been moved from by now, so the member is tested. Without a mail the dialog
  // stays as laid out.
  if (!load() || !mail_) return;
  setText(node("data_txt"), localDate(mail_->getSendDate(), "%m月%d日 %H:%M"));
  setFrame(node("despr"), "email_zi_yjxx.png");
  auto* content = dynamic_cast<engine::Text*>(node("content"));
  engine::Size area{580, 230};
  auto* get = dynamic_cast<engine::Widget*>(node("getBtn"));
  if (mail_->getIsTextMail() == 0) {
    if (get) {
      get->setVisible(true);
      const bool claimed = mail_->getState() == Mail::kClaimed;
      get->setEnabled(!claimed);
      get->setBright(!claimed);
      setFrame(node("get_img"), claimed ? "email_zi_ylq.png" : "email_zi_lingqu.png");
    }
    if (mail_->getRewardList().isList() && !mail_->getRewardList().asList().empty()) {
      buildStrip(goods);
      // The strip takes 110 of the text's 230 in height, which leaves 120.
      area = {580, 120};
    }
  } else {
    if (get) get->setVisible(false);
    if (auto* strip = node("awardScrol")) strip->setVisible(false);
  }
  if (content) {
    content->setTextAreaSize(area);
    content->setString(trimBody(mail_->getContent()));
  }
}

MailDetail::MailDetail(UiFramework& fw, std::string bulletinContent) : ZxrDialog(fw), funType_(2) {
  if (!load()) return;
  setFrame(node("despr"), "email_zi_ggxx.png");
  if (auto* get = node("getBtn")) get->setVisible(false);
  if (auto* strip = node("awardScrol")) strip->setVisible(false);
  if (auto* content = dynamic_cast<engine::Text*>(node("content"))) {
    content->setTextAreaSize({580, 230});
    content->setString(trimBody(bulletinContent));
  }
}

void MailDetail::buildStrip(const bag::GoodsData* goods) {
  auto* strip = dynamic_cast<engine::ScrollView*>(node("awardScrol"));
  if (!strip) return;
  const auto& rewards = mail_->getRewardList().asList();
  // Seven rewards need 7 * 120 = 840; two need only 240 and get the least width, 570.
  const float width = std::max(kStripMin, kCellStep * static_cast<float>(rewards.size()));
  strip->setInnerContainerSize({width, kStripHeight});
  for (std::size_t k = 0; k < rewards.size(); ++k) {
    auto cell = fw_.adapter().createNode(kCellLayout);
    if (!cell) return;
    cell->setName("award_" + std::to_string(k + 1));
    if (auto info = goods ? goods->getItemInfoByID(rewards[k].getInt("m_id")) : std::nullopt) {
      if (auto* holder = cell->findDescendant("reward_icon"))
        if (auto icon = info->getItemIconSprite(fw_.ui())) {
          icon->setName("icon");
          icon->setScale(0.7f);
          holder->addChild(icon);
        }
      setText(cell->findDescendant("count"), ToolKitText::shorterNumber(static_cast<double>(rewards[k].getInt("m_num"))));
      cell->setPosition(kCellStep * static_cast<float>(k), 0);
    }
    strip->getInnerContainer()->addChild(cell);
  }
}

void MailDetail::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "btn_close") {
    closeDialog();
  } else if (name == "getBtn" && mail_) {
    // Disabled before the request goes out, so a second tap cannot claim again; nothing here
    // enables it later, whatever the answer.
    sender.setEnabled(false);
    sender.setBright(false);
    setFrame(node("get_img"), "email_zi_ylq.png");
    if (mails_) mails_->getMailReward(index_);
  }
}

}  // namespace hall::mail
