/*
 * Registers two pictures of a QXLayer holding a framed panel: one scaled in over a shade, one
 * faded in over a full-screen background image.
 */
#include "app/newHall/NewHallGallery.h"

#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/newHall/QXLayer.h"

namespace hall {

using gallery::framedPanel;
using gallery::Stage;

void addNewHallGallery(gallery::Registry& r) {
  r.add("QXLayer", "window on its shade", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    engine::Scene* scene = s.fw.getCurrentScene();
    // A window needs a parent to open on, so without a current scene the state yields no node.
    if (!scene) return nullptr;
    auto window = QXLayer::create(s.fw);
    window->addChild(framedPanel(s, window->winSize(), "设置", "音乐 开    音效 开"));
    // The final true asks for the shade, which lands at z 9, one below the window's 10. The
    // full-screen state leaves it at the default, false.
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
