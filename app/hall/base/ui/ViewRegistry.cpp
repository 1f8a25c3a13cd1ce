/*
 * Keeps three separate maps of factories, for views, scenes and windows, all keyed by the
 * normalised path. Registration and lookup pass through the same normalise step, so any spelling
 * of a path meets the same key.
 */
#include "app/hall/base/ui/ViewRegistry.h"

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/ViewBase.h"
#include "engine/scene/Node.h"

namespace hall {

std::string ViewRegistry::normalise(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    // Skips a dot at the start or after another dot, so "..a...b" becomes "a.b".
    if (c == '.' && (out.empty() || out.back() == '.')) continue;
    out.push_back(c);
  }
  if (!out.empty() && out.back() == '.') out.pop_back();
  // Runs once, after the dots are collapsed: "..src.a" gives "a", but "src.src.a" gives "src.a". A
  // bare "src." has already lost its dot and stays "src".
  if (out.starts_with("src.")) out.erase(0, 4);
  return out;
}

void ViewRegistry::registerView(std::string_view path, ViewFactory factory) {
  views_[normalise(path)] = std::move(factory);
}

void ViewRegistry::registerScene(std::string_view path, SceneFactory factory) {
  scenes_[normalise(path)] = std::move(factory);
}

void ViewRegistry::registerWindow(std::string_view path, WindowFactory factory) {
  windows_[normalise(path)] = std::move(factory);
}

bool ViewRegistry::hasView(std::string_view path) const { return views_.contains(normalise(path)); }

bool ViewRegistry::hasScene(std::string_view path) const { return scenes_.contains(normalise(path)); }

bool ViewRegistry::hasWindow(std::string_view path) const { return windows_.contains(normalise(path)); }

std::shared_ptr<ViewBase> ViewRegistry::createView(std::string_view path, const engine::Value& params) const {
  auto it = views_.find(normalise(path));
  // An empty std::function throws when called, so a path registered with a null factory is
  // answered with null here.
  return it == views_.end() || !it->second ? nullptr : it->second(params);
}

std::shared_ptr<SceneBase> ViewRegistry::createScene(std::string_view path, const engine::Value& params) const {
  auto it = scenes_.find(normalise(path));
  return it == scenes_.end() || !it->second ? nullptr : it->second(params);
}

std::shared_ptr<engine::Node> ViewRegistry::createWindow(std::string_view path, const engine::Value& params) const {
  auto it = windows_.find(normalise(path));
  return it == windows_.end() || !it->second ? nullptr : it->second(params);
}

}  // namespace hall
