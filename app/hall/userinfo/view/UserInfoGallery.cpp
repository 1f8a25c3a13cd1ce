/*
 * Registers the user agreement dialog as a gallery state, whose builder puts up the hall
 * background, joins sample clauses into one text and returns the opened dialog.
 */
#include "app/hall/userinfo/view/UserInfoGallery.h"

#include <string>

#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/userinfo/view/UserProtoLayer.h"

namespace hall {

using gallery::Stage;

void addUserInfoGallery(gallery::Registry& r) {
  r.add("UserProtoLayer", "agreement", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    std::string text = "欢迎使用本游戏大厅。请您在使用前仔细阅读以下条款。\n\n";
    const char* clauses[] = {"一、账号：您应妥善保管账号与密码，因您保管不善造成的损失由您自行承担。",
                             "二、游戏币：游戏币仅限在大厅内使用，不得兑换现金或其他财物。",
                             "三、行为规范：不得利用外挂、漏洞或其他不正当手段影响游戏公平。",
                             "四、隐私：我们仅在提供服务所必需的范围内收集和使用您的信息。",
                             "五、未成年人：未成年人应在监护人的指导下使用本服务，并合理安排游戏时间。",
                             "六、变更：条款如有变更，将在大厅公告中通知，继续使用即视为同意。"};
    for (const char* c : clauses) text += std::string(c) + "\n\n";
    // Passing a text that is not empty keeps the dialog from reading the design table, so the
    // picture does not depend on it.
    auto dialog = UserProtoLayer::create(s.fw, text);
    dialog->showDialog();
    return dialog;
  });
}

}  // namespace hall
