/*
 * Tests font lookup, line breaking, label and rich text rendering with real fonts, so the machine
 * needs an installed Chinese font. The resolver tests build package and writable folders in
 * temporary directories and check which font file each name leads to. The other tests share a
 * fixture that owns a resolver and a font cache. They check layouts through line widths and piece
 * texts, and textures by counting texels of a given alpha or colour, since exact glyph shapes
 * depend on the font installed.
 */
#include "engine/text/TextLabel.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include <filesystem>

#include "engine/base/Log.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/testsupport/TempDir.h"
#include "engine/text/RichText.h"

using namespace engine;
namespace fixtures = engine::testing;

namespace {
// Whether the font at the file can draw a Chinese character.
bool drawsChinese(const FontFile& f) {
  // SDL_ttf counts its initialisations, so the TTF_Quit below undoes only this call and leaves
  // fonts opened elsewhere usable.
  if (TTF_Init() != 0) return false;
  TTF_Font* font = TTF_OpenFontIndex(f.path.c_str(), 16, f.faceIndex);
  bool ok = font && TTF_GlyphIsProvided32(font, U'中');
  // The font has to be closed before TTF_Quit, which may shut the library down.
  if (font) TTF_CloseFont(font);
  TTF_Quit();
  return ok;
}

struct TextTest : ::testing::Test {
  // Declared before fonts, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  FontResolver resolver{nullptr, std::string()};
  FontCache fonts{resolver};
  // Width 0 gives a single line unless the text has line breaks. The label refers to the fixture's
  // font cache, so it must not outlive the test.
  TextLabel label(std::string text, float width = 0) {
    TextStyle style;
    style.size = 24;
    style.dimensions = {width, 0};
    return TextLabel(fonts, std::move(text), style);
  }
  // Concatenation of every line's text.
  static std::string joined(const TextLayoutResult& l) {
    // Nothing is put between lines, so the result equals the source only when no space or newline
    // was dropped at a break.
    std::string s;
    for (auto& line : l.lines)
      for (auto& p : line.pieces) s += p.text;
    return s;
  }
  static std::string lineText(const TextLine& line) {
    std::string s;
    for (auto& p : line.pieces) s += p.text;
    return s;
  }
  // Opaque-ish texels of a texture's column range.
  static int ink(const Texture& t, int x0, int x1, int y0 = 0, int y1 = -1) {
    // A negative y1 stands for the full height. Rows count from the top of the texture.
    if (y1 < 0) y1 = t.pixelHeight();
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += t.pixel(x, y).a > 128;
    return n;
  }
};
}  // namespace

TEST(FontResolverTest, UnshippedFontsFallBackToAnInstalledChineseFont) {
  fixtures::TempDir pkg, writable;
  FileUtils files(pkg.path(), writable.path());
  files.setSearchPaths({"res/"});
  FontResolver resolver(&files, std::string());
  // Both folders are empty, so none of these family names and file paths can be answered from the
  // package.
  for (const char* name : {"黑体", "Arial", "fonts/round.ttf", "ttf/jcy.TTF", ""}) {
    SCOPED_TRACE(name);
    FontFile f = resolver.resolve(name);
    ASSERT_FALSE(f.path.empty());
    EXPECT_TRUE(FileUtils::isFile(f.path));
    EXPECT_TRUE(drawsChinese(f));
  }
}

TEST(FontResolverTest, ShippedFontFileWinsAndOverrideReplacesTheFallback) {
  fixtures::TempDir pkg, writable;
  FileUtils files(pkg.path(), writable.path());
  files.setSearchPaths({"res/"});
  // The installed fallback serves as a real font file to copy, so the test needs no font of its
  // own.
  std::string system = FontResolver(nullptr, std::string()).fallback().path;
  ASSERT_FALSE(system.empty());
  FileUtils::createDirectories(pkg / "res/ttf");
  std::filesystem::copy_file(system, pkg / "res/ttf/jcy.TTF");
  std::filesystem::copy_file(system, pkg / "override.ttf");

  FontResolver shipped(&files, std::string());
  EXPECT_EQ(shipped.resolve("ttf/jcy.TTF").path, pkg / "res/ttf/jcy.TTF");

  // The override stands in for the fallback only: the family name now gets it, while the path of a
  // shipped file still leads to that file.
  FontResolver overridden(&files, pkg / "override.ttf");
  EXPECT_EQ(overridden.resolve("黑体").path, pkg / "override.ttf");
  EXPECT_EQ(overridden.resolve("ttf/jcy.TTF").path, pkg / "res/ttf/jcy.TTF");

  // Starts before the resolver is built, so the message is caught whether the constructor or
  // resolve() logs it.
  log::Capture capture;
  FontResolver badOverride(&files, pkg / "none.ttf");
  EXPECT_EQ(badOverride.resolve("黑体").path, system);
  EXPECT_TRUE(capture.contains("HALL_FONT is not a file"));
}

TEST(FontResolverTest, AliasesReachTheirFamilyWhateverTheCase) {
  fixtures::TempDir pkg, writable;
  FileUtils files(pkg.path(), writable.path());
  files.setSearchPaths({"res/"});
  FileUtils::createDirectories(pkg / "res/ui");
  std::string family = "WenQuanYi Micro Hei";
  {
    // The stream is a temporary closed at the end of this statement, so the file is complete
    // before the resolver is created. The alias key is in lower case, while the first lookup below
    // asks with an upper-case extension.
    std::ofstream(pkg / "res/ui/fonts.json") << R"({"aliases": {"ttf/jcy.ttf": ")" << family << R"("}})";
  }
  FontResolver resolver(&files, std::string());
  FontFile upper = resolver.resolve("ttf/jcy.TTF");
  FontFile lowerCase = resolver.resolve("ttf/jcy.ttf");
  ASSERT_FALSE(upper.path.empty());
  EXPECT_EQ(upper, lowerCase);
  // The two answers would also be equal if both names missed the alias, so the path is checked for
  // the family's own files.
  EXPECT_NE(upper.path.find("wqy"), std::string::npos) << upper.path;
  EXPECT_TRUE(resolver.known("ttf/jcy.TTF"));
  EXPECT_TRUE(resolver.known("黑体"));  // a family: fontconfig answers it
  // Neither shipped nor aliased, so the name is not known, although resolve() gives such names a
  // fallback font.
  EXPECT_FALSE(resolver.known("ttf/other.ttf"));
}

TEST(FontResolverTest, ALaterStartTakesTheRememberedAnswersWhileNothingTheyDependOnChanged) {
  fixtures::TempDir pkg, writable;
  FileUtils files(pkg.path(), writable.path());
  files.setSearchPaths({"res/"});
  const std::string remembered = writable / FontResolver::kRememberedFile;
  FontFile fallback, family;
  {
    FontResolver first(&files, std::string());
    fallback = first.fallback();
    family = first.resolve("黑体");
    // Shows that the first answers were looked up, which gives the later comparisons something
    // real to match.
    ASSERT_TRUE(first.fontconfigLoaded());
  }
  ASSERT_TRUE(FileUtils::isFile(remembered));
  // Taken before the next resolver adds its answer for Arial; each edited case below starts from
  // this text.
  const std::string written = FileUtils::readFile(remembered).value();
  {
    FontResolver later(&files, std::string());
    EXPECT_EQ(later.fallback(), fallback);
    EXPECT_EQ(later.resolve("黑体"), family);
    // Has to be checked before Arial is asked for, since that lookup loads fontconfig.
    EXPECT_FALSE(later.fontconfigLoaded());
    // A family it has no answer for asks fontconfig, and is remembered too.
    EXPECT_FALSE(later.resolve("Arial").path.empty());
    EXPECT_TRUE(later.fontconfigLoaded());
  }
  {
    FontResolver third(&files, std::string());
    EXPECT_FALSE(third.resolve("Arial").path.empty());
    EXPECT_FALSE(third.fontconfigLoaded());
  }

  // Whatever changed, the answers come from fontconfig again and are the same.
  fixtures::TempDir elsewhere;
  // An existing file that is no font: were the altered entry believed, fallback() would return
  // this path instead of the real one.
  const std::string stale = elsewhere / "stale.ttf";
  ASSERT_TRUE(FileUtils::writeFileAtomic(stale, "not a font"));
  // Parses the saved text anew on each call, so a case carries its own change and none of the
  // others.
  auto edited = [&](auto&& edit) {
    auto json = nlohmann::json::parse(written);
    edit(json);
    return json.dump();
  };
  // The inputs hold paths as well as environment entries such as $HOME; a leading slash picks out
  // a path.
  auto firstPath = [](const nlohmann::json& json) {
    for (const auto& [key, value] : json["inputs"].items())
      if (key.starts_with('/')) return key;
    return std::string();
  };
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"a file or folder it read changed",
       edited([&](nlohmann::json& j) { j["inputs"][firstPath(j)] = "0.0:0:0"; })},
      {"the environment changed", edited([](nlohmann::json& j) { j["inputs"]["$HOME"] = "=/elsewhere"; })},
      {"the answered file changed",
       edited([&](nlohmann::json& j) { j["matches"][""] = {{"file", stale}, {"index", 0}, {"stamp", "0.0:0:0"}}; })},
      {"not the file's shape", "{\"inputs\": []}"},
      {"not JSON", "{\"inputs\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Overwrites what the previous case left behind, so the order of the cases does not matter.
    ASSERT_TRUE(FileUtils::writeFileAtomic(remembered, c.text));
    FontResolver again(&files, std::string());
    EXPECT_EQ(again.fallback(), fallback);
    EXPECT_TRUE(again.fontconfigLoaded());
    // Created while the other resolver is still alive, so the new answer must have been saved at
    // lookup and not left to a destructor.
    FontResolver next(&files, std::string());
    EXPECT_EQ(next.fallback(), fallback);
    EXPECT_FALSE(next.fontconfigLoaded()) << "the fresh answer was remembered";
  }
}

TEST_F(TextTest, WidthGrowsWithLength) {
  // Each longer text begins with the shorter one, and without a wrap width the content width is
  // that of the single line.
  struct Case {
    const char *shorter, *longer;
  } cases[] = {{"金币", "金币余额不足"}, {"gold", "gold coins"}, {"VIP", "VIP 等级"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longer);
    float a = label(c.shorter).contentSize().width, b = label(c.longer).contentSize().width;
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
  }
  // A Chinese character is wider than a Latin letter at the same size.
  EXPECT_GT(label("中中中中").contentSize().width, label("iiii").contentSize().width);
}

TEST_F(TextTest, CjkWrapsBetweenAnyCharactersAndLosesNone) {
  std::string text = "欢迎来到大厅请先登录您的账号然后进入游戏房间开始游戏";
  auto l = label(text, 200);
  const auto& layout = l.layout();
  // 26 characters of roughly 24 pixels make about 620 pixels, which cannot fit in two lines of
  // 200.
  EXPECT_GT(layout.lines.size(), 2u);
  // The extra 0.01 matches the tolerance LineBuilder::fits() allows.
  for (auto& line : layout.lines) EXPECT_LE(line.width, 200.01f);
  // A wrap drops only spaces and this text has none, so every byte must come back in order.
  EXPECT_EQ(joined(layout), text);
  // The box keeps its fixed width even where the lines are narrower.
  EXPECT_EQ(l.contentSize().width, 200);
}

TEST_F(TextTest, LatinWrapsAtSpacesOnly) {
  auto l = label("the quick brown fox jumps over the lazy dog", 150);
  const auto& layout = l.layout();
  ASSERT_GT(layout.lines.size(), 1u);
  std::string all;
  for (auto& line : layout.lines) {
    std::string s = lineText(line);
    EXPECT_LE(line.width, 150.01f);
    EXPECT_NE(s.front(), ' ');
    EXPECT_NE(s.back(), ' ');
    // Puts back the one space dropped at each break. A word split over two lines would gain a
    // space and fail the comparison below.
    all += (all.empty() ? "" : " ") + s;
  }
  EXPECT_EQ(all, "the quick brown fox jumps over the lazy dog");  // whole words on every line
}

TEST_F(TextTest, WordWiderThanTheLineIsCut) {
  // Forty letters without a space form a single word token, which LineBuilder::add() has to cut
  // between characters once it finds that a whole line cannot hold it.
  auto l = label("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 100);
  EXPECT_GT(l.lineCount(), 2u);
  for (auto& line : l.layout().lines) EXPECT_LE(line.width, 100.01f);
  EXPECT_EQ(joined(l.layout()), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
}

TEST_F(TextTest, ClosingPunctuationNeverStartsALine) {
  // Width for exactly three characters: the comma would be fourth.
  float three = label("一二三").contentSize().width;
  // The spare pixel keeps three characters fitting but is far too little for a fourth. The comma
  // is glued to the character before it, so the lines become 一二, then 三，四, then 五六。
  auto l = label("一二三，四五六。", three + 1);
  for (auto& line : l.layout().lines) {
    std::string s = lineText(line);
    // rfind() with position 0 can match only at the start, so a result of 0 means the line begins
    // with the mark.
    EXPECT_NE(s.rfind("，", 0), 0u);
    EXPECT_NE(s.rfind("。", 0), 0u);
  }
}

TEST_F(TextTest, WrappedLabelReportsItsHeight) {
  auto one = label("登录");
  auto wrapped = label("欢迎来到大厅请先登录您的账号然后进入游戏", 120);
  ASSERT_EQ(one.lineCount(), 1u);
  float lineHeight = one.contentSize().height;
  EXPECT_GT(lineHeight, 20);
  EXPECT_GT(wrapped.lineCount(), 1u);
  // All lines use one font and so have equal height, which makes the total a plain multiple.
  EXPECT_FLOAT_EQ(wrapped.contentSize().height, lineHeight * float(wrapped.lineCount()));
  // Explicit line breaks count too, empty lines included.
  EXPECT_EQ(label("a\n\nb").lineCount(), 3u);
  // A fixed box height wins over the text's.
  TextLabel boxed = label("登录");
  boxed.setDimensions({300, 100});
  EXPECT_EQ(boxed.contentSize(), (Size{300, 100}));
}

TEST_F(TextTest, AlignmentPlacesInkInsideTheBox) {
  struct Case {
    TextHAlign h;
    TextVAlign v;
    int column;  // third of the box that holds the ink, left to right
    int row;     // top to bottom
  } cases[] = {{TextHAlign::Left, TextVAlign::Top, 0, 0},
               {TextHAlign::Center, TextVAlign::Center, 1, 1},
               {TextHAlign::Right, TextVAlign::Bottom, 2, 2}};
  for (const auto& c : cases) {
    TextLabel l = label("OK");
    // Divides into nine cells of 100 by 50, each large enough for "OK" at size 24.
    l.setDimensions({300, 150});
    l.setAlignment(c.h, c.v);
    auto tex = l.texture();
    ASSERT_TRUE(tex);
    // The text lies inside the box, so the texture covers exactly the box and texel positions can
    // be read as box positions.
    ASSERT_EQ(tex->contentSize(), (Size{300, 150}));
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row) {
        int n = ink(*tex, col * 100, col * 100 + 100, row * 50, row * 50 + 50);
        // Checks all nine cells, so ink that spills into a neighbouring cell fails as well as ink
        // that is missing.
        EXPECT_EQ(n > 0, col == c.column && row == c.row) << "col " << col << " row " << row;
      }
  }
}

TEST_F(TextTest, LabelDrawnOffscreenShowsTextInItsBox) {
  auto r = OffscreenRenderer::create();
  ASSERT_TRUE(r);
  // Opaque black, so a bright pixel can come only from the text.
  r->beginFrame({0, 0, 0, 255});
  TextLabel l = label("大厅 Hall", 0);
  // Puts the box's bottom-left corner at (400, 300) with y up.
  Affine at = Affine::translation(400, 300);
  r->drawTexture(*l.texture(), {}, l.textureRect(), at);
  Size box = l.contentSize();
  int lit = 0, outside = 0;
  // The scan starts 50 pixels left of and below the box, and is meant to reach past its other
  // sides, so that stray ink is seen.
  for (int y = 250; y < 400; ++y)
    for (int x = 350; x < 700; ++x) {
      // The half pixel samples the centre of a pixel instead of its edge.
      Color4B p = r->readPixel(float(x) + 0.5f, float(y) + 0.5f);
      bool inBox = x >= 400 && x < 400 + box.width && y >= 300 && y < 300 + box.height;
      if (p.r > 100) (inBox ? lit : outside)++;
    }
  EXPECT_GT(lit, 50);
  EXPECT_EQ(outside, 0);
}

TEST_F(TextTest, TextureIsKeptUntilSomethingChanges) {
  TextLabel l = label("金币");
  auto first = l.texture();
  EXPECT_EQ(l.texture(), first);
  // Same text, and white is the default colour: both setters return before they clear the cache.
  l.setText("金币");
  l.setColor({255, 255, 255});
  EXPECT_EQ(l.texture(), first);
  EXPECT_EQ(l.renderCount(), 1);
  l.setText("金币 100");
  EXPECT_NE(l.texture(), first);
  l.setColor({255, 0, 0});
  l.texture();
  // One render each for the first text, the new text and the new colour.
  EXPECT_EQ(l.renderCount(), 3);
  // An empty text still has one line but no pieces, and rasterizeText() returns null for that.
  EXPECT_EQ(label("").texture(), nullptr);
}

TEST_F(TextTest, OutlineAndShadowCanBeSwitchedOff) {
  TextLabel l = label("大厅");
  l.setColor({255, 255, 255});
  // Asking for the rectangle renders the plain label, which gives the size to compare with later.
  Size plainSize = l.textureRect().size;
  l.enableShadow({255, 0, 0, 255}, {4, -4});
  l.enableOutline({0, 0, 255, 255}, 2);
  auto withEffects = l.texture();
  int red = 0, blue = 0;
  for (int y = 0; y < withEffects->pixelHeight(); ++y)
    for (int x = 0; x < withEffects->pixelWidth(); ++x) {
      Color4B p = withEffects->pixel(x, y);
      // The high alpha limit skips the blended edges of glyphs, where colours mix.
      red += p.a > 200 && p.r > 200 && p.g < 60 && p.b < 60;
      blue += p.a > 200 && p.b > 200 && p.r < 60 && p.g < 60;
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(blue, 0);
  // A plain width w grows to w + 8: the outline adds 2 on each side, and the shadow moves that
  // right edge 4 further.
  EXPECT_GT(l.textureRect().size.width, plainSize.width);
  l.disableEffects();
  EXPECT_EQ(l.textureRect().size, plainSize);
  auto plain = l.texture();
  for (int y = 0; y < plain->pixelHeight(); ++y)
    for (int x = 0; x < plain->pixelWidth(); ++x) {
      Color4B p = plain->pixel(x, y);
      // Plain white glyphs have equal channels, so a tinted texel would be left over from an
      // effect. Fully transparent texels are skipped because their colour is not seen.
      ASSERT_TRUE(p.a == 0 || (p.r == p.g && p.g == p.b)) << x << "," << y;
    }
}

TEST_F(TextTest, RichTextFlowsColouredElementsAndWrapsAtItsWidth) {
  RichText rich(fonts, {240, 0});
  // Five characters of about 24 pixels take some 120 of the 240, which leaves room for the next
  // element on the same line.
  rich.pushText({"系统公告：", {255, 0, 0}, 255, "", 24});
  rich.pushText({"恭喜玩家获得大奖，金币已经发放到您的账户", {0, 255, 0}, 255, "黑体", 24});
  const auto& layout = rich.layout();
  ASSERT_GT(layout.lines.size(), 1u);
  // The second element continues on the first element's line.
  ASSERT_EQ(layout.lines[0].pieces.size(), 2u);
  EXPECT_EQ(layout.lines[0].pieces[1].run, 1u);
  // The second piece starts where the first one ends, with no gap between the runs.
  EXPECT_FLOAT_EQ(layout.lines[0].pieces[1].x, layout.lines[0].pieces[0].width);
  for (auto& line : layout.lines) EXPECT_LE(line.width, 240.01f);
  EXPECT_EQ(rich.contentSize().width, 240);
  // Height 0 was given, so the content height follows the wrapped lines.
  EXPECT_FLOAT_EQ(rich.contentSize().height, layout.height);
  auto tex = rich.texture();
  ASSERT_TRUE(tex);
  int red = 0, green = 0;
  for (int y = 0; y < tex->pixelHeight(); ++y)
    for (int x = 0; x < tex->pixelWidth(); ++x) {
      Color4B p = tex->pixel(x, y);
      red += p.a > 200 && p.r > 200 && p.g < 50;
      green += p.a > 200 && p.g > 200 && p.r < 50;
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0);
}

TEST_F(TextTest, RichTextLinesTakeTheTallestElement) {
  RichText rich(fonts, {0, 0});
  rich.pushText({"small", {}, 255, "", 16});
  // Read before the next push, which discards this layout.
  float small = rich.contentSize().height;
  rich.pushText({"BIG", {}, 255, "", 40});
  EXPECT_EQ(rich.layout().lines.size(), 1u);
  // Line height grows with the font size, and 40 / 16 is 2.5, so a factor of two leaves a margin
  // for rounding.
  EXPECT_GT(rich.contentSize().height, small * 2);
  rich.clear();
  // Without runs the layout is one empty line, so there is nothing to draw.
  EXPECT_EQ(rich.texture(), nullptr);
}

TEST_F(TextTest, HugeTextIsCutToItsBoundAndDrawnWithinTheTextureLimit) {
  // Three bytes a character here against one in the Latin text, so a bound counted in bytes would
  // fail one of the two.
  std::string nickname;
  for (int i = 0; i < 20000; ++i) nickname += "字";
  std::string latin(200000, 'w');
  struct Case {
    const std::string* text;
    float width;  // 0: one line
    bool effects;
  } cases[] = {{&nickname, 0, false}, {&nickname, 300, false}, {&latin, 0, true}, {&latin, 500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.text->size()) + " bytes @ " + std::to_string(c.width));
    TextLabel l = label(*c.text, c.width);
    if (c.effects) {
      l.enableOutline({0, 0, 255, 255}, 2);
      l.enableShadow({255, 0, 0, 255}, {4, 4});
    }
    EXPECT_EQ(utf8Length(l.text()), kMaxTextLength);
    // What is shown must be the beginning of the source, byte for byte, so no character was cut in
    // half.
    EXPECT_EQ(c.text->compare(0, l.text().size(), l.text()), 0);
    auto tex = l.texture();
    ASSERT_TRUE(tex);
    EXPECT_LE(tex->pixelWidth(), Texture::kMaxSide);
    EXPECT_LE(tex->pixelHeight(), Texture::kMaxSide);
    // The texture and the rectangle it is drawn in agree, so a text cut at the limit is not
    // stretched.
    EXPECT_EQ(tex->contentSize(), l.textureRect().size);
    // The start of the text is what is kept: ink in the top-left corner and
    // at the far side of the cut.
    EXPECT_GT(ink(*tex, 0, 60, 0, 60), 0);
    // Wrapped text grows downwards, so its far side is the bottom rows; a single line grows to the
    // right.
    if (c.width > 0) {
      EXPECT_GT(ink(*tex, 0, tex->pixelWidth(), tex->pixelHeight() - 60), 0);
    } else {
      EXPECT_GT(ink(*tex, tex->pixelWidth() - 60, tex->pixelWidth()), 0);
    }
  }
  // A short text is untouched.
  EXPECT_EQ(label("金币 100").text(), "金币 100");
}

TEST_F(TextTest, RichTextHoldsTheBoundInAllItsElements) {
  RichText rich(fonts, {400, 0});
  // Two of these exceed the bound together. With a bound of 1000 each has 510 letters, so the
  // second element keeps 490 code points, the 中 and 489 letters, and the third keeps none.
  std::string half(kMaxTextLength / 2 + 10, 'a');
  rich.pushText({half, {}, 255, "", 16});
  rich.pushText({"中" + half, {}, 255, "", 16});
  rich.pushText({"dropped", {}, 255, "", 16});
  std::size_t shown = 0;
  for (const TextLine& line : rich.layout().lines)
    for (const TextPiece& p : line.pieces) shown += utf8Length(p.text);
  // The texts hold no spaces, so wrapping removes nothing and the pieces add up to the full bound.
  EXPECT_EQ(shown, kMaxTextLength);
  auto tex = rich.texture();
  ASSERT_TRUE(tex);
  EXPECT_LE(tex->pixelHeight(), Texture::kMaxSide);
  rich.clear();
  // The bound was used up before clear(); this text shows only if the count was reset with the
  // runs.
  rich.pushText({"again", {}, 255, "", 16});
  EXPECT_EQ(rich.layout().lines.at(0).pieces.at(0).text, "again");
}
