// Gallery states of the hall's widgets and page frames, over the hall
// background: notice bar, marquee and bulletin texts, page view, table,
// counters and badge, and both page frames.
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/BaseGallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/PageFrames.h"
#include "app/hall/base/ui/RichTextWidgets.h"
#include "app/hall/base/ui/RollNotice.h"
#include "app/hall/base/ui/SmallWidgets.h"
#include "app/hall/base/ui/TableViewEx.h"
#include "app/hall/base/ui/ToolKitWidgets.h"
#include "app/hall/base/ui/ZxrPageView.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using gallery::Stage;

// A root as large as the visible area, so the layout check sees every
// widget placed on it.
std::shared_ptr<engine::Node> screenRoot(Stage& s) {
  auto root = engine::Node::create();
  root->setContentSize(s.visible);
  return root;
}

// Builds a nine-slice image: the caps keep their size while the rest stretches to the given size,
// so one small picture serves frames of many dimensions.
std::shared_ptr<engine::Scale9Sprite> skin(Stage& s, const char* image, engine::CapInsets caps, engine::Size size,
                                           engine::Vec2 at) {
  auto p = engine::Scale9Sprite::create(s.ui, image, caps);
  p->setContentSize(size);
  p->setPosition(at);
  return p;
}

std::shared_ptr<engine::Text> text(Stage& s, const std::string& str, float size, std::string_view colour,
                                   engine::Vec2 at) {
  auto t = engine::Text::create(s.ui, str, "ttf/jcy.TTF", size);
  // A colour name absent from the style table is not an error: the text simply keeps its default
  // colour.
  if (auto it = s.ui.styles.colors.find(colour); it != s.ui.styles.colors.end())
    t->setTextColor({it->second.r, it->second.g, it->second.b});
  t->setPosition(at);
  return t;
}

// The dialogs' title band with its outlined title.
std::shared_ptr<engine::Node> titleBar(Stage& s, const std::string& title, engine::Vec2 at) {
  auto band = skin(s, "ui/title_bar.png", {70, 70, 20, 20}, {380, 72}, at);
  // The band is 380 by 72, so x 190 is its middle and y 38 lies 2 above its middle.
  auto t = text(s, title, 36, "text", {190, 38});
  t->enableOutline({106, 58, 10, 255}, 2);
  band->addChild(t);
  return band;
}

// --- notice bar, marquee, bulletin ---------------------------------------------------

std::shared_ptr<engine::Node> notice(Stage& s, const std::string& str) {
  gallery::putHallBackground(s);
  auto bar = RollNotice::create(s.fw, str);
  bar->setPosition(0, s.visible.height - 150);
  return bar;
}

// --- page view ---------------------------------------------------------------------

std::shared_ptr<engine::Node> pageView(Stage& s, bool images) {
  gallery::putHallBackground(s);
  auto root = screenRoot(s);
  const engine::Size page{720, 360};
  // Centres the page in the visible area: with 1280 by 720 visible, the corner is at (1280 - 720)
  // / 2 = 280 and (720 - 360) / 2 = 180.
  const engine::Rect rect{{(s.visible.width - page.width) / 2, (s.visible.height - page.height) / 2}, page};
  ZxrPageView::Params p;
  p.viewRect = rect;
  p.padding[3] = 40;
  p.bg = "ui/panel.png";
  p.bgScale9 = true;
  p.capInsets = {30, 30, 30, 30};
  // The comma joins both assignments under the one condition. The two images go together, because
  // the page view falls back to drawn circles unless it has both.
  if (images) p.normal = "ui/page_dot.png", p.selected = "ui/page_dot_selected.png";
  auto view = ZxrPageView::create(s.ui, s.visible, p);
  const char* titles[] = {"首充双倍", "每日签到", "邀请好友"};
  const char* lines[] = {"首次充值即送等额金币", "连续签到七天领钻石", "好友注册双方各得奖励"};
  for (int i = 0; i < 3; ++i) {
    auto card = engine::Node::create();
    card->setContentSize(page);
    card->addChild(skin(s, "ui/panel_light.png", {30, 30, 30, 30}, {page.width - 60, 260}, {page.width / 2, 190}));
    card->addChild(text(s, titles[i], 48, "goldDark", {page.width / 2, 225}));
    card->addChild(text(s, lines[i], 28, "textOnLight", {page.width / 2, 155}));
    view->getSuper().addItem(card);
  }
  // Comes after the last addItem, so the view builds its pages and dots with all three cards
  // present.
  view->getSuper().reload();
  root->addChild(view);
  return root;
}

// --- table -------------------------------------------------------------------------

class RankCell : public TabCellBase {
 public:
  // Builds the row with empty texts; refresh fills them in later. That split lets the table reuse
  // a cell for another row without building its nodes again.
  explicit RankCell(Stage& s) {
    addChild(skin(s, "ui/panel.png", {30, 30, 30, 30}, {660, 64}, {330, 34}));
    rank_ = text(s, "", 28, "gold", {50, 34});
    name_ = text(s, "", 26, "text", {110, 34});
    // Anchored at its left edge, so names of different lengths start in one column at x 110.
    name_->setAnchorPoint({0, 0.5f});
    gold_ = text(s, "", 26, "goldLight", {630, 34});
    // Anchored at its right edge, so amounts line up at x 630, 30 short of the row's right end,
    // and longer ones grow to the left.
    gold_->setAnchorPoint({1, 0.5f});
    for (auto& t : {rank_, name_, gold_}) addChild(t);
  }
  // The table's index starts at 1, so it serves as the rank without an offset.
  void refresh(int index, const engine::Value& item) override {
    rank_->setString(std::to_string(index));
    name_->setString(item.getString("name"));
    gold_->setString(item.getString("gold"));
  }

 private:
  std::shared_ptr<engine::Text> rank_, name_, gold_;
};

// --- counters and badge --------------------------------------------------------------

// What the bars read, alive for the whole run: the shipped design tables
// and a rich player.
struct BarData {
  // Declared before config because members are initialised in declaration order and config's
  // constructor is given it.
  FuncOpenList open = std::nullopt;
  ConfigUtil config;
  Player player;
  MsgEvent bus;
  explicit BarData(const engine::FileUtils& files) : config(files, open, 102) {
    // The amount is in hundredths: 987654321000 stands for 9876543210 whole coins, a ten-digit
    // number that shows how the bar copes with width.
    player.setGoldCoinHundredths(987654321000);
  }
};

BarData& barData(Stage& s) {
  // Built on the first call, with that stage's files; later calls return the same object whatever
  // stage they pass. Bars and pages keep using the bus and player, so these must outlive a single
  // picture.
  static BarData data(s.ui.files);
  return data;
}

// --- page frames -----------------------------------------------------------------------

std::shared_ptr<engine::Node> bgFrame(Stage& s, int direction) {
  // The page takes its orientation from the "_direction" entry of its parameter record, the same
  // record a registered factory would hand it.
  auto page = std::make_shared<BaseBgLayer>(s.fw, barData(s).bus, engine::Value::record({{"_direction", direction}}));
  page->setButtonText("返回");
  auto body = engine::Node::create();
  body->setContentSize({700, 200});
  body->addChild(text(s, "每日任务", 48, "gold", {350, 130}));
  body->addChild(text(s, s.samples.tip, 24, "textSecondary", {350, 60}));
  page->setContentView(body, true);
  return page;
}

}  // namespace

void addWidgetGallery(gallery::Registry& r) {
  r.add("RollNotice", "short notice", [](Stage& s) {
    return notice(s, "系统公告：欢迎来到欢乐大厅，祝您游戏愉快！");
  });
  r.add("RollNotice", "long notice while scrolling", [](Stage& s) {
    s.settle = 2;  // half way through its first scroll
    return notice(s, "系统公告：为了给您更好的游戏体验，服务器将于今晚二十三点至次日凌晨两点进行停机维护，维护期间无法登录游戏，"
                     "维护结束后将发放补偿金币，敬请留意大厅公告。");
  });
  r.add("RichLabel", "marquee line on the notice bar", [](Stage& s) {
    // The bar's own notice is empty, so the marquee line is the only text on it.
    auto bar = notice(s, "");
    auto line = RichLabel::create(
        s.fw, {.text = "恭喜玩家[color=#f2c14e]" + s.samples.longName + "[/color]在[color=#5ad2f0]斗地主[/color]中赢得"
                       "[color=#ff6a50]" + s.samples.gold + "[/color]金币！",
               .width = 1100, .height = 40, .fontSize = 26});
    // create may return null; the picture then shows the bare bar.
    if (line) {
      // Centres by the measured text width, not by the 1100 box: a text 400 wide starts at 640 -
      // 200 = 440 on the 1280-wide bar.
      line->setPosition(640 - line->getTextWidth() / 2, 8);
      bar->addChild(line, RollNotice::kLayoutZOrder + 1);
    }
    return bar;
  });
  r.add("ColorTextArea", "bulletin with title, lines and link", [](Stage& s) {
    gallery::putHallBackground(s);
    auto root = screenRoot(s);
    const engine::Vec2 middle{s.visible.width / 2, s.visible.height / 2};
    root->addChild(skin(s, "ui/dialog_frame.png", {64, 64, 64, 64}, {900, 440}, middle));
    // The frame reaches 220 above and below the middle. This panel, 330 high and lowered by 25,
    // runs from -190 to 140, which leaves room at the top for the title band centred on the
    // frame's edge.
    root->addChild(skin(s, "ui/panel_light.png", {30, 30, 30, 30}, {820, 330}, middle + engine::Vec2{0, -25}));
    root->addChild(titleBar(s, "公告", middle + engine::Vec2{0, 220}));
    auto area = ColorTextArea::create(
        s.fw, nullptr,
        {.text = R"(<p><font color="#c0392b">春节活动开启</font></p>)"
                 R"(<p>活动期间每日登录即可领取金币，连续登录七天额外赠送钻石礼包。<br>)"
                 R"(参与任意对局可获得福袋，福袋可在商城兑换奖励。</p>)"
                 R"(<p><a href="https://example.com/notice"><font color="#2a6fb0">查看活动详情</font></a></p>)",
         .width = 760, .height = 290, .fontSize = 28, .defaultColor = engine::Color3B{90, 52, 24}});
    if (area) {
      // Offsets are taken from the middle to the area's lower left corner. At 760 by 290 it spans
      // -380 to 380 and -170 to 120, which is 30 inside the light panel at the sides and 20 at top
      // and bottom.
      area->setPosition(middle.x - 380, middle.y - 170);
      root->addChild(area);
    }
    return root;
  });
  r.add("ZxrPageView", "three pages, skin dots", [](Stage& s) { return pageView(s, true); });
  r.add("ZxrPageView", "three pages, drawn dots", [](Stage& s) { return pageView(s, false); });
  r.add("TableViewEx", "rank list", [](Stage& s) {
    gallery::putHallBackground(s);
    auto root = screenRoot(s);
    const engine::Vec2 middle{s.visible.width / 2, s.visible.height / 2};
    root->addChild(skin(s, "ui/dialog_frame.png", {64, 64, 64, 64}, {760, 500}, middle));
    engine::Value list = engine::Value::list();
    const char* names[] = {"", "欢乐小王子", "雀神归来", "一路长虹", "好运连连", "天天向上", "牌技一流"};
    const char* golds[] = {"", "9,876,543", "5,432,100", "1,234,567", "888,888", "666,666", "520,000"};
    // Row 0 takes the long sample name and sample amount in place of the arrays' empty first
    // entries, so the first rank shows how the columns handle wide text.
    for (int i = 0; i < 7; ++i)
      list.asList().push_back(engine::Value::record({{"name", i ? names[i] : s.samples.longName},
                          {"gold", i ? golds[i] : s.samples.gold}}));
    // The view is 420 high and a row 70, so six rows fit and the seventh has to be scrolled to.
    // The cell maker holds the stage by reference, so the stage must outlive the table.
    auto table = ToolKitWidgets::createTableView(s.ui, {660, 420}, {660, 70}, std::move(list),
               [&s](int) { return std::make_shared<RankCell>(s); });
    // Half of 660 by 420 is taken off the middle, because the table is placed by its lower left
    // corner.
    table->setPosition(middle.x - 330, middle.y - 210);
    root->addChild(table);
    return root;
  });
  r.add("GoldBar", "gold, diamonds and badges", [](Stage& s) {
    gallery::putHallBackground(s);
    auto root = screenRoot(s);
    BarData& d = barData(s);
    const float top = s.visible.height - 90;
    auto gold = std::make_shared<GoldBar>(s.fw, d.bus, d.player, d.config);
    gold->setVisible(true);  // whatever the shipped switch says: the picture is of the bar
    gold->setPosition(380, top);
    root->addChild(gold);
    auto diamonds = std::make_shared<DiamondBar>(s.fw, d.bus, d.player, d.config);
    // Overrides the configured switch, as for the gold bar.
    diamonds->setVisible(true);
    diamonds->setPosition(680, top);
    root->addChild(diamonds);

    auto head = engine::Sprite::create(s.ui, "ui/avatar_default.png");
    auto round = engine::DrawNode::create();
    round->setContentSize({108, 108});
    // A radius of 54 about (54, 54) fills the 108 by 108 node exactly. The circle is opaque
    // because the clipper tests the stencil's alpha against a threshold.
    round->drawSolidCircle({54, 54}, 54, {255, 255, 255, 255});
    // The explicit Node pointer selects the overload that takes a ready stencil; another overload
    // takes an image path.
    auto clip = ClipperRound::clipperHead(s.ui, std::shared_ptr<engine::Node>(round), head);
    clip->setPosition(200, s.visible.height / 2);
    root->addChild(clip);
    // Shares the head's position and is added after it, so the ring is drawn over the clipped
    // edge.
    auto frame = engine::Sprite::create(s.ui, "ui/avatar_frame.png");
    frame->setPosition(200, s.visible.height / 2);
    root->addChild(frame);
    auto badge = RedDot::create(s.ui, d.bus);
    // Sent after the badge is made, since the bus reaches only listeners that are already there.
    // The empty type addresses badges created without one.
    d.bus.sendMsg(MSG_RED_DOT, engine::Value(), 3);
    badge->setPosition(250, s.visible.height / 2 + 50);
    badge->setScale(0.8f);
    root->addChild(badge);

    auto mail = engine::Button::create(s.ui, "ui/btn_plain.png", "ui/btn_plain_pressed.png");
    mail->setTitleText("邮件");
    mail->setTitleFontSize(30);
    mail->setPosition({520, s.visible.height / 2});
    root->addChild(mail);
    // This badge is bound to "mail", so the count of 12 below changes it and leaves the untyped
    // badge at 3.
    auto mailDot = RedDot::create(s.ui, d.bus, engine::Value("mail"));
    d.bus.sendMsg(MSG_RED_DOT, "mail", 12);
    mailDot->setScale(0.8f);
    // The button's centre is (520, middle), so the badge sits 100 to the right and 36 up, near the
    // button's upper right corner.
    mailDot->setPosition(620, s.visible.height / 2 + 36);
    root->addChild(mailDot);
    return root;
  });
  r.add("BaseBgLayer", "vertical", [](Stage& s) { return bgFrame(s, DIRECTION::VERTICAL); });
  r.add("BaseBgLayer", "horizontal", [](Stage& s) {
    return bgFrame(s, DIRECTION::HORIZONTAL);
  });
  r.add("BaseFunctionLayer", "title and content", [](Stage& s) {
    // The gallery passes null where registerWidgetViews hands over the application context, so the
    // frame is pictured without one.
    auto page = std::make_shared<BaseFunctionLayer>(s.fw, barData(s).bus, nullptr);
    page->setTopbarText(engine::Value("银行"));
    auto body = engine::Node::create();
    body->setContentSize({800, 360});
    // The panel has the body's own size and sits at its centre, (400, 180), as a backing for the
    // two texts added after it.
    body->addChild(skin(s, "ui/panel.png", {30, 30, 30, 30}, {800, 360}, {400, 180}));
    body->addChild(text(s, "保险箱余额", 30, "textSecondary", {400, 230}));
    body->addChild(text(s, s.samples.gold, 48, "gold", {400, 160}));
    page->setConTentLayer(body);
    return page;
  });
  r.add("AutoSwitchBgLayer", "hall background", [](Stage& s) {
    return AutoSwitchBgLayer::create(s.fw);
  });
}
}  // namespace hall
