// Gallery states of the screen framework's own views: the dialog base over
// its backdrop, a second-generation window on its shade and as a
// full-screen page. Their content is a plain framed panel.
#include "app/hall/base/ui/BaseGallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/ZxrDialog.h"
#include "app/newHall/QXLayer.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using gallery::Stage;

// A wooden frame with a title band and one line of text, centred in `area`.
std::shared_ptr<engine::Node> framedPanel(Stage& s, engine::Size area, const std::string& title,
                                          const std::string& body) {
  auto frame = engine::Scale9Sprite::create(s.ui, "ui/dialog_frame.png", {64, 64, 64, 64});
  const engine::Size size{600, 320};
  frame->setContentSize(size);
  frame->setPosition(area.width / 2, area.height / 2);
  auto band = engine::Scale9Sprite::create(s.ui, "ui/title_bar.png", {70, 70, 20, 20});
  band->setContentSize({380, 72});
  band->setPosition(size.width / 2, size.height - 12);
  auto label = engine::Text::create(s.ui, title, "ttf/jcy.TTF", 36);
  label->setTextColor({255, 244, 220});
  label->enableOutline({106, 58, 10, 255}, 2);
  label->setPosition(190, 38);
  band->addChild(label);
  frame->addChild(band);
  auto text = engine::Text::create(s.ui, body, "ttf/jcy.TTF", 28);
  text->setTextColor({232, 207, 160});
  text->setPosition(size.width / 2, size.height / 2 - 20);
  frame->addChild(text);
  return frame;
}

}  // namespace

void addFrameworkGallery(gallery::Registry& r) {
  r.add("ZxrDialog", "content over the backdrop", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    auto dialog = ZxrDialog::create(s.fw);
    dialog->addChild(framedPanel(s, s.fw.winSize(), "签到", "今日签到可领取 500 金币"));
    dialog->showDialog();
    return dialog;
  });
  r.add("ZxrDialog", "tinted backdrop", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    auto dialog = ZxrDialog::create(s.fw);
    dialog->setColorAndOpacity({30, 7, 10}, 220);
    dialog->addChild(framedPanel(s, s.fw.winSize(), "提示", "您的金币不足，请前往商城"));
    dialog->showDialog();
    return dialog;
  });
  r.add("QXLayer", "window on its shade", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    engine::Scene* scene = s.fw.getCurrentScene();
    if (!scene) return nullptr;
    auto window = QXLayer::create(s.fw);
    window->addChild(framedPanel(s, window->winSize(), "设置", "音乐 开    音效 开"));
    window->open(ACTION_TYPE_LAYER::SCALE, *scene, {}, 10, engine::kInvalidTag, true);
    return window;
  });
  r.add("QXLayer", "full-screen with its background", [](Stage& s) -> std::shared_ptr<engine::Node> {
    engine::Scene* scene = s.fw.getCurrentScene();
    if (!scene) return nullptr;
    auto window = QXLayer::create(s.fw);
    window->setBackGroundImage("ui/login_bg.png");
    window->addChild(framedPanel(s, window->winSize(), "活动", "春节活动：连续登录七天送钻石"));
    window->open(ACTION_TYPE_LAYER::FADE, *scene);
    return window;
  });
}
}  // namespace hall
