/*
 * Checks the user centre's windows from three sides: the node names in six layout files, the
 * mapping from face id to head frame, and the state of a freshly built UserInfoLayer. The first
 * test loads layouts through the adapter without building a window, and the second calls a static
 * function only. The third creates real windows on the fixture's framework and bus and drives them
 * through their public steps instead of taps.
 */
#include "app/newHall/childLayer/UserInfoLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/newHall/childLayer/ChangeNameLayer.h"
#include "app/newHall/childLayer/PhoneRegisterLayer.h"
#include "app/newHall/childLayer/RegisterGoldLayer.h"
#include "app/newHall/childLayer/SetLayer.h"
#include "app/testsupport/ThemedAppUiFixture.h"

namespace hall {
namespace {

class UserCentreLayouts : public testing::ThemedAppUiTest {};

// The node names are the contract between the windows and their layouts.
TEST_F(UserCentreLayouts, EveryNamedNodeIsInItsLayout) {
  struct Case {
    std::string_view layout;
    std::vector<std::string> names;
  };
  std::vector<std::string> picker = {"center", "bg1", "Image_7", "checkBox_nvBtn", "checkBox_nanBtn", "button_btnOk",
                                     "button_close"};
  // Adds an icon and a selection mark for slots 1 to 10, which brings the picker's list to 27
  // names. Both sexes share these ten slots, so the layout has no separate icons for the male set.
  for (int i = 1; i <= 10; ++i) {
    picker.push_back("image_newIcon_" + std::to_string(i));
    picker.push_back("image_select_" + std::to_string(i));
  }
  const std::vector<Case> cases = {
      {UserInfoLayer::kLayout,
       {"center", "node_userInfo", "node_infoNode", "Panel_7", "image_headBg", "image_icon", "sprite_vipSpr",
        "image_nan", "image_nv", "text_roleNametxt", "text_roleIDtxt", "Image_3", "bmfont_goldTxt", "node_setting",
        "slider_music", "slider_voice", "button_closeBtn", "button_cardTypeBtn", "image_selectImg", "image_normal",
        "button_desBtn", "image_desSelect", "image_desNormal", "button_headBtn", "button_changeName", "button_copy",
        "button_addGoldBtn", "button_bindAccountBtn", "button_bindBankBtn", "button_bindIApayBtn", "button_exit"}},
      {UserInfoLayer::kPickerLayout, picker},
      {ChangeNameLayer::kLayout,
       {"center", "Image_2", "image_inputbg", "textField_name", "button_close", "button_clearInputBtn", "button_btnOk"}},
      {PhoneRegisterLayer::kLayout,
       {"image_bgImg", "image_phoneImg", "textField_phoneField", "image_passwordImg", "textField_passwordField",
        "image_repasswordImg", "textField_rePasswordField", "image_verificationImg", "textField_verificatField",
        "button_getVerificatBtn", "text_missTimeLable", "image_showGet", "Sprite_17", "button_registerBtn",
        "button_closeBtn"}},
      {RegisterGoldLayer::kLayout, {"AtlasLabel_Money", "Button_close", "Button_regist"}},
      {GameSetLayer::kLayout,
       {"Image_bg", "Slider_Effect", "Slider_Music", "Button_qieHuan", "Button_liKai", "Button_close"}},
  };
  for (const Case& c : cases) {
    // A layout that fails to load ends the test here, since the name checks dereference root. A
    // missing name is only recorded, so one run reports every gap in a layout.
    auto root = fw().adapter().createNode(c.layout);
    ASSERT_TRUE(root) << c.layout;
    for (const std::string& name : c.names) EXPECT_TRUE(root->findDescendant(name)) << c.layout << ": " << name;
  }
}

TEST_F(UserCentreLayouts, TheHeadArtFollowsTheAvatarIdAndAnIdOutsideTheSystemSetIsTheDefault) {
  // Ids 1 to 10 are the female frames and 11 to 20 the male ones, numbered again from 01: 14 gives
  // 14 - 10 = 4, so head_mman_04. The cases 0 and 21 sit just outside the two ends.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {1, "head_mwoman_01.png"}, {9, "head_mwoman_09.png"}, {10, "head_mwoman_10.png"}, {11, "head_mman_01.png"},
      {14, "head_mman_04.png"},  {20, "head_mman_10.png"},  {0, "head_default.png"},    {21, "head_default.png"},
      {100, "head_default.png"}, {-3, "head_default.png"}};
  for (const auto& [id, frame] : cases) EXPECT_EQ(UserInfoLayer::headFrame(id), frame) << id;
}

TEST_F(UserCentreLayouts, TheSexIconAndThePickersStartDoNotDependOnTheAvatar) {
  // Only 0 shows image_nan; 1, 2 and the odd value 7 all show image_nv. Face id 17 stays fixed, so
  // the portrait is male slot 7 whatever the sex.
  for (std::int64_t sex : {0, 1, 2, 7}) {
    Player player;
    player.setSex(sex);
    player.setFaceID(17);
    auto window = UserInfoLayer::create(fw(), UserCenterServices{player, ctx->bus});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->node("image_nan")->isVisible(), sex == 0) << sex;
    EXPECT_EQ(window->node("image_nv")->isVisible(), sex != 0) << sex;
    EXPECT_EQ(window->selection(), 1) << "an untouched OK sends the marked slot";
    EXPECT_EQ(window->portraitFrame(), "head_mman_07.png");
    window->chooseSet(true);
    // The selection is a face id, not a slot: slot 4 in the male set is 10 + 4 = 14.
    window->pickSlot(4);
    EXPECT_EQ(window->selection(), 14);
    // Changing the set drops the picked slot: the selection becomes 1, not female slot 4.
    window->chooseSet(false);
    EXPECT_EQ(window->selection(), 1);
    window->pickSlot(3);
    EXPECT_EQ(window->selection(), 3);
  }
}

}  // namespace
}  // namespace hall
