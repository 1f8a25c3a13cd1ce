/*
 * Draws a fixed amount into the gift layout and maps its two share buttons to share ways. create()
 * constructs the dialog and calls setupViews(), which loads the layout and reaches drawAmount()
 * through fillContent(), provided there is a UI context.
 */
#include "app/hall/share/view/GetTeleFareLayer.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/nodes/LabelAtlas.h"

namespace hall {

GetTeleFareLayer::GetTeleFareLayer(AppContext& ctx)
    : ShareDialog(ctx, ZxrShareUtil::gameType::share_gift, kLayout, "close_btn") {}

std::shared_ptr<GetTeleFareLayer> GetTeleFareLayer::create(AppContext& ctx) {
  auto d = std::make_shared<GetTeleFareLayer>(ctx);
  d->setupViews();
  return d;
}

void GetTeleFareLayer::drawAmount(engine::UiContext& ui, engine::Node& layout) {
  engine::Node* holder = layout.findDescendant("Node_3");
  if (!holder) return;
  struct Digit {
    const char* text;
    engine::Vec2 at;
  };
  // The glyph cells are 102 wide but the digits stand only 60 apart, the second 5 higher, so each
  // digit gets a label of its own.
  for (const Digit& d : {Digit{"1", {12, 5}}, Digit{"8", {72, 10}}}) {
    auto label = engine::LabelAtlas::create(ui, d.text, kDigits, {kGlyph, kGlyph}, U'0');
    label->setAnchorPoint({0, 0});
    label->setPosition(d.at);
    holder->addChild(label);
  }
}

void GetTeleFareLayer::fillContent(engine::Node& layout) {
  if (fw_.ui()) drawAmount(*fw_.ui(), layout);
}

std::int64_t GetTeleFareLayer::shareIndexOf(std::string_view widget) const {
  if (widget == "share_btn_f") return 1;  // shareInfo
  if (widget == "share_btn_c") return 2;  // shareCircleInfo
  return 0;
}

}  // namespace hall
