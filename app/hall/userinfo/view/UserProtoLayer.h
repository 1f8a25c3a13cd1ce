#pragma once
// UserProtoLayer ("src.app.hall.userinfo.view.UserProtoLayer"): the user
// agreement, the text of the design table UserProtoContent in a scroll view
// ("scrollview" holding "text_content") on "csb/userinfo/user_proto_layer";
// "btn_ok" closes it, as do the dialog base's ways.
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"

namespace hall {

class UserProtoLayer : public ZxrDialog {
 public:
  HALL_CLASS_NAME(UserProtoLayer)
  static constexpr std::string_view kModule = "src.app.hall.userinfo.view.UserProtoLayer";
  static constexpr std::string_view kLayout = "csb/userinfo/user_proto_layer";

  // text: the agreement; when empty it is read from UserProtoContent.
  explicit UserProtoLayer(UiFramework& fw, std::string text = {});
  static std::shared_ptr<UserProtoLayer> create(UiFramework& fw, std::string text = {}) {
    return std::make_shared<UserProtoLayer>(fw, std::move(text));
  }
  // The agreement of the design tables ("" when there is none).
  static std::string agreementText(UiFramework& fw);
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }

 private:
  void onTouch(engine::Widget& sender);
  std::shared_ptr<engine::Node> layout_;
};

class ViewRegistry;
// The userinfo folder's views, registered when the hall core loads.
void registerUserInfoViews(ViewRegistry& registry, UiFramework& fw);

}  // namespace hall
