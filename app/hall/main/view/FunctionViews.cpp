/*
 * Registers factories for the function views and builds gallery pictures of the popup. Both
 * factories reduce their parameters to a node id with nodeOf and build the view from the
 * application context as it stands at the time of the call. The pictures use no live design data:
 * SampleNodes writes small JSON files under the writable path, and a ConfigUtil made over them is
 * handed to the popup.
 */
#include "app/hall/main/view/FunctionViews.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/FunctionLayer.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/main/view/ItemMenu.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"

namespace hall {

using engine::Value;

namespace {

// The node a record names: a bare number, or its "funcId" / "_funcId".
std::int64_t nodeOf(const Value& params, std::int64_t fallback) {
  if (params.isNumber()) return params.asInt();
  // "_funcId" is tried first, and a value that is not a number is passed over: {"_funcId": "x",
  // "funcId": 7} gives 7.
  for (const char* key : {"_funcId", "funcId"})
    if (const Value* id = params.find(key); id && id->isNumber()) return id->asInt();
  return fallback;
}

}  // namespace

void registerFunctionViews(ViewRegistry& registry, AppContext& ctx) {
  // The factories keep this pointer, so the context must outlive the registry's use of them. Its
  // services are read when a view is opened, not at registration.
  AppContext* c = &ctx;
  registry.registerView(ItemMenu::kModule, [c](const Value& params) -> std::shared_ptr<ViewBase> {
    const std::int64_t id = nodeOf(params, 0);
    // Parameters that name no node give id 0, which is looked up like any other; without design
    // data or a matching function no view is made.
    if (!c->design || !c->design->fromFunction(id)) return nullptr;
    return std::make_shared<ItemMenu>(*c, id);
  });
  registry.registerView(FunctionLayer::kModule, [c](const Value& params) -> std::shared_ptr<ViewBase> {
    return std::make_shared<FunctionLayer>(*c->uiFramework, &c->bus, c->design.get(),
                                           nodeOf(params, GlobalDefine::FUNC_ID::MORE_FUNC), &c->g_functionDlg);
  });
}

namespace {

// A product of its own for the pictures: node 4 with n children (the k-th
// greyed when asked) and nine games under node 100000.
struct SampleNodes {
  // The order of these members matters: design is built from files and open, so it is declared
  // last and destroyed first.
  std::filesystem::path dir;
  FuncOpenList open = std::set<int>{};
  std::unique_ptr<engine::FileUtils> files;
  std::unique_ptr<ConfigUtil> design;

  SampleNodes(const engine::FileUtils& real, int children, int greyed) {
    // The directory is the same for each picture, so a later set overwrites the files of an
    // earlier one.
    dir = std::filesystem::path(real.writablePath()) / "function_nodes";
    std::filesystem::create_directories(dir / "app/hall/config/design");
    const char* icons[] = {"public_dt_btn_gift.png", "dt_btn_activity.png", "public_dt_btn_bag.png",
                           "function_icon_mail.png", "function_icon_share.png", "function_icon_rank.png",
                           "dt_btn_add.png", "public_function_btn_menu.png"};
    Value nodes = Value::record();
    // Ids run from 300 and the eight icons repeat: child 8 has id 308 and the icon of child 0.
    for (int k = 0; k < children; ++k)
      nodes.asRecord().set(std::to_string(300 + k), Value::record({{"name", "功能"}, {"father", 4}, {"setSort", k},
                                                        {"switchMode", k == greyed ? 2 : 0},
                                                        {"iconName", icons[k % 8]}, {"mobileFunction", ""}}));
    const char* games[] = {"斗地主", "捕鱼", "拼十", "单挑", "龙虎斗", "百家乐", "炸金花", "财神到", "麻将"};
    // The sort value runs against the ids: 100001 gets 9 and 100009 gets 1.
    for (int k = 0; k < 9; ++k)
      nodes.asRecord().set(std::to_string(100001 + k),
                Value::record({{"name", games[k]}, {"father", 100000}, {"setSort", 9 - k}, {"switchMode", 0}}));
    // The key "900" matches the number given to ConfigUtil below, and the file name must match the
    // next write.
    write("VjoAppShowNodeCfg", R"({"900": {"fileName": "GalleryNodes"}})");
    write("GalleryNodes", nodes.dump());
    files = std::make_unique<engine::FileUtils>(dir.string(), (dir / "w/").string());
    files->setSearchPaths({dir.string() + "/"});
    design = std::make_unique<ConfigUtil>(*files, open, 900);
  }
  void write(const std::string& name, const std::string& json) const {
    // The stream is a temporary, so the file is flushed and closed before write returns.
    std::ofstream(dir / "app/hall/config/design" / (name + ".json")) << json;
  }
};

// With the default of -1 no child is greyed, since the child index starts at 0.
std::shared_ptr<engine::Node> showPopup(gallery::Stage& s, int children, int greyed = -1) {
  gallery::putHallBackground(s);
  // The popup reads its nodes again on a tap; they stay for the run.
  static std::unique_ptr<SampleNodes> nodes;
  nodes = std::make_unique<SampleNodes>(s.ui.files, children, greyed);
  auto popup = std::make_shared<FunctionLayer>(s.fw, nullptr, nodes->design.get(), GlobalDefine::FUNC_ID::MORE_FUNC);
  popup->showDialog();
  return popup;
}

}  // namespace

void addFunctionGallery(gallery::Registry& r) {
  r.add("FunctionLayer", "one row", [](gallery::Stage& s) { return showPopup(s, 6); });
  r.add("FunctionLayer", "two rows", [](gallery::Stage& s) { return showPopup(s, 11); });
  // Index 1 of three children, so the middle one gets switchMode 2.
  r.add("FunctionLayer", "a greyed cell", [](gallery::Stage& s) { return showPopup(s, 3, 1); });
}

}  // namespace hall
