// Gallery states of the look itself: a dialog built from the skins, the
// fixture that uses every widget kind, and game tiles from the design table.
#include "app/hall/base/ui/Gallery.h"
#include "app/look/Art.h"
#include "app/look/LookGallery.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Text.h"

namespace hall::look {
namespace {

// Null when the layout does not load. The named nodes are optional: one that is absent is skipped
// and the rest is still fitted to the stage, so a renamed node shows as a misplaced part, not a
// crash.
std::shared_ptr<engine::Node> sampleDialog(gallery::Stage& s, const std::string& text) {
  auto root = engine::loadLayout(s.ui, "csb/look/sample_dialog");
  if (!root) return nullptr;
  root->setContentSize(s.visible);
  if (auto* bg = root->findDescendant("layout_bg")) bg->setContentSize(s.visible);
  if (auto* frame = root->findDescendant("img_bg")) frame->setPosition({s.visible.width / 2, s.visible.height / 2});
  // The cast gives null both for a missing node and for one that is not a Text; the layout's own
  // string then stays.
  if (auto* content = dynamic_cast<engine::Text*>(root->findDescendant("label_content"))) content->setString(text);
  return root;
}

}  // namespace

void addLookGallery(gallery::Registry& r) {
  r.add("SampleDialog", "long tip", [](gallery::Stage& s) { return sampleDialog(s, s.samples.tip); });
  r.add("SampleDialog", "short tip", [](gallery::Stage& s) { return sampleDialog(s, "网络连接已断开"); });
  r.add("WidgetFixture", "every widget kind", [](gallery::Stage& s) {
    return engine::loadLayout(s.ui, "csb/look/widgets");
  });
  r.add("GameTiles", "games of the design table", [](gallery::Stage& s) {
    auto root = engine::loadLayout(s.ui, "csb/look/update_standin");
    if (!root) return root;
    // The layout serves only as a backdrop here, so its own parts are hidden to leave room for the
    // tiles.
    for (const char* name : {"label_logo", "anim_loading", "label_tips", "img_progress_track", "label_percent"})
      if (auto* n = root->findDescendant(name)) n->setVisible(false);
    std::vector<std::string> names = s.samples.gameNames;
    std::vector<int> kinds = s.samples.gameKinds;
    const std::size_t fromTable = 9;  // and one long name
    // Both lists are cut together because names[i] and kinds[i] describe one tile; they have to be
    // equally long for the pushes below to stay paired.
    if (names.size() > fromTable) names.resize(fromTable), kinds.resize(fromTable);
    names.push_back(s.samples.longName);
    kinds.push_back(999);
    const std::size_t perRow = 5;
    std::size_t count = std::min<std::size_t>(names.size(), 10);
    const float scale = 0.85f;
    for (std::size_t i = 0; i < count; ++i) {
      auto tile = makeGameTile(s.ui, s.theme, kinds[i], names[i]);
      tile->setScale(scale);
      // Two rows of five around the middle: i = 7 is column 2 of the lower row, so x = 180 + 2 *
      // 230 = 640 and y is 130 below the centre.
      float x = 180 + float(i % perRow) * 230;
      float y = s.visible.height / 2 + (i < perRow ? 1 : -1) * 130;
      tile->setPosition({x, y});
      root->addChild(tile);
    }
    return root;
  });
}
}  // namespace hall::look
