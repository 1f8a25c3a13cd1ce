/*
 * Builds a package's download bar from a background, a loading bar and two texts, and updates it
 * from a percentage and the download counts. The children belong to the view through addChild,
 * while bar_, label_ and detail_ are plain pointers to three of them. Setters and getters use
 * these unchecked, so a view has to come from create. The gallery part registers three sample
 * states of the same view.
 */
#include "app/assetmgr/main/view/PackageProgressView.h"

#include <algorithm>
#include <cmath>

#include "app/assetmgr/main/view/UpdateLayer.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"

namespace hall {

std::shared_ptr<PackageProgressView> PackageProgressView::create(engine::UiContext& ui) {
  auto view = std::make_shared<PackageProgressView>();
  view->setName("package_progress");
  view->setAnchorPoint({0.5f, 0.5f});

  auto bg = engine::Sprite::createWithFrame(ui, kBackground);
  bg->setName("progressBg");
  // The detail line sits under the bar, inside the view's box.
  constexpr float kDetailHeight = 24;
  const engine::Size frame = bg->getContentSize();
  view->setContentSize({frame.width, frame.height + kDetailHeight});
  // Centre of the frame, which is raised by the detail line's height. A frame of 100 by 20 gives a
  // view of 100 by 44, a centre of 50, 34 and a detail line at y 12.
  const engine::Vec2 mid{frame.width / 2, kDetailHeight + frame.height / 2};
  bg->setPosition(mid.x, mid.y);
  view->addChild(bg);

  auto bar = engine::LoadingBar::create(ui, kBar, 0, engine::ImageSource::Frame);
  bar->setName("progress");
  bar->setPosition(mid.x, mid.y);
  // The plain pointer stays valid because the view keeps the child alive once it is added.
  view->bar_ = bar.get();
  view->addChild(bar);

  auto label = engine::Text::create(ui, "0%", "ttf/jcy.TTF", 24);
  label->setName("proLabel");
  label->setTextColor({255, 255, 255});
  label->enableOutline({20, 60, 10, 255}, 2);
  label->setPosition(mid.x, mid.y);
  view->label_ = label.get();
  view->addChild(label);

  auto detail = engine::Text::create(ui, "", "ttf/jcy.TTF", 18);
  detail->setName("txt_detail");
  detail->setTextColor({255, 244, 220});
  detail->enableOutline({0, 0, 0, 200}, 1);
  detail->setPosition(mid.x, kDetailHeight / 2);
  view->detail_ = detail.get();
  view->addChild(detail);
  return view;
}

void PackageProgressView::setPercent(double percent) {
  // Clamped, then truncated: 250 gives 100, 37.6 gives 37, and 99.9 stays at 99 so that 100% is
  // not shown early. Bar and label get the same whole number and cannot disagree.
  const int whole = static_cast<int>(std::trunc(std::clamp(percent, 0.0, 100.0)));
  bar_->setPercent(static_cast<float>(whole));
  label_->setString(std::to_string(whole) + "%");
}

// The wording comes from UpdateLayer, so both places describe a download alike.
void PackageProgressView::showDetail(const UpdateDetail& detail) { detail_->setString(UpdateLayer::detailText(detail)); }

// Gives back the whole number set on the bar, not the value passed in: 37 after setPercent(37.6).
float PackageProgressView::percent() const { return bar_->getPercent(); }
const std::string& PackageProgressView::label() const { return label_->getString(); }
const std::string& PackageProgressView::detail() const { return detail_->getString(); }

}  // namespace hall

#include "app/assetmgr/main/view/ViewGallery.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"

namespace hall {
namespace {

// The bar sits on a game tile in the hall: seen over the hall's background.
std::shared_ptr<engine::Node> galleryTileBar(gallery::Stage& s, double percent, UpdateDetail detail) {
  gallery::putHallBackground(s);
  auto root = engine::Node::create();
  root->setContentSize(s.visible);
  auto view = PackageProgressView::create(s.ui);
  view->setPosition(s.visible.width / 2, s.visible.height / 2);
  // The view's anchor is its middle, so it stays centred when doubled.
  view->setScale(2);
  view->setPercent(percent);
  view->showDetail(detail);
  root->addChild(view);
  return root;
}

}  // namespace

void addPackageProgressGallery(gallery::Registry& r) {
  // The detail's numbers are files done, files in all, bytes done and bytes in all.
  r.add("PackageProgressView", "starting",
        [](gallery::Stage& s) { return galleryTileBar(s, 0, {0, 1, 0, 0}); });
  r.add("PackageProgressView", "downloading", [](gallery::Stage& s) {
    // Percentage and byte counts are separate inputs: 2 of 6 MiB would be 33%, while the bar shows
    // 37%.
    return galleryTileBar(s, 37.6, {0, 1, 2 * 1024 * 1024, 6 * 1024 * 1024});
  });
  r.add("PackageProgressView", "done", [](gallery::Stage& s) {
    return galleryTileBar(s, 100, {1, 1, 6 * 1024 * 1024, 6 * 1024 * 1024});
  });
}
}  // namespace hall
