/*
 * Gathers the device description for login requests from the phone helper, the platform bridge and
 * the channel configuration. The two local functions turn the platform and the network name into
 * the numbers sent, and unlisted input becomes 0, so "wifi" gives 0 and "4g" gives 3.
 */
#include "app/newHall/message/LoginDeviceInfo.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"

namespace hall {
namespace {

int systemOf(int platform) {
  if (native::isIos(platform)) return 1;
  if (platform == native::TargetPlatform::Android) return 2;
  if (platform == native::TargetPlatform::WinRT || platform == native::TargetPlatform::WP8) return 4;
  return 0;
}

int netTypeOf(const std::string& net) {
  if (net == "2g") return 1;
  if (net == "3g") return 2;
  if (net == "4g") return 3;
  return 0;
}

}  // namespace

engine::Value buildDeviceInfo(AppContext& ctx) {
  ZxrPhoneInfoUtil& phone = ctx.phoneInfo;
  // Values are matched by position, so their order must stay.
  return engine::Value::list({2, phone.getIMEI(), phone.getPhoneIP(), systemOf(ctx.bridge->targetPlatform()),
                              phone.getSystemVersion(), netTypeOf(phone.getNetType()), 0, phone.getWifiName(),
                              phone.getPhoneType(), ctx.conf.CHANNEL_ID, "1", 0, 0, 0});
}

}  // namespace hall
