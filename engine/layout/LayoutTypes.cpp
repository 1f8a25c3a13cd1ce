/*
 * Maps each layout type name to the functions that make such a node and fill it from its
 * properties. An entry's create makes the node, apply reads properties through Props and calls the
 * node's setters, and some entries add an addChild that takes or refuses children and a finish for
 * late steps. Helpers shared between entries cover text, panel, scroll and nine-slice properties.
 * The functions cast the node without a check, so it must go back only to the entry whose create
 * made it. findType builds the table on its first call and hands out pointers into it.
 */
#include "engine/layout/LayoutTypes.h"

#include <map>

#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/LabelAtlas.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/PagedItemView.h"
#include "engine/ui/RichTextBox.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TableView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace engine::layout {
namespace {

// The cast is unchecked: n must really be a T. That holds when the node, or the parent in
// addChild, was made by the create function of the same table entry.
template <typename T>
T& as(Node& n) {
  return static_cast<T&>(n);
}

std::optional<TextHAlign> hAlign(Props& p) {
  return p.choice<TextHAlign>("hAlign",
                              {{"left", TextHAlign::Left}, {"center", TextHAlign::Center}, {"right", TextHAlign::Right}});
}
std::optional<TextVAlign> vAlign(Props& p) {
  return p.choice<TextVAlign>("vAlign",
                              {{"top", TextVAlign::Top}, {"center", TextVAlign::Center}, {"bottom", TextVAlign::Bottom}});
}

// An {"color": ..., "width": ...} or {"color": ..., "offset": ...} record, or false.
template <typename Fn>
void effect(BuildContext& bc, std::string_view key, Fn&& fn) {
  const Value* v = bc.props.raw(key);
  if (!v) return;
  // false is accepted without a warning and simply skips fn; it does not switch off an effect the
  // node already has.
  if (v->isBool() && !v->asBool()) return;
  if (!v->isRecord()) {
    bc.props.bad(key, "is not a record or false");
    return;
  }
  // The nested record gets its own Props, so its keys are tracked apart from the node's, while
  // "@name" still resolves through the same roles. fn has to do all its reads before it returns,
  // because reportUnknown runs right after it.
  Props sub(*v, bc.file, bc.props.roles());
  fn(sub);
  sub.reportUnknown();
}

// Label and Text share their text properties; T offers the Label setters
// through a small adapter.
struct TextTarget {
  // Label and Text fill this struct by position, so the order of the members matters: text and
  // font have the same type, and swapping them would still compile. The callbacks hold the widget
  // by reference and are used only while applyText runs.
  std::function<void(std::string)> text, font;
  std::function<void(float)> size;
  std::function<void(Color3B)> color;
  std::function<void(TextHAlign, TextVAlign)> align;
  std::function<void(Size)> area;
  std::function<void(Color4B, int)> outline;
  std::function<void(Color4B, Vec2)> shadow;
  TextHAlign h;
  TextVAlign v;
};

void applyText(BuildContext& bc, const TextTarget& t) {
  Props& p = bc.props;
  if (auto v = p.text("font")) t.font(*v);
  if (auto v = p.real("fontSize")) t.size(*v);
  if (auto v = p.color3("textColor")) t.color(*v);
  auto h = hAlign(p);
  auto va = vAlign(p);
  // align sets both axes at once. With only "hAlign": "center" in the file it gets Center and the
  // vertical value from t, so the missing key does not reset anything.
  if (h || va) t.align(h.value_or(t.h), va.value_or(t.v));
  if (auto v = p.size("area")) t.area(*v);
  // Each part of the record has its own default: {"width": 3} gives an opaque black outline of
  // width 3, and {} one of width 1.
  effect(bc, "outline", [&](Props& s) { t.outline(s.color4("color").value_or(Color4B{0, 0, 0, 255}), s.integer("width").value_or(1)); });
  effect(bc, "shadow", [&](Props& s) {
    t.shadow(s.color4("color").value_or(Color4B{0, 0, 0, 128}), s.vec2("offset").value_or(Vec2{2, -2}));
  });
  // The string goes in last, when font, size, area and effects are already set.
  if (auto v = p.text("text")) t.text(*v);
}

// Works on any Layout. The scroll, list, page, paged-item and table entries use it too, so a key
// added here becomes known to all of them.
void applyPanel(BuildContext& bc, Layout& l) {
  Props& p = bc.props;
  if (auto v = p.choice<BackGroundColorType>("backgroundColorType",
                                             {{"none", BackGroundColorType::None}, {"solid", BackGroundColorType::Solid}}))
    l.setBackGroundColorType(*v);
  if (auto v = p.color3("backgroundColor")) l.setBackGroundColor(*v);
  // Clamped before the cast, since a plain cast would wrap: 300 would become 44 instead of 255.
  if (auto v = p.integer("backgroundOpacity")) l.setBackGroundColorOpacity(static_cast<std::uint8_t>(std::clamp(*v, 0, 255)));
  if (auto v = p.flag("backgroundScale9")) l.setBackGroundImageScale9Enabled(*v);
  if (auto v = p.caps("capInsets")) l.setBackGroundImageCapInsets(*v);
  // imageSource is read only when there is an image to apply it to.
  if (auto v = p.text("backgroundImage")) l.setBackGroundImage(*v, p.imageSource());
  if (auto v = p.flag("clipping")) l.setClippingEnabled(*v);
}

std::optional<ScrollDirection> direction(Props& p) {
  return p.choice<ScrollDirection>("direction", {{"none", ScrollDirection::None},
                                                 {"vertical", ScrollDirection::Vertical},
                                                 {"horizontal", ScrollDirection::Horizontal},
                                                 {"both", ScrollDirection::Both}});
}

void applyScroll(BuildContext& bc, ScrollView& s) {
  applyPanel(bc, s);
  Props& p = bc.props;
  if (auto v = direction(p)) s.setDirection(*v);
  if (auto v = p.flag("bounce")) s.setBounceEnabled(*v);
}

void intoContainer(BuildContext&, Node& parent, std::shared_ptr<Node> child) {
  // Children belong in the inner container, whose size the ScrollView entry sets in finish, and
  // not directly under the scroll view.
  as<ScrollView>(parent).getInnerContainer()->addChild(std::move(child));
}

template <typename T>
std::function<std::shared_ptr<Node>(BuildContext&)> makeWidget() {
  return [](BuildContext& bc) -> std::shared_ptr<Node> { return std::make_shared<T>(bc.ui); };
}

using Types = std::map<std::string, TypeBuilder, std::less<>>;

// A widget type made by its UI constructor; its properties apply to it as T.
template <typename T, typename Apply>
TypeBuilder& widget(Types& t, const char* name, Apply apply) {
  // operator[] adds the entry on first use. References to std::map elements stay valid when more
  // are added, so buildTypes can keep the returned one and set addChild, finish or takesSize on it
  // later.
  TypeBuilder& b = t[name];
  b.create = makeWidget<T>();
  // apply is captured by value, since the stored function outlives this call.
  b.apply = [apply](BuildContext& bc, Node& n) { apply(bc, as<T>(n)); };
  return b;
}

// Image widgets that may stretch as nine slices.
template <typename T>
void applyScale9(Props& p, T& w) {
  if (auto v = p.flag("scale9")) w.setScale9Enabled(*v);
  if (auto v = p.caps("capInsets")) w.setCapInsets(*v);
}

Types buildTypes() {
  Types t;

  // These three get only create; their other fields keep the TypeBuilder defaults.
  t["Node"].create = [](BuildContext&) { return Node::create(); };
  t["Layer"].create = [](BuildContext&) -> std::shared_ptr<Node> { return Layer::create(); };
  t["Widget"].create = makeWidget<Widget>();

  auto& sprite = t["Sprite"];
  sprite.create = [](BuildContext& bc) -> std::shared_ptr<Node> { return std::make_shared<Sprite>(bc.ui); };
  sprite.apply = [](BuildContext& bc, Node& n) {
    auto& s = as<Sprite>(n);
    if (auto v = bc.props.text("image")) {
      if (bc.props.imageSource() == ImageSource::Frame) s.setSpriteFrame(*v);
      else s.setTexture(*v);
    }
    if (auto v = bc.props.flag("flipX")) s.setFlippedX(*v);
    if (auto v = bc.props.flag("flipY")) s.setFlippedY(*v);
  };

  auto& nine = t["Scale9Sprite"];
  nine.create = [](BuildContext& bc) -> std::shared_ptr<Node> { return std::make_shared<Scale9Sprite>(bc.ui); };
  nine.apply = [](BuildContext& bc, Node& n) {
    auto& s = as<Scale9Sprite>(n);
    if (auto v = bc.props.caps("capInsets")) s.setCapInsets(*v);
    if (auto v = bc.props.text("image")) s.setImage(*v, bc.props.imageSource());
  };

  auto& draw = t["DrawNode"];
  draw.create = [](BuildContext&) -> std::shared_ptr<Node> { return DrawNode::create(); };
  draw.apply = [](BuildContext& bc, Node& n) {
    const Value* shapes = bc.props.raw("shapes");
    if (!shapes) return;
    if (!shapes->isList()) return bc.props.bad("shapes", "is not a list");
    for (const auto& s : shapes->asList()) {
      if (!s.isRecord()) continue;
      Props sp(s, bc.file, bc.props.roles());
      Color4B color = sp.color4("color").value_or(Color4B{});
      // Both keys are fetched before either is checked, which marks both as read. A shape with a
      // valid circle and a rect draws only the circle, and the rect is not reported.
      const Value* circle = sp.raw("circle");
      const Value* rect = sp.raw("rect");
      auto nums = [](const Value* v, std::size_t k) {
        if (!v || !v->isList() || v->size() != k) return false;
        for (const auto& x : v->asList())
          if (!x.isNumber()) return false;
        return true;
      };
      auto f = [](const Value* v, std::size_t i) { return float(v->at(i).asDouble()); };
      // rect is [x, y, width, height], but the drawing call takes two corners: [10, 20, 30, 40]
      // runs from (10, 20) to (40, 60).
      if (nums(circle, 3))
        as<DrawNode>(n).drawSolidCircle({f(circle, 0), f(circle, 1)}, f(circle, 2), color);
      else if (nums(rect, 4))
        as<DrawNode>(n).drawSolidRect({f(rect, 0), f(rect, 1)}, {f(rect, 0) + f(rect, 2), f(rect, 1) + f(rect, 3)}, color);
      else
        bc.props.bad("shapes", "holds a shape that is neither {circle: [x, y, r]} nor {rect: [x, y, w, h]}");
      sp.reportUnknown();
    }
  };

  auto& clip = t["ClippingNode"];
  clip.create = [](BuildContext&) -> std::shared_ptr<Node> { return ClippingNode::create(); };
  clip.apply = [](BuildContext& bc, Node& n) {
    auto& c = as<ClippingNode>(n);
    if (const Value* s = bc.props.raw("stencil")) {
      // buildNested makes the stencil from its own record, and the clipping node is handed the
      // pointer; a null result is logged and leaves the stencil unset.
      if (auto stencil = bc.buildNested(*s)) c.setStencil(std::move(stencil));
      else bc.props.bad("stencil", "is not a node");
    }
    if (auto v = bc.props.real("alphaThreshold")) c.setAlphaThreshold(*v);
    if (auto v = bc.props.flag("inverted")) c.setInverted(*v);
  };

  auto& label = t["Label"];
  label.takesSize = false;
  label.create = [](BuildContext& bc) -> std::shared_ptr<Node> { return std::make_shared<Label>(bc.ui); };
  label.apply = [](BuildContext& bc, Node& n) {
    auto& l = as<Label>(n);
    // The callbacks follow TextTarget's member order. The last two values are the alignment as it
    // stands before applyText changes it.
    applyText(bc, {[&](std::string s) { l.setString(std::move(s)); }, [&](std::string s) { l.setFontName(std::move(s)); },
                   [&](float s) { l.setFontSize(s); }, [&](Color3B c) { l.setTextColor(c); },
                   [&](TextHAlign h, TextVAlign v) { l.setAlignment(h, v); }, [&](Size s) { l.setDimensions(s); },
                   [&](Color4B c, int w) { l.enableOutline(c, w); }, [&](Color4B c, Vec2 o) { l.enableShadow(c, o); },
                   l.style().hAlign, l.style().vAlign});
  };

  auto& atlas = t["AtlasLabel"];
  atlas.takesSize = false;
  atlas.create = [](BuildContext& bc) -> std::shared_ptr<Node> { return std::make_shared<LabelAtlas>(bc.ui); };
  atlas.apply = [](BuildContext& bc, Node& n) {
    auto& l = as<LabelAtlas>(n);
    Props& p = bc.props;
    auto texture = p.text("texture");
    auto glyph = p.size("glyphSize");
    auto first = p.text("firstChar");
    if (!texture) p.bad("texture", "is missing");
    if (!glyph || glyph->width <= 0 || glyph->height <= 0) p.bad("glyphSize", "is missing or not positive");
    char32_t c = U'0';
    if (first) {
      // The size counts bytes, so a character that UTF-8 stores in several, such as é, is refused
      // and the map keeps its default start, '0'.
      if (first->size() != 1) p.bad("firstChar", "is not one character");
      else c = static_cast<unsigned char>((*first)[0]);
    }
    // The character map needs both a texture and a glyph size, and it is in place before the text
    // is set.
    if (texture && glyph) l.setCharMap(*texture, *glyph, c, p.imageSource());
    if (auto v = p.text("text")) l.setString(*v);
  };

  auto& text = widget<Text>(t, "Text", [](BuildContext& bc, Text& l) {
    // Text has a separate setter for each axis, so align calls both with the pair that applyText
    // has completed.
    applyText(bc, {[&](std::string s) { l.setString(std::move(s)); }, [&](std::string s) { l.setFontName(std::move(s)); },
                   [&](float s) { l.setFontSize(s); }, [&](Color3B c) { l.setTextColor(c); },
                   [&](TextHAlign h, TextVAlign v) {
                     l.setTextHorizontalAlignment(h);
                     l.setTextVerticalAlignment(v);
                   },
                   [&](Size s) { l.setTextAreaSize(s); }, [&](Color4B c, int w) { l.enableOutline(c, w); },
                   [&](Color4B c, Vec2 o) { l.enableShadow(c, o); }, l.getTextHorizontalAlignment(),
                   l.getTextVerticalAlignment()});
  });
  text.takesSize = false;

  for (const char* name : {"Panel", "Layout"}) widget<Layout>(t, name, applyPanel);

  widget<Button>(t, "Button", [](BuildContext& bc, Button& b) {
    Props& p = bc.props;
    applyScale9(p, b);
    // One source holds for all three pictures: they are either all files or all frames.
    ImageSource src = p.imageSource();
    if (auto v = p.text("normal")) b.loadTextureNormal(*v, src);
    if (auto v = p.text("pressed")) b.loadTexturePressed(*v, src);
    if (auto v = p.text("disabled")) b.loadTextureDisabled(*v, src);
    if (auto v = p.flag("pressedZoom")) b.setPressedActionEnabled(*v);
    if (auto v = p.text("titleFont")) b.setTitleFontName(*v);
    if (auto v = p.real("titleFontSize")) b.setTitleFontSize(*v);
    if (auto v = p.color3("titleColor")) b.setTitleColor(*v);
    effect(bc, "titleOutline", [&](Props& s) {
      b.getTitleLabel().enableOutline(s.color4("color").value_or(Color4B{0, 0, 0, 255}), s.integer("width").value_or(1));
    });
    if (auto v = p.text("title")) b.setTitleText(*v);
  });

  widget<ImageView>(t, "ImageView", [](BuildContext& bc, ImageView& v) {
    applyScale9(bc.props, v);
    if (auto s = bc.props.text("image")) v.loadTexture(*s, bc.props.imageSource());
  });

  widget<TextField>(t, "TextField", [](BuildContext& bc, TextField& f) {
    Props& p = bc.props;
    if (auto v = p.text("font")) f.setFontName(*v);
    if (auto v = p.real("fontSize")) f.setFontSize(*v);
    if (auto v = p.color3("textColor")) f.setTextColor(*v);
    if (auto v = p.color3("placeholderColor")) f.setPlaceHolderColor(*v);
    if (auto v = p.text("placeholder")) f.setPlaceHolder(*v);
    // Zero and negative values leave the limit alone. The test also keeps a negative number from
    // turning into a huge std::size_t.
    if (auto v = p.integer("maxLength"); v && *v > 0) {
      f.setMaxLengthEnabled(true);
      f.setMaxLength(std::size_t(*v));
    }
    if (auto v = p.flag("password")) f.setPasswordEnabled(*v);
    if (auto v = p.text("passwordChar")) f.setPasswordStyleText(*v);
    if (auto v = p.choice<TextInputMode>("inputMode", {{"any", TextInputMode::Any}, {"phone", TextInputMode::PhoneNumber}}))
      f.setInputMode(*v);
    if (auto v = hAlign(p)) f.setTextHorizontalAlignment(*v);
    // Set after maxLength and password, so the field has its rules before it gets any text.
    if (auto v = p.text("text")) f.setString(*v);
  });

  widget<CheckBox>(t, "CheckBox", [](BuildContext& bc, CheckBox& c) {
    Props& p = bc.props;
    // loadTextures takes all five pictures in one call, so an absent key is passed as an empty
    // string and not skipped.
    auto s = [&](const char* k) { return p.text(k).value_or(""); };
    std::string bg = s("background"), bgSel = s("backgroundSelected"), cross = s("cross"),
                bgDis = s("backgroundDisabled"), crossDis = s("crossDisabled");
    c.loadTextures(bg, bgSel, cross, bgDis, crossDis, p.imageSource());
    if (auto v = p.flag("selected")) c.setSelected(*v);
  });

  widget<Slider>(t, "Slider", [](BuildContext& bc, Slider& s) {
    Props& p = bc.props;
    ImageSource src = p.imageSource();
    applyScale9(p, s);
    if (auto v = p.text("bar")) s.loadBarTexture(*v, src);
    if (auto v = p.text("progressBar")) s.loadProgressBarTexture(*v, src);
    // The three ball pictures share one call, which is made even when none of them is given.
    std::string ball = p.text("ball").value_or(""), pressed = p.text("ballPressed").value_or(""),
                disabled = p.text("ballDisabled").value_or("");
    s.loadSlidBallTextures(ball, pressed, disabled, src);
    // The maximum comes before the value: with maxPercent 200 and percent 150, the slider has been
    // given its range up to 200 when 150 arrives.
    if (auto v = p.integer("maxPercent")) s.setMaxPercent(*v);
    if (auto v = p.integer("percent")) s.setPercent(*v);
  });

  widget<LoadingBar>(t, "LoadingBar", [](BuildContext& bc, LoadingBar& b) {
    Props& p = bc.props;
    applyScale9(p, b);
    if (auto v = p.text("image")) b.loadTexture(*v, p.imageSource());
    // percent is a real number here, so 33.3 is accepted; the Slider entry takes whole numbers
    // only.
    if (auto v = p.real("percent")) b.setPercent(*v);
    if (auto v = p.choice<LoadingBarDirection>("direction",
                                               {{"left", LoadingBarDirection::Left}, {"right", LoadingBarDirection::Right}}))
      b.setDirection(*v);
  });

  auto& scroll = widget<ScrollView>(t, "ScrollView", applyScroll);
  // The ListView entry below is separate and does not take over this addChild or finish.
  scroll.addChild = intoContainer;
  scroll.finish = [](BuildContext& bc, Node& n) {
    auto& s = as<ScrollView>(n);
    // innerSize is read here and not in applyScroll, so the fallback is the content size the view
    // has when finish runs. A reportUnknown call made before finish would name innerSize as
    // unknown.
    s.setInnerContainerSize(bc.props.size("innerSize").value_or(s.getContentSize()));
  };

  auto& list = widget<ListView>(t, "ListView", [](BuildContext& bc, ListView& l) {
    applyScroll(bc, l);
    if (auto v = bc.props.real("itemsMargin")) l.setItemsMargin(*v);
    if (auto v = bc.props.choice<ListViewGravity>("gravity", {{"left", ListViewGravity::Left},
                                                              {"right", ListViewGravity::Right},
                                                              {"centerHorizontal", ListViewGravity::CenterHorizontal},
                                                              {"top", ListViewGravity::Top},
                                                              {"bottom", ListViewGravity::Bottom},
                                                              {"centerVertical", ListViewGravity::CenterVertical}}))
      l.setGravity(*v);
    if (const Value* m = bc.props.raw("itemTemplate")) {
      // The cast gives null both when no node was built and when the node is not a Widget, so one
      // message covers both cases.
      auto model = std::dynamic_pointer_cast<Widget>(bc.buildNested(*m));
      if (model) l.setItemModel(std::move(model));
      else bc.props.bad("itemTemplate", "is not a widget");
    }
  });
  list.addChild = [](BuildContext& bc, Node& parent, std::shared_ptr<Node> child) {
    // Items join through pushBackCustomItem, which is given a Widget. Any other node is logged and
    // left out of the list.
    if (auto w = std::dynamic_pointer_cast<Widget>(child)) return as<ListView>(parent).pushBackCustomItem(std::move(w));
    bc.props.bad("children", "holds a list item that is not a widget; it is not added");
  };

  auto& pages = widget<PageView>(t, "PageView", [](BuildContext& bc, PageView& v) {
    applyPanel(bc, v);
    if (auto t2 = bc.props.real("customScrollThreshold")) {
      v.setCustomScrollThreshold(*t2);
      v.setUsingCustomScrollThreshold(true);
    }
  });
  pages.addChild = [](BuildContext& bc, Node& parent, std::shared_ptr<Node> child) {
    // A page must be a Layout, which covers Panel and also types built on it, such as ScrollView.
    if (auto l = std::dynamic_pointer_cast<Layout>(child)) return as<PageView>(parent).addPage(std::move(l));
    bc.props.bad("children", "holds a page that is not a panel; it is not added");
  };

  auto& paged = t["PagedItemView"];
  // The view gets its size and grid as it is created, so these keys are read here and not in
  // apply.
  paged.create = [](BuildContext& bc) -> std::shared_ptr<Node> {
    Props& p = bc.props;
    PagedItemViewParams params;
    params.viewSize = p.size("size").value_or(params.viewSize);
    params.columns = p.integer("columns").value_or(1);
    params.rows = p.integer("rows").value_or(1);
    params.columnSpace = p.real("columnSpace").value_or(0);
    params.rowSpace = p.real("rowSpace").value_or(0);
    // The commas join four assignments into one statement under the if. caps gives left, right,
    // top, bottom, so [1, 2, 3, 4] sets paddingTop to 3.
    if (auto c = p.caps("padding"))
      params.paddingLeft = c->left, params.paddingRight = c->right, params.paddingTop = c->top,
      params.paddingBottom = c->bottom;
    params.circular = p.flag("circular").value_or(false);
    return PagedItemView::create(bc.ui, params);
  };
  paged.apply = [](BuildContext& bc, Node& n) {
    applyPanel(bc, as<PagedItemView>(n));
    if (auto v = bc.props.flag("touchOnContent")) as<PagedItemView>(n).setTouchOnContent(*v);
  };
  paged.addChild = [](BuildContext&, Node& parent, std::shared_ptr<Node> child) {
    as<PagedItemView>(parent).addItem(std::move(child));
  };
  // reload is left to finish, so addChild does not set it off for each item; finish belongs after
  // the last addChild.
  paged.finish = [](BuildContext&, Node& n) { as<PagedItemView>(n).reload(); };

  auto& table = t["TableView"];
  table.create = [](BuildContext& bc) -> std::shared_ptr<Node> {
    return TableView::create(bc.ui, bc.props.size("size").value_or(Size{}));
  };
  table.apply = [](BuildContext& bc, Node& n) {
    auto& v = as<TableView>(n);
    applyPanel(bc, v);
    if (auto d = direction(bc.props)) v.setDirection(*d);
    if (auto o = bc.props.choice<VerticalFillOrder>("fillOrder", {{"topDown", VerticalFillOrder::TopDown},
                                                                  {"bottomUp", VerticalFillOrder::BottomUp}}))
      v.setVerticalFillOrder(*o);
  };
  // A child is refused with a warning and not kept, since the function stores no pointer to it.
  table.addChild = [](BuildContext& bc, Node&, std::shared_ptr<Node>) {
    bc.props.bad("children", "are not taken by a table view: its data source makes the cells");
  };

  auto& rich = widget<RichTextBox>(t, "RichText", [](BuildContext& bc, RichTextBox& r) {
    if (auto v = bc.props.size("area")) r.setTextAreaSize(*v);
    const Value* elements = bc.props.raw("elements");
    if (!elements) return;
    if (!elements->isList()) return bc.props.bad("elements", "is not a list");
    for (const auto& e : elements->asList()) {
      if (!e.isRecord()) continue;
      Props ep(e, bc.file, bc.props.roles());
      // A new RichElement carries the defaults for color and size: the reads below fall back to
      // its own initial values when a key is absent or of the wrong type.
      RichElement el;
      el.text = ep.text("text").value_or("");
      el.color = ep.color3("color").value_or(el.color);
      el.opacity = static_cast<std::uint8_t>(std::clamp(ep.integer("opacity").value_or(255), 0, 255));
      el.font = ep.text("font").value_or("");
      el.size = ep.real("size").value_or(el.size);
      // Has to follow the last read of this element, or keys read later would be reported as
      // unknown.
      ep.reportUnknown();
      r.pushBackElement(std::move(el));
    }
  });
  rich.takesSize = false;

  auto& frames = t["FrameAnimation"];
  frames.create = [](BuildContext& bc) -> std::shared_ptr<Node> { return std::make_shared<FrameAnimation>(bc.ui); };
  frames.apply = [](BuildContext& bc, Node& n) {
    auto& a = as<FrameAnimation>(n);
    Props& p = bc.props;
    // The atlas is loaded into bc.ui.frames before the frame names are handed over, so they can
    // refer to frames from it. That store belongs to bc.ui and not to this node.
    if (auto v = p.text("atlas")) bc.ui.frames.addSpriteFramesWithFile(*v);
    std::vector<std::string> names;
    // Entries that are not strings are passed over without a warning, so ["a", 5, "b"] gives two
    // frames.
    if (const Value* f = p.raw("frames"); f && f->isList())
      for (const auto& x : f->asList())
        if (x.isString()) names.push_back(x.asString());
    a.setFrames(std::move(names), p.number("delay").value_or(0.1));
    // The animation plays and loops unless the file says otherwise; "loop" is read only when it
    // plays.
    if (p.flag("playing").value_or(true)) a.play(p.flag("loop").value_or(true));
  };

  auto& armature = t["Armature"];
  armature.create = [](BuildContext& bc) -> std::shared_ptr<Node> {
    auto file = bc.props.text("file").value_or("");
    if (file.empty()) bc.props.bad("file", "is missing");
    return Armature::create(bc.ui, file);
  };
  armature.apply = [](BuildContext& bc, Node& n) {
    auto& a = as<Armature>(n);
    bool loop = bc.props.flag("loop").value_or(true);
    if (const Value* v = bc.props.raw("animation")) {
      // A string picks the animation by name, a whole number by index. The test for zero or more
      // keeps -1 from becoming a huge std::size_t.
      if (v->isString()) a.playAnimation(std::string_view(v->asString()), loop);
      else if (v->isInt() && v->asInt() >= 0) a.playAnimation(std::size_t(v->asInt()), loop);
      else bc.props.bad("animation", "is neither a name nor an index");
    }
  };

  return t;
}

}  // namespace

// Null for a name not in the table; names match exactly, so "button" does not find Button. The
// table is built once and lives until the program ends, so the pointer may be kept. The
// transparent std::less lets find take the string_view as it is.
const TypeBuilder* findType(std::string_view type) {
  static const auto types = buildTypes();
  auto it = types.find(type);
  return it == types.end() ? nullptr : &it->second;
}

}  // namespace engine::layout
