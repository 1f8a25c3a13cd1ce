// Gallery states of the security questions and their picker, opened the
// way the client opens them, over the hall background.
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/login/view/QuestionAnswers.h"
#include "app/hall/login/view/QuestionPickUpDialog.h"
#include "app/hall/login/view/QuestionVerifyDialog.h"
#include "app/look/Gallery.h"

namespace hall {
namespace {

using gallery::Stage;

std::shared_ptr<QuestionVerifyDialog> question(Stage& s, std::int64_t id, std::string par, std::string history) {
  gallery::putLoginPicture(s);
  auto d = QuestionVerifyDialog::create(s.fw, {}, id, std::move(par), std::move(history));
  d->showDialog();
  return d;
}

const bool kTime = gallery::add("QuestionVerifyDialog", "time of the last login, chosen",
                                [](Stage& s) -> std::shared_ptr<engine::Node> {
  auto d = question(s, 1, "", "[]");
  QuestionPickUpDialog::Choice c;
  c.mon = 12, c.day = 31, c.hour = "18-24";
  d->onPicked(c);
  return d;
});

const bool kRegion = gallery::add("QuestionVerifyDialog", "region, after a right and a wrong answer",
                                  [](Stage& s) -> std::shared_ptr<engine::Node> {
  auto d = question(s, 2, "[[1,2],[3,0]]", "[0,-1]");
  QuestionPickUpDialog::Choice c;
  c.str = "黑龙江省哈尔滨市";
  d->onPicked(c);
  return d;
});

const bool kGame = gallery::add("QuestionVerifyDialog", "most played game, nothing chosen",
                                [](Stage& s) -> std::shared_ptr<engine::Node> {
  return question(s, 4, "", "[0,0,-1]");
});

const bool kThreeWheels = gallery::add("QuestionPickUpDialog", "month, day and time of day",
                                       [](Stage& s) -> std::shared_ptr<engine::Node> {
  auto d = question(s, 1, "", "");
  QuestionPickUpDialog::Params p;
  p.list = question::rangeOptions().texts;
  p.pageList = std::array<std::size_t, 3>{10, 29, 3};
  auto picker = QuestionPickUpDialog::create(s.fw, std::move(p));
  picker->showDialog();
  return picker;
});

const bool kOneWheel = gallery::add("QuestionPickUpDialog", "regions", [](Stage& s) -> std::shared_ptr<engine::Node> {
  auto d = question(s, 2, "", "");
  QuestionPickUpDialog::Params p;
  p.type = 2;
  p.list = {"北京市", "黑龙江省哈尔滨市", "内蒙古"};
  p.pageIdx = 1;
  auto picker = QuestionPickUpDialog::create(s.fw, std::move(p));
  picker->showDialog();
  return picker;
});

}  // namespace
}  // namespace hall
