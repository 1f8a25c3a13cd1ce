#include "app/newHall/message/LoginDeviceInfo.h"

#include "app/AppContext.h"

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
  native::DeviceInfo& device = ctx.updateFunctions.device();
  int platform = ctx.updateFunctions.targetPlatform();
  bool phone = platform == native::TargetPlatform::Android || native::isIos(platform);
  std::string id = device.getDeviceId();
  std::string ip = ctx.network ? ctx.network->publicIp() : std::string();
  std::string os = phone ? std::string() : std::string("0.0");
  std::string net = device.getNetType().value_or("");
  std::string model = device.getPhoneType().value_or("");
  return engine::Value::list({2, id, ip, systemOf(platform), os, netTypeOf(net), 0, "", model, ctx.conf.CHANNEL_ID,
                              "1", 0, 0, 0});
}

}  // namespace hall
