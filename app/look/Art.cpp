/*
 * Composes a game tile from the theme's plate, emblem and frame pictures with the game's name on
 * top, and builds the looping loading spinner from the theme's frames. The tile's children are
 * added from back to front, and the plate's size sets every position.
 */
#include "app/look/Art.h"

#include <algorithm>
#include <cmath>

#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"

namespace hall::look {

std::shared_ptr<engine::Node> makeGameTile(engine::UiContext& ui, const Theme& theme, int kind, const std::string& name) {
  const TileStyle& style = theme.tiles();
  auto plate = engine::Sprite::create(ui, style.plate);
  engine::Size size = plate->getContentSize();
  auto tile = std::make_shared<engine::Node>();
  tile->setName("game_tile_" + std::to_string(kind));
  tile->setContentSize(size);
  tile->setAnchorPoint({0.5f, 0.5f});

  // Neighbouring kind ids get different plates and emblems.
  std::size_t pick = kind < 0 ? std::size_t(-(kind + 1)) : std::size_t(kind);
  engine::Color3B tint = style.plates[pick % style.plates.size()];
  plate->setColor(tint);
  plate->setPosition({size.width / 2, size.height / 2});
  tile->addChild(plate);

  // Adding the quotient shifts the emblem when the plates repeat: with 6 plates, kinds 1 and 7
  // share a plate but start from emblem indexes 1 and 8.
  const std::string& emblemName = style.emblems[(pick / style.plates.size() + pick) % style.emblems.size()];
  auto emblem = engine::Sprite::create(ui, "ui/emblem_" + emblemName + ".png");
  emblem->setPosition({size.width / 2, size.height * 0.58f});
  tile->addChild(emblem);

  auto frame = engine::Sprite::create(ui, style.frame);
  frame->setPosition({size.width / 2, size.height / 2});
  tile->addChild(frame);

  const float room = size.width - 40;
  auto label = engine::Label::create(ui, name, theme.font(), style.nameSize);
  label->setName("game_tile_name");
  label->setTextColor(theme.color3("text"));
  label->enableOutline({std::uint8_t(tint.r / 3), std::uint8_t(tint.g / 3), std::uint8_t(tint.b / 3), 255}, 2);
  // Tests the next size before setting it, so the font never drops below nameLeast: from 30 with a
  // least of 25 it stops at 26.
  for (float fontSize = style.nameSize; fontSize - 2 >= style.nameLeast && label->getTextSize().width > room; fontSize -= 2)
    label->setFontSize(fontSize - 2);
  // Below the least readable size a long name takes a second line instead.
  if (float width = label->getTextSize().width; width > room) {
    // Lines of even length: no name ends on a lone character.
    const float lines = std::ceil(width / room);
    // A width of 500 in a room of 200 needs 3 lines of about 167 each. One font size is added as
    // slack for uneven breaks, and the room stays the upper limit.
    label->setDimensions({std::min(room, width / lines + label->getFontSize()), 0});
    label->setHorizontalAlignment(engine::TextHAlign::Center);
  }
  label->setPosition({size.width / 2, size.height * 0.17f});
  tile->addChild(label);
  return tile;
}

std::shared_ptr<engine::FrameAnimation> makeSpinner(engine::UiContext& ui, const Theme& theme) {
  const SpinnerStyle& s = theme.spinner();
  std::vector<std::string> frames;
  for (int i = 0; i < s.frames; ++i) frames.push_back(theme.spinnerFrame(i));
  auto spinner = engine::FrameAnimation::create(ui, std::move(frames), s.delay, true);
  spinner->setName("loading_spinner");
  return spinner;
}

}  // namespace hall::look
