#pragma once
// ToolKit: the utility functions of the program, all static. Each family of
// functions is a class of its own with its own .h/.cpp beside this file
// (ToolKitText: text, numbers and time; ToolKitInput: input checks;
// ToolKitChannel: channel, SDK and login type; ToolKitDevice: device and
// native calls; ToolKitScreens: loading dialog, toasts, tips; ToolKitProduct:
// product tree and exits; ToolKitNodes: node helpers;
// ToolKitStartup: search paths, module checks, data files, clocks;
// ToolKitWidgets: list widgets), and
// ToolKit derives from every family, so callers write
// ToolKit::getNumberFormat(...) whatever file a function lives in.
// To add a family (screens, channel, device...): write ToolKitX.h/.cpp with
// a class of static functions, include it here and add it to the base list.
// Families that keep state are objects instead: the WeChat cool-down
// (WechatAuthorizeGate.h) lives in the application context, the
// sensitive-word list (SensitiveWords.h) with the screen that asks it.
#include "app/hall/base/toolkit/ToolKitDevice.h"
#include "app/hall/base/toolkit/ToolKitProduct.h"
#include "app/hall/base/toolkit/ToolKitStartup.h"
#include "app/hall/base/ui/ToolKitNodes.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/ToolKitWidgets.h"
#include "app/hall/base/util/ToolKitChannel.h"
#include "app/hall/base/util/ToolKitInput.h"
#include "app/hall/base/util/ToolKitText.h"

namespace hall {

class ToolKit : public ToolKitText,
                public ToolKitInput,
                public ToolKitChannel,
                public ToolKitDevice,
                public ToolKitScreens,
                public ToolKitProduct,
                public ToolKitNodes,
                public ToolKitStartup,
                public ToolKitWidgets {
 public:
  ToolKit() = delete;

  using ToolKitChannel::getThirdRechargeExtInfor;
  // The running client's: the store channels' extras of ThirdpartyPayExtInfor.
  // It joins the channel family with the outside services, so it lives here
  // above both.
  static engine::Value getThirdRechargeExtInfor(AppContext& ctx, std::int64_t itemId, double price,
                                                std::string_view goodsName);
};

}  // namespace hall
