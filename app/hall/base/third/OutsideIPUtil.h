#pragma once
// The public-IP lookup, until the device services exist: loading it asks
// nothing and returns at once, so the phone IP stays empty.
namespace hall {

struct AppContext;

class OutsideIPUtil {
 public:
  static void load(AppContext& ctx);
};

}  // namespace hall
