// hall_gallery: draws every registered screen state at both window shapes,
// checks every layout file, writes <out>/index.html. Exit 1 on any problem.
//
//   hall_gallery --out build/gallery [--layouts DIR]... [--no-entries]
//
// --layouts puts DIR first on the search paths and checks its layout files
// too (the packaged res/ is always checked); --no-entries skips drawing.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/assetmgr/main/view/ViewGallery.h"
#include "app/game/sample/SampleGameGallery.h"
#include "app/hall/base/ui/BaseGallery.h"
#include "app/hall/login/view/LoginGallery.h"
#include "app/hall/main/view/GameMenuViews.h"
#include "app/hall/main/view/MainGallery.h"
#include "app/hall/horseLamp/HorseLampGallery.h"
#include "app/hall/notice/NoticeGallery.h"
#include "app/hall/set/view/SetViews.h"
#include "app/hall/share/view/ShareViews.h"
#include "app/hall/userinfo/view/UserInfoGallery.h"
#include "app/hall/bag/view/BagGallery.h"
#include "app/hall/mail/view/MailViews.h"
#include "app/hall/rebate/view/RebateViews.h"
#include "app/hall/main/view/FunctionViews.h"
#include "app/hall/main/view/HomeGallery.h"
#include "app/look/GalleryRun.h"
#include "app/look/LookGallery.h"
#include "app/newHall/NewHallGallery.h"
#include "app/newHall/childLayer/ChargeLayer.h"
#include "app/newHall/childLayer/InfoWindowViews.h"
#include "app/newHall/childLayer/RankLayer.h"
#include "app/newHall/childLayer/UserCenterViews.h"
#include "app/newHall/childLayer/VipShopLayer.h"
#include "app/newHall/childLayer/WalletViews.h"
#include "app/newHall/rootLayer/NewHallLayer.h"
#include "app/newHall/rootLayer/RoomLayer.h"
#include "app/newHall/rootLayer/RootLayerGallery.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

// Parses the flags, builds the search paths and layout roots, loads the theme, fills the registry,
// then lets runGallery() draw and check. Each stage needs the one before it, and a theme that
// fails ends the run before anything is drawn.
int main(int argc, char** argv) {
  hall::look::GalleryOptions options;
  std::vector<std::string> extra;
  for (int i = 1; i < argc; ++i) {
    // A flag that takes a value matches only while another argument follows it. A trailing --out
    // therefore drops through to the usage branch and ends with 64, just like an unknown word.
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
      options.outDir = argv[++i];
    } else if (!std::strcmp(argv[i], "--layouts") && i + 1 < argc) {
      // Made absolute because the same string serves twice below, as a search path and as a layout
      // root.
      extra.push_back(std::filesystem::absolute(argv[++i]).string());
    } else if (!std::strcmp(argv[i], "--no-entries")) {
      options.renderEntries = false;
    } else {
      std::fprintf(stderr, "usage: %s --out DIR [--layouts DIR]... [--no-entries]\n", argv[0]);
      return 64;
    }
  }
  // Also catches an empty argument given to --out.
  if (options.outDir.empty()) options.outDir = "gallery";
  // An existing folder is fine. This overload throws when the folder cannot be made, so the run
  // then ends here.
  std::filesystem::create_directories(options.outDir);
  const std::string package = engine::FileUtils::defaultPackageRoot();
  // The writable folder lies inside the output folder, so what the screens store during a run
  // stays with the gallery. The path is handed over with a closing slash.
  engine::FileUtils files(package, (std::filesystem::absolute(options.outDir) / "writable").string() + "/");
  // The order of this list is the search order: --layouts A --layouts B gives A, B, res/,
  // games/src/, with A and B in absolute form.
  std::vector<std::string> paths = extra;
  paths.push_back("res/");
  // The sub-game packages the local servers publish, as a client has them
  // installed under its update folder's src/.
  paths.push_back("games/src/");
  files.setSearchPaths(paths);
  for (auto& p : extra) options.layoutRoots.push_back(p);
  // The search paths above are given relative to the package, while the roots to check are full
  // paths, so the package folder is joined on here.
  options.layoutRoots.push_back((std::filesystem::path(package) / "res").string());
  options.layoutRoots.push_back((std::filesystem::path(package) / "games/src").string());

  engine::UiContext ui(files);
  std::string error;
  // Loading and applying fail separately: load() gives a reason in error, apply() only returns
  // false. Either way the exit code is 1 and no index is written.
  auto theme = hall::Theme::load(files, &error);
  if (!theme) {
    std::fprintf(stderr, "gallery: no theme: %s\n", error.c_str());
    return 1;
  }
  if (!theme->apply(ui)) {
    std::fprintf(stderr, "gallery: the skin atlases do not load\n");
    return 1;
  }
  // Every add call below only registers states. The registry must be complete before
  // fittedLayouts() and entries() are read, so a new screen's call belongs above those two reads.
  hall::gallery::Registry gallery;
  hall::look::addLookGallery(gallery);
  hall::addAssetViewGallery(gallery);
  hall::addBaseUiGallery(gallery);
  hall::addNewHallGallery(gallery);
  hall::rootLayer::addRoomLayerGallery(gallery);
  hall::addUserInfoGallery(gallery);
  hall::addLoginViewGallery(gallery);
  hall::addMainViewGallery(gallery);
  hall::rootLayer::addRootLayerGallery(gallery);
  hall::rootLayer::addEarlierHallGallery(gallery);
  hall::addSampleGameGallery(gallery);
  hall::childLayer::addRankGallery(gallery);
  hall::childLayer::addInfoWindowGallery(gallery);
  hall::childLayer::addChargeLayerGallery(gallery);
  hall::childLayer::addVipShopGallery(gallery);
  hall::childLayer::addWalletGallery(gallery);
  hall::addUserCenterGallery(gallery);
  hall::addNoticeGallery(gallery);
  hall::addHorseLampGallery(gallery);
  hall::addSetGallery(gallery);
  hall::addShareGallery(gallery);
  hall::bag::addBagGallery(gallery);
  hall::mail::addMailGallery(gallery);
  hall::addFunctionGallery(gallery);
  hall::addGameMenuGallery(gallery);
  hall::rebate::addRebateGallery(gallery);
  hall::addHomeGallery(gallery);
  // Read after the last registration, or layouts named by later calls would be left out of the
  // options.
  options.fittedLayouts = gallery.fittedLayouts();
  auto report = hall::look::runGallery(ui, *theme, gallery.entries(), options);
  // Problems go to stderr one per line and the summary to stdout, so the two can be separated in a
  // pipe.
  for (const auto& p : report.problems) std::fprintf(stderr, "layout check: %s\n", p.str().c_str());
  std::printf("gallery: %d pictures, %d layout files checked, %zu problems; %s/index.html\n", report.pictures,
              report.layoutsChecked, report.problems.size(), options.outDir.c_str());
  return report.problems.empty() ? 0 : 1;
}
