/*
 * Registers two preview states that build real notice widgets from fixed sample text. Each builder
 * runs when the gallery asks for it, places the hall background first, and sets the settle time
 * that decides how far the animation has got.
 */
#include "app/hall/horseLamp/HorseLampGallery.h"

#include <memory>

#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/RollNotice.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/horseLamp/control/RNoticeController.h"
#include "app/hall/horseLamp/view/horseLampUI.h"
#include "app/hall/notice/model/Notice.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/scene/Director.h"

namespace hall {

using engine::Value;
using gallery::Stage;

void addHorseLampGallery(gallery::Registry& r) {
  r.add("HorseLampUI", "a coloured notice mid-scroll", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    Bulletin b(Value::record(
        {{"content", "[color=#FFD700]恭喜玩家 开心果[/color] 在百人牛牛中赢得 [color=#FF6040]88888[/color] 金币！"}}));
    // Opening 0.3 s and a pause of 0.5 s, then about 4 s of the scroll.
    s.settle = 5;
    return HorseLampUI::create(s.fw, b);
  });
  r.add("RollNoticeController", "three stacked match-start bars", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    MsgEvent bus;
    GlobalControllers globals;
    // The bus, the globals and the controller live only for this call. The bars can outlast them
    // because their closing action captures the area and a shared counter, not the controller.
    RollNoticeController notices(s.fw.director(), s.fw, bus, globals);
    const char* texts[] = {"百人牛牛比赛即将开始，请做好准备", "斗地主比赛将在1分钟后开始",
                           "捕鱼大赛已开放报名，快来参加吧"};
    // Staying 30 s keeps the bars up well past the 1 s settle, which itself covers the 0.5 s
    // slide.
    for (const char* t : texts) notices.addGameNotice(notices.makeNotice(Value::record({{"content", t}})), 30);
    s.settle = 1;
    // There is no area when no scene is running, hence the null result.
    return notices.areaRoot() ? notices.areaRoot()->shared_from_this() : nullptr;
  });
}

}  // namespace hall
