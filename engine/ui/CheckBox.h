#pragma once
// A check box: a background and a cross drawn over it while selected, with
// selected-background and disabled looks. A tap released inside toggles it
// and reports the new state.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/nodes/Picture.h"
#include "engine/ui/Widget.h"

namespace engine {

enum class CheckBoxEventType { Selected, Unselected };

class CheckBox : public Widget {
 public:
  using EventCallback = std::function<void(CheckBox& sender, CheckBoxEventType type)>;
  explicit CheckBox(UiContext& ctx) : Widget(ctx) { setTouchEnabled(true); }
  static std::shared_ptr<CheckBox> create(UiContext& ctx, std::string_view background = {},
                                          std::string_view cross = {}, ImageSource source = ImageSource::File);
  std::string_view typeName() const override { return "CheckBox"; }

  // Empty names are skipped; the size follows the background.
  void loadTextures(std::string_view background, std::string_view backgroundSelected, std::string_view cross,
                    std::string_view backgroundDisabled, std::string_view crossDisabled,
                    ImageSource source = ImageSource::File);
  void setSelected(bool selected) { selected_ = selected; }
  bool isSelected() const { return selected_; }
  void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 protected:
  void onTouchEnded(const Touch& touch) override;

 private:
  Picture background_, backgroundSelected_, cross_, backgroundDisabled_, crossDisabled_;
  bool selected_ = false;
  EventCallback eventCallback_;
};

}  // namespace engine
