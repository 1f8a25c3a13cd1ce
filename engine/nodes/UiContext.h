#pragma once
// What nodes that draw need from the outside: files, the texture and sprite
// frame caches, fonts and the text-input focus. The application makes one
// and passes it to every node it creates (there is no global one); tests make
// their own.
#include <map>
#include <optional>
#include <string>

#include "engine/nodes/TextInput.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/ArmatureDataCache.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/text/FontCache.h"
#include "engine/text/FontResolver.h"

namespace engine {

// Named colours and sizes a layout may use in place of a value ("@gold",
// "@title"), so a restyle is one edit of the theme that fills them.
struct StyleRoles {
  std::map<std::string, Color4B, std::less<>> colors;
  std::map<std::string, float, std::less<>> sizes;
};

class UiContext {
 public:
  // fontOverride as FontResolver's (nullopt: $HALL_FONT).
  explicit UiContext(const FileUtils& fileUtils, std::optional<std::string> fontOverride = std::nullopt)
      : files(fileUtils),
        textures(fileUtils),
        frames(textures, fileUtils),
        armatures(fileUtils),
        fontResolver(&fileUtils, std::move(fontOverride)),
        fonts(fontResolver) {}
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  const FileUtils& files;
  TextureCache textures;
  SpriteFrameCache frames;
  ArmatureDataCache armatures;
  FontResolver fontResolver;
  FontCache fonts;
  TextInput textInput;
  StyleRoles styles;
};

}  // namespace engine
