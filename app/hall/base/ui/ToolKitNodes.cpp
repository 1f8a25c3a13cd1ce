/*
 * Node helpers that are all static and keep no state of their own. What must outlive a call sits
 * elsewhere: in the touch listener's shared state, in the caller's ResNode tree, or in the
 * GraySprites registry passed to both greying calls. Greying runs from the sprite's current
 * picture through a shared grey texture and back to the remembered picture, so both calls need the
 * same registry. The armature creators differ only in how they name files, and the label button is
 * a loaded layout that is then coloured, sized and underlined.
 */
#include "app/hall/base/ui/ToolKitNodes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"

namespace hall {

// The three handlers share one State through a shared_ptr, because they outlive this call. The
// node is held weakly, so the listener does not keep it alive and a late touch on a destroyed node
// does nothing.
std::shared_ptr<engine::TouchListener> ToolKitNodes::listenerNodeTouch(engine::EventDispatcher& events,
                                                                       engine::Node& node,
                                                                       std::function<void(engine::Node&)> callback,
                                                                       std::optional<float> slide) {
  struct State {
    std::optional<engine::Vec2> beginPos;
    float instance = 0;
  };
  const float limit = slide.value_or(kSlideDistance);
  auto state = std::make_shared<State>();
  engine::NodeRef weak = node.ref();
  auto listener = engine::TouchListener::create();
  // The touch is not claimed, so other listeners under the finger can still react to it.
  listener->swallowTouches = false;
  listener->onBegan = [weak, state](const engine::Touch& t) {
    auto n = weak.lock();
    if (!n || !n->getCascadeBoundingBox().contains(t.location)) return false;
    state->beginPos = t.location;
    state->instance = 0;
    return true;
  };
  listener->onMoved = [state](const engine::Touch& t) {
    // This keeps the latest distance, not the greatest. A finger that goes 40 away and returns to
    // (1, 1) from its start ends with about 1.4 and still counts as a tap.
    if (state->beginPos) state->instance = distance(*state->beginPos, t.location);
  };
  listener->onEnded = [weak, state, limit, callback = std::move(callback)](const engine::Touch&) {
    // The limit itself is already too far: with the default of 5, a slide of 4 is a tap and a
    // slide of 5 is not.
    if (!state->beginPos || state->instance >= limit) return;
    state->beginPos.reset();
    if (auto n = weak.lock(); n && callback) callback(*n);
  };
  events.addListener(listener, node);
  return listener;
}

// The records hold raw pointers and do not own the nodes, so the tree may be used only while the
// nodes live. The node is filed under its own name inside parent, one level below the record
// passed in.
void ToolKitNodes::setResNode(engine::Node& node, ResNode& parent) {
  ResNode& mine = parent.children[node.getName()];
  // Assigning a fresh record also drops the children collected for an earlier sibling of the same
  // name, so the two subtrees never mix.
  mine = ResNode{&node, {}};
  for (const auto& child : node.getChildren()) setResNode(*child, mine);
}

namespace {

// Fills the name lists and creates the armature. withPath changes only the listed file names; the
// armature is created from path plus name either way.
ToolKitNodes::ArmatureAnimation makeArmature(engine::UiContext& ui, std::string_view path, std::string_view name,
                                             std::optional<int> count, bool withPath) {
  ToolKitNodes::ArmatureAnimation out;
  const std::string prefix = withPath ? std::string(path) + std::string(name) : std::string(name);
  // A missing, zero or negative count gives the single index 0, the same as a count of 1, while 3
  // gives 0, 1 and 2.
  const int n = count && *count > 1 ? *count : 1;
  for (int i = 0; i < n; ++i) {
    out.files.images.push_back(prefix + std::to_string(i) + ".png");
    out.files.atlases.push_back(prefix + std::to_string(i) + ".plist");
  }
  out.files.description = prefix + ".ExportJson";
  out.armature = engine::Armature::create(ui, std::string(path) + std::string(name));
  out.armature->setName(std::string(name));
  return out;
}

}  // namespace

ToolKitNodes::ArmatureAnimation ToolKitNodes::createArmatureAnimation(engine::UiContext& ui, std::string_view path,
                                                                      std::string_view name,
                                                                      std::optional<int> count) {
  return makeArmature(ui, path, name, count, true);
}

ToolKitNodes::ArmatureAnimation ToolKitNodes::createFrameAnimationEx(engine::UiContext& ui, std::string_view path,
                                                                     std::string_view name, std::optional<int> count,
                                                                     bool /*removal*/) {
  return makeArmature(ui, path, name, count, true);
}

ToolKitNodes::ArmatureAnimation ToolKitNodes::createFrameAnimation(engine::UiContext& ui, std::string_view path,
                                                                   std::string_view name, std::optional<int> count,
                                                                   bool /*removal*/) {
  return makeArmature(ui, path, name, count, false);
}

// --- greying -----------------------------------------------------------------

std::size_t GraySprites::rememberedCount() const {
  // Entries of destroyed sprites stay in the list until the next addGrayToSprite, so they are left
  // out of the count here.
  return static_cast<std::size_t>(
      std::count_if(originals_.begin(), originals_.end(), [](const Original& o) { return !o.sprite.expired(); }));
}

// Walks the pixels row by row and writes four bytes for each. The weights add up to 1, so the
// result stays within 0 to 255: (220, 40, 30) gives 92.68, rounded to 93.
std::shared_ptr<engine::Texture> ToolKitNodes::greyCopy(const engine::Texture& texture) {
  const int w = texture.pixelWidth(), h = texture.pixelHeight();
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  std::size_t i = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      engine::Color4B c = texture.pixel(x, y);
      // Rec. 601 luma, as the grey shaders of phone engines use.
      auto l = static_cast<std::uint8_t>(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
      rgba[i++] = l, rgba[i++] = l, rgba[i++] = l, rgba[i++] = c.a;
    }
  return engine::Texture::fromPixels(w, h, std::move(rgba), texture.name() + "#grey");
}

// Remembers the sprite's picture, then swaps in the grey texture. A sprite without a texture is
// left alone and not remembered.
void ToolKitNodes::addGrayToSprite(GraySprites& registry, engine::Sprite& sprite) {
  const engine::Picture& current = sprite.picture();
  if (!current.texture) return;
  // Dead sprites go first: their remembered pictures own textures, and only once these are
  // released can the next line find the source expired and drop its grey copy.
  std::erase_if(registry.originals_, [](const GraySprites::Original& o) { return o.sprite.expired(); });
  std::erase_if(registry.greyCopies_, [](const auto& kv) { return kv.second.source.expired(); });
  auto it = std::find_if(registry.originals_.begin(), registry.originals_.end(),
                         [&](const GraySprites::Original& o) { return o.sprite.lock().get() == &sprite; });
  // Only the first picture is stored. Storing again on a second call would record the grey picture
  // as the original, and the colours could not be restored.
  if (it == registry.originals_.end()) registry.originals_.push_back({sprite.ref(), current});
  const engine::Texture& source = *current.texture;
  // Greying a greyed sprite keeps its grey texture.
  for (const auto& [id, copy] : registry.greyCopies_)
    if (copy.grey.get() == &source) return;
  // A new entry has no grey texture yet, which triggers the copy. Sprites that share a texture
  // share its id and so one grey copy.
  auto& copy = registry.greyCopies_[source.id()];
  if (!copy.grey || copy.source.expired()) copy = {current.texture, greyCopy(source)};
  // Copying the whole picture and replacing just the texture keeps its other settings as they
  // were.
  engine::Picture grey = current;
  grey.texture = copy.grey;
  sprite.setPicture(grey);
}

// Finds the sprite by address among the live entries. The entry stays after the restore, so a
// later greying adds no second one.
void ToolKitNodes::removeGrayFromSprite(GraySprites& registry, engine::Sprite& sprite) {
  for (const auto& o : registry.originals_)
    if (o.sprite.lock().get() == &sprite) {
      sprite.setPicture(o.picture);
      return;
    }
}

// --- label button ----------------------------------------------------------------

std::shared_ptr<engine::Node> ToolKitNodes::getLabelBtn(UiFramework& fw, const LabelBtnData& data,
                                                        std::function<void()> callback) {
  auto root = fw.adapter().createNode(kLabelBtnLayout);
  if (!root) return nullptr;
  auto* text = dynamic_cast<engine::Text*>(root->getChildByName("text"));
  auto* line = text ? dynamic_cast<engine::Text*>(text->getChildByName("line")) : nullptr;
  // The layout is returned as loaded, without colours, underline or button, so only a layout that
  // fails to load gives null.
  if (!text || !line) {
    engine::log::error("getLabelBtn: ", kLabelBtnLayout, " lacks text or line");
    return root;
  }
  const engine::Color3B colour = data.color.value_or(kLabelBtnColour);
  const float size = data.size.value_or(kLabelBtnSize);
  // White glyphs tinted: the tint is what bindingLabelBtn turns white.
  text->setString(data.str);
  text->setTextColor({255, 255, 255});
  text->setColor(colour);
  text->setFontSize(size);
  line->setFontSize(size);
  line->setTextColor({255, 255, 255});
  line->setColor(colour);
  // Measured after the string and font size are set, since both change the width.
  const float target = text->getContentSize().width;
  // Adds one "_" at a time while the gap to the text's width shrinks. With a target of 100 and 15
  // per "_", six leave a gap of 10, seven 5 and eight 20, so seven are kept. A tie keeps the
  // shorter run, and a width that stops changing ends the loop.
  std::string run = "_";
  line->setString(run);
  float best = std::fabs(line->getContentSize().width - target);
  while (true) {
    line->setString(run + "_");
    float diff = std::fabs(line->getContentSize().width - target);
    if (diff >= best) break;
    best = diff;
    run += "_";
  }
  // The last try was one "_" too long, so the best run is put back.
  line->setString(run);
  line->setPosition(target / 2, 0);
  if (callback) fw.adapter().bindingLabelBtn(text, std::move(callback));
  return root;
}

float ToolKitNodes::distance(engine::Vec2 a, engine::Vec2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Counts hex digits in a row and stops at the sixth, so a longer run yields its first six. In
// "color:#FF8000;" the "c" counts as one digit, "o" resets the count, and FF8000 gives 255, 128,
// 0.
std::optional<engine::Color3B> ToolKitNodes::getCCC3(std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast is needed because isxdigit is undefined for negative values, which bytes of
    // non-ASCII text can be where char is signed.
    run = std::isxdigit(static_cast<unsigned char>(text[i])) ? run + 1 : 0;
    if (run == 6) {
      std::string hex(text.substr(i - 5, 6));
      auto v = static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16));
      return engine::Color3B{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>((v >> 8) & 0xff),
                             static_cast<std::uint8_t>(v & 0xff)};
    }
  }
  return std::nullopt;
}

// Alpha is fixed at 255; digits after the first six are not read as alpha.
std::optional<engine::Color4B> ToolKitNodes::getCCC4A(std::string_view text) {
  auto c = getCCC3(text);
  if (!c) return std::nullopt;
  return engine::Color4B{c->r, c->g, c->b, 255};
}

}  // namespace hall
