#pragma once
// ChangeNameLayer: the nickname form on "dt/ModifyName". OK sends
// CS_C2H_ModifyNickName_Req {the text as typed, item 0} when the text is 6
// to 12 bytes in the local code page (a Chinese character counts two), has
// no character outside that code page and no listed word; the form stays
// open: the personal window hears the answer and closes it on success.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/util/SensitiveWords.h"
#include "app/newHall/QXLayer.h"
#include "app/newHall/childLayer/UserCenterServices.h"

namespace engine {
class TextField;
}

namespace hall {

class ChangeNameLayer : public QXLayer {
 public:
  HALL_CLASS_NAME(ChangeNameLayer)
  static constexpr std::string_view kLayout = "dt/ModifyName";
  static constexpr int kLayoutZ = 10000;
  static constexpr std::string_view kLengthToast = "新昵称为6~12位字符或者3~6个汉字";
  static constexpr std::string_view kSensitiveToast = "昵称中包含敏感字符，请重新输入！";
  static constexpr std::string_view kIllegalToast = "昵称中包含非法字符";

  ChangeNameLayer(UiFramework& fw, UserCenterServices services, SensitiveWords words);
  // Null when the layout does not load.
  static std::shared_ptr<ChangeNameLayer> create(UiFramework& fw, UserCenterServices services, SensitiveWords words);

  // The refusal toast of a nickname, or nothing when it may be sent.
  static std::optional<std::string_view> refusal(std::string_view nickname, SensitiveWords& words);

  engine::Node* node(std::string_view name) const;
  engine::TextField* field() const { return field_; }

 private:
  bool build();
  void onTouch(engine::Widget& sender);
  void submit();

  UserCenterServices services_;
  SensitiveWords words_;
  std::shared_ptr<engine::Node> root_;
  engine::TextField* field_ = nullptr;
};

}  // namespace hall
