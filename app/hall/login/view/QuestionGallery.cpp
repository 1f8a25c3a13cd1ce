// Gallery states of the security questions and their picker, opened the
// way the client opens them, over the hall background.
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/login/view/LoginGallery.h"
#include "app/hall/login/view/QuestionAnswers.h"
#include "app/hall/login/view/QuestionPickUpDialog.h"
#include "app/hall/login/view/QuestionVerifyDialog.h"

namespace hall {
namespace {

using gallery::Stage;

// The empty services leave confirm with nothing to send to and the dialog without notices, so a
// state stays as built. The dialog is shown before it is returned, because callers then fill in a
// choice or open a picker over it.
std::shared_ptr<QuestionVerifyDialog> questionDialog(Stage& s, std::int64_t id, std::string par, std::string history) {
  gallery::putLoginPicture(s);
  auto d = QuestionVerifyDialog::create(s.fw, {}, id, std::move(par), std::move(history));
  d->showDialog();
  return d;
}

}  // namespace

void addQuestionGallery(gallery::Registry& r) {
  r.add("QuestionVerifyDialog", "time of the last login, chosen",
        [](Stage& s) -> std::shared_ptr<engine::Node> {
    auto d = questionDialog(s, 1, "", "[]");
    // The choice goes straight to onPicked, the method the picker's callback ends in, so the
    // labels fill without a picker being opened.
    QuestionPickUpDialog::Choice c;
    c.mon = 12, c.day = 31, c.hour = "18-24";
    d->onPicked(c);
    return d;
  });
  r.add("QuestionVerifyDialog", "region, after a right and a wrong answer",
        [](Stage& s) -> std::shared_ptr<engine::Node> {
    // The history draws one right mark, one wrong and two grey. The text below is just displayed:
    // it is looked up on confirm, so it need not be among the options here.
    auto d = questionDialog(s, 2, "[[1,2],[3,0]]", "[0,-1]");
    QuestionPickUpDialog::Choice c;
    c.str = "黑龙江省哈尔滨市";
    d->onPicked(c);
    return d;
  });
  r.add("QuestionVerifyDialog", "most played game, nothing chosen",
        [](Stage& s) -> std::shared_ptr<engine::Node> {
    return questionDialog(s, 4, "", "[0,0,-1]");
  });
  r.add("QuestionPickUpDialog", "month, day and time of day",
        [](Stage& s) -> std::shared_ptr<engine::Node> {
    auto d = questionDialog(s, 1, "", "");
    QuestionPickUpDialog::Params p;
    p.list = question::rangeOptions().texts;
    // Pages count from 0: November, the 30th and 18-24. November has 30 days, so page 29 survives
    // the day wheel's rebuild.
    p.pageList = std::array<std::size_t, 3>{10, 29, 3};
    auto picker = QuestionPickUpDialog::create(s.fw, std::move(p));
    picker->showDialog();
    return picker;
  });
  r.add("QuestionPickUpDialog", "third question, its game picker open", [](Stage& s) -> std::shared_ptr<engine::Node> {
    auto d = questionDialog(s, 4, "", "[0,0,-1]");
    QuestionPickUpDialog::Params p;
    p.type = 4;
    p.list = s.samples.gameNames;
    // Page 2 is the third name; a shorter list would start on its last.
    p.pageIdx = 2;
    auto picker = QuestionPickUpDialog::create(s.fw, std::move(p));
    picker->showDialog();
    return picker;
  });
  r.add("QuestionPickUpDialog", "regions", [](Stage& s) -> std::shared_ptr<engine::Node> {
    auto d = questionDialog(s, 2, "", "");
    QuestionPickUpDialog::Params p;
    p.type = 2;
    p.list = {"北京市", "黑龙江省哈尔滨市", "内蒙古"};
    p.pageIdx = 1;
    auto picker = QuestionPickUpDialog::create(s.fw, std::move(p));
    picker->showDialog();
    return picker;
  });
}
}  // namespace hall
