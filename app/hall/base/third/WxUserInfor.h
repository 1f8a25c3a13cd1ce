#pragma once
// The WeChat identity of the player (g_wxUserInfor): what an authorisation
// brought, or what the login filled in from the stored WeChat record.
#include <optional>
#include <string>

namespace hall {

struct WxUserInfor {
  std::string openid;
  std::string token;
  std::string refresh_token;
  std::optional<int> wx_loginType;  // wxLoginType: 1 new authorisation, 2 saved token
  // From the user-information reply, each only when it carried the field.
  std::optional<std::string> nickName;
  std::optional<std::string> headImgUrl;
  std::optional<std::string> extData;
};

}  // namespace hall
