#pragma once
// The utility class's node helpers: a tap detector that forgives a small
// slide, a record tree of a node hierarchy, armature animations, greying of
// sprites, the underlined text button, distances and colours from hex texts.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/nodes/Picture.h"

namespace engine {
class Armature;
class EventDispatcher;
class Node;
class Sprite;
class Texture;
class TouchListener;
class UiContext;
}  // namespace engine

namespace hall {

class UiFramework;

// Sprites greyed by addGrayToSprite: their pictures before, by weak sprite
// reference, and one grey copy per texture. The renderer has no shaders, so
// greying swaps in a luminance copy of the texture. Emptied by init.
class GraySprites {
 public:
  void clear() { originals_.clear(), greyCopies_.clear(); }
  std::size_t rememberedCount() const;
  std::size_t greyTextureCount() const { return greyCopies_.size(); }

 private:
  friend class ToolKitNodes;
  struct Original {
    std::weak_ptr<engine::Node> sprite;
    engine::Picture picture;
  };
  struct GreyCopy {
    std::weak_ptr<const engine::Texture> source;
    std::shared_ptr<engine::Texture> grey;
  };
  std::vector<Original> originals_;
  std::map<std::uint64_t, GreyCopy> greyCopies_;
};

class ToolKitNodes {
 public:
  ToolKitNodes() = delete;
  static constexpr float kSlideDistance = 5;
  static constexpr std::string_view kLabelBtnLayout = "csb/common/label_btn_model";
  static constexpr engine::Color3B kLabelBtnColour{242, 107, 19};
  static constexpr float kLabelBtnSize = 30;

  // Calls back with the node for a touch that began on it (its children
  // included) and ended less than `slide` from where it began.
  static std::shared_ptr<engine::TouchListener> listenerNodeTouch(engine::EventDispatcher& events,
                                                                  engine::Node& node,
                                                                  std::function<void(engine::Node&)> callback,
                                                                  std::optional<float> slide = std::nullopt);

  // A record per node: the node and its children's records by name (a later
  // child of the same name replaces an earlier one).
  struct ResNode {
    engine::Node* root = nullptr;
    std::map<std::string, ResNode> children;
  };
  static void setResNode(engine::Node& node, ResNode& parent);

  // The file sets an exported armature has: images and atlases per index,
  // one description.
  struct ArmatureFiles {
    std::vector<std::string> images;
    std::vector<std::string> atlases;
    std::string description;
  };
  struct ArmatureAnimation {
    std::shared_ptr<engine::Armature> armature;
    ArmatureFiles files;
  };
  // The armature described by "<path><name>.armature.json"; count > 1
  // names indexes 0 to count - 1, otherwise index 0.
  static ArmatureAnimation createArmatureAnimation(engine::UiContext& ui, std::string_view path,
                                                   std::string_view name, std::optional<int> count = std::nullopt);
  static ArmatureAnimation createFrameAnimationEx(engine::UiContext& ui, std::string_view path, std::string_view name,
                                                  std::optional<int> count = std::nullopt, bool removal = false);
  // File names from the name alone (the path still finds the description).
  static ArmatureAnimation createFrameAnimation(engine::UiContext& ui, std::string_view path, std::string_view name,
                                                std::optional<int> count = std::nullopt, bool removal = false);

  static void addGrayToSprite(GraySprites& registry, engine::Sprite& sprite);
  // Back to the picture it had before greying; unchanged when never greyed.
  static void removeGrayFromSprite(GraySprites& registry, engine::Sprite& sprite);
  // The luminance copy of a texture (alpha kept).
  static std::shared_ptr<engine::Texture> greyCopy(const engine::Texture& texture);

  struct LabelBtnData {
    std::string str;
    std::optional<engine::Color3B> color;
    std::optional<float> size;
  };
  // The layout "csb/common/label_btn_model": "text" with its underline
  // "line" fitted to its width; with a callback it acts as a button.
  static std::shared_ptr<engine::Node> getLabelBtn(UiFramework& fw, const LabelBtnData& data,
                                                   std::function<void()> callback = {});

  static float distance(engine::Vec2 a, engine::Vec2 b);
  static float distance(float x1, float y1, float x2, float y2) { return distance({x1, y1}, {x2, y2}); }
  // The first run of six hex digits as red, green, blue.
  static std::optional<engine::Color3B> getCCC3(std::string_view text);
  static std::optional<engine::Color4B> getCCC4A(std::string_view text);
};

}  // namespace hall
