/*
 * Puts the update run on screen through two parts: a login layer that supplies the start-up layout
 * with its bar, tip and detail line, and an alert loaded from its own layout on demand. Progress
 * calls pass through to the login layer and do nothing when it is null, while alerts also work
 * without it. showLoading and showAlertDlg both begin by closing the current alert, so at most one
 * is up. A button release is routed by the button's name to a stored callback, and the press
 * itself does not close the alert. The gallery function at the end puts the same layer into fixed
 * states.
 */
#include "app/assetmgr/main/view/UpdateLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/login/view/LoginLayer.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {

std::shared_ptr<UpdateLayer> UpdateLayer::create(engine::UiContext& ui, engine::Size win, const GlobalConf& conf,
                                                 AppContext* ctx) {
  auto layer = std::make_shared<UpdateLayer>(ui, win);
  layer->setContentSize(win);
  layer->loginLayer_ = login::LoginLayer::create(ui, win, conf, nullptr, ctx);
  if (layer->loginLayer_) {
    layer->addChild(layer->loginLayer_, 100);
    // Shown with the first tip of the run.
    layer->loginLayer_->setProgressLayoutVisible(false);
  } else {
    // A missing layout is logged but does not stop the run: the caller still gets a layer, and the
    // methods below test loginLayer_ before they use it.
    engine::log::error("UpdateLayer: no start-up layout", login::LoginLayer::kLayout);
  }
  return layer;
}

std::string UpdateLayer::percentText(double percent) {
  char buf[16];
  // Truncating keeps 99.99 at "99", so 100 shows only once it is really reached.
  std::snprintf(buf, sizeof buf, "%2d", static_cast<int>(std::trunc(percent)));
  return buf;
}

std::string UpdateLayer::detailText(const UpdateDetail& d) {
  char buf[96];
  constexpr double kMB = 1024.0 * 1024.0;
  // The totals are only printed, never divided by, so an empty download gives 0.0 instead of a
  // division by zero.
  std::snprintf(buf, sizeof buf, "%zu/%zu 个文件  %.1f/%.1f MB", d.filesDone, d.filesTotal,
                static_cast<double>(d.bytesDone) / kMB, static_cast<double>(d.bytesTotal) / kMB);
  return buf;
}

void UpdateLayer::showLoading(const UpdateLoading& params) {
  // This comes before the early returns, so a run that fetches only the version file still takes
  // down an earlier alert.
  closeAlerDlg();
  if (params.files && params.files->size() == 1) {
    // A queue item can hold something other than a manifest row; get_if then gives null and the
    // progress is shown as usual.
    const auto* row = std::get_if<ManifestRow>(&params.files->front());
    if (row && row->name == kHallVersionFile) return;
  }
  if (!loginLayer_) return;
  loginLayer_->setBottomVisible(true);
  loginLayer_->showTipsStr(params.content);
}

void UpdateLayer::updateLoadingBar(double percent, const std::optional<std::string>& content) {
  if (!loginLayer_) return;
  // Passes the text and not the number, so the bar gets the truncated value too: 37.6 sets the bar
  // to 37 and the label to "37%". The temporary string behind the view lives until the call ends.
  loginLayer_->showProgress(std::string_view(percentText(percent)));
  // Absent content clears the tip; it does not keep the previous one.
  loginLayer_->showTipsStr(content.value_or(""));
}

void UpdateLayer::showZipContent(const std::string& content) {
  if (!loginLayer_) return;
  // Unpacking is shown as a full bar, whatever percentage the download last set.
  loginLayer_->showProgress(100.0);
  loginLayer_->showTipsStr(content);
}

void UpdateLayer::showDetail(const UpdateDetail& detail) {
  if (loginLayer_) loginLayer_->setDetail(detailText(detail));
}

void UpdateLayer::closeAlerDlg() {
  if (!alert_) return;
  // The member is emptied before the node leaves the tree, so alert() already answers null during
  // the removal, while the local pointer keeps the node alive until it is done.
  auto alert = std::move(alert_);
  alert_.reset();
  alert->removeFromParent(true);
}

void UpdateLayer::showAlertDlg(const UpdateAlert& params) {
  // One modal alert at a time: a new one takes the place of the old.
  closeAlerDlg();
  // The bottom part gives way to the alert; showLoading is what brings it back.
  if (loginLayer_) loginLayer_->setBottomVisible(false);
  auto alert = engine::loadLayout(ui_, kAlertLayout);
  if (!alert) {
    engine::log::error("UpdateLayer: no alert layout; alert not shown:", params.content);
    return;
  }
  alert_ = alert;
  // With the anchor honoured and set to the middle, both the position and the pop-in scale work
  // from the window's centre.
  alert->setIgnoreAnchorPointForPosition(false);
  alert->setAnchorPoint({0.5f, 0.5f});
  alert->setPosition(win_.width / 2, win_.height / 2);
  addChild(alert, 100);

  // Copied because params may be gone by the time a button is pressed. The listeners look these
  // members up at the press and hold no callback themselves.
  callback1_ = params.callback1;
  callback2_ = params.callback2;
  if (auto* title = dynamic_cast<engine::Text*>(alert->findDescendant("txt_title"))) {
    title->setString(params.title.value_or("提示"));
    title->enableOutline({106, 58, 10, 255}, 2);
  }
  if (auto* content = dynamic_cast<engine::Text*>(alert->findDescendant("txt_content")))
    content->setString(params.content);

  // Acts on release over the button; the button stays up, the action decides.
  std::weak_ptr<engine::Node> weak = shared_from_this();
  // The listener holds the layer weakly: a strong pointer would close an ownership cycle through
  // alert and button, and a raw one could outlive the layer. A release after the layer has gone is
  // ignored.
  const auto attach = [&](engine::Button* btn) {
    btn->addTouchEventListener([weak](engine::Widget& sender, engine::TouchEventType type) {
      if (type != engine::TouchEventType::Ended) return;
      auto self = std::static_pointer_cast<UpdateLayer>(weak.lock());
      if (self) self->onButton(sender.getName());
    });
  };
  auto* btn1 = dynamic_cast<engine::Button*>(alert->findDescendant("btn_1"));
  auto* btn2 = dynamic_cast<engine::Button*>(alert->findDescendant("btn_2"));
  // White titles read on the green and amber faces by the design's outlines,
  // as in the hall's message box.
  if (btn1) btn1->getTitleLabel().enableOutline({7, 131, 13, 255}, 2);
  if (btn2) btn2->getTitleLabel().enableOutline({179, 94, 11, 255}, 2);
  if (btn1) {
    btn1->setTitleText(params.btnText1.value_or("确定"));
    attach(btn1);
  }
  if (btn2) {
    // The second callback decides whether there are two buttons; a caption in btnText2 alone does
    // not bring up the second one.
    if (params.callback2) {
      btn2->setVisible(true);
      btn2->setTitleText(params.btnText2.value_or("取消"));
      attach(btn2);
    } else {
      btn2->setVisible(false);
      engine::Node* panel = alert->findDescendant("layout_dlg_tips");
      // A lone button moves to the panel's horizontal middle and keeps its height.
      if (btn1 && panel) btn1->setPosition(panel->getContentSize().width / 2, btn1->getPosition().y);
    }
  }

  // Grows with a large window but, like the hall's dialogs, never shrinks
  // below its design size: it fits any window the hall runs in, and a
  // phone-shaped one would scale its titles below their display size.
  const float s = std::max(1.0f, loginLayer_ ? loginLayer_->getSizeScale() : 1.0f);
  // Pops in from nothing. With s = 1.5 the scale reaches 1.5 at 0.1 s, dips to 1.35 at 0.15 s and
  // settles at 1.5 at 0.17 s.
  alert->setScale(0);
  alert->runAction(engine::Sequence::create({engine::ScaleTo::create(0.1f, s), engine::ScaleTo::create(0.05f, 0.9f * s),
                                             engine::ScaleTo::create(0.02f, s)}));
}

void UpdateLayer::onButton(const std::string& name) {
  // Copies: the action may replace the alert and its callbacks.
  if (name == "btn_1") {
    if (auto cb = callback1_) cb();
  } else if (name == "btn_2") {
    if (auto cb = callback2_) cb();
  }
}

}  // namespace hall

#include "app/assetmgr/main/view/ViewGallery.h"
#include "app/hall/base/ui/Gallery.h"

namespace hall {
namespace {

// The gallery has no application context, so ctx keeps its null default.
std::shared_ptr<UpdateLayer> galleryLayer(gallery::Stage& s) { return UpdateLayer::create(s.ui, s.visible, GlobalConf{}); }

}  // namespace

void addUpdateLayerGallery(gallery::Registry& r) {
  // The first picture a player sees: the scene shows its layer as made
  // while the check runs, and the bar comes with the first download.
  r.add("UpdateScene", "checking for an update", [](gallery::Stage& s) { return galleryLayer(s); });
  r.add("UpdateScene", "downloading", [](gallery::Stage& s) {
    auto layer = galleryLayer(s);
    layer->showLoading({"正在更新,请稍后", std::nullopt});
    layer->updateLoadingBar(37.6, std::string("正在更新,请稍后......"));
    // 3445728 of 9437184 bytes, which prints as "3.3/9.0 MB"; the extra 300000 give the line a
    // fraction.
    layer->showDetail({5, 12, 3 * 1024 * 1024 + 300000, 9 * 1024 * 1024});
    return layer;
  });
  r.add("UpdateScene", "unpacking", [](gallery::Stage& s) {
    auto layer = galleryLayer(s);
    layer->showLoading({"正在更新,请稍后", std::nullopt});
    layer->showZipContent("加载资源中，不会消耗流量");
    layer->showDetail({12, 12, 9 * 1024 * 1024, 9 * 1024 * 1024});
    return layer;
  });
  r.add("UpdateScene", "check failed", [](gallery::Stage& s) {
    auto layer = galleryLayer(s);
    // The null second callback gives the one-button form; the two states below pass empty actions,
    // which count as set, so both buttons appear.
    layer->showAlertDlg({std::nullopt, "检查更新失败(RC:503), 如有问题请联系客服", "确定", std::nullopt, [] {}, nullptr});
    return layer;
  });
  r.add("UpdateScene", "new version", [](gallery::Stage& s) {
    auto layer = galleryLayer(s);
    layer->showAlertDlg({std::nullopt, "检测到有新版本, 是否更新?\n(更新大小: 48M)", "下载安装", "取消", [] {}, [] {}});
    return layer;
  });
  r.add("UpdateScene", "install", [](gallery::Stage& s) {
    auto layer = galleryLayer(s);
    layer->showAlertDlg({std::nullopt, "新版本已经下好了, 是否安装?", "安装", "取消", [] {}, [] {}});
    return layer;
  });
}
}  // namespace hall
