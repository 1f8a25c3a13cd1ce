// Images and atlases as the texture and sprite-frame caches read them: any
// bytes as a PNG (or whatever the image library takes them for), any text
// as an atlas over a small real image; frames never leave their image.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>

#include "engine/nodes/UiContext.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/Images.h"
#include "fuzz/FuzzCatalogue.h"

namespace {
const std::string& dir() {
  static const std::string d = fuzz::scratchDir() + "img/";
  return d;
}

void put(const char* name, std::string_view bytes) {
  std::ofstream(dir() + name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::FileUtils* files = [] {
    fuzz::Catalogue::quiet();
    engine::FileUtils::createDirectories(dir());
    engine::testing::writeSolidImage(dir() + "base.png", 32, 16, {255, 0, 0, 255});
    auto* f = new engine::FileUtils(HALL_PACKAGE_DIR, fuzz::scratchDir());
    f->setSearchPaths({dir()});
    return f;
  }();
  if (size < 1) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // One context for the run: making one loads the font configuration. Each
  // input starts from empty caches.
  static engine::UiContext* context = new engine::UiContext(*files);
  engine::UiContext& ui = *context;
  ui.frames.removeSpriteFrames();
  ui.textures.removeAllTextures();
  if (data[0] % 2 == 0) {
    put("fuzz.png", bytes);
    if (auto t = ui.textures.addImage("fuzz.png")) {
      fuzz::check(t->pixelWidth() > 0 && t->pixelHeight() > 0);
      (void)t->pixel(t->pixelWidth() - 1, t->pixelHeight() - 1);
    }
  } else {
    put("fuzz.atlas.json", bytes);
    if (ui.frames.addSpriteFramesWithFile("fuzz.atlas.json"))
      fuzz::check(ui.frames.size() > 0 || bytes.find("frames") != std::string_view::npos);
  }
  return 0;
}
