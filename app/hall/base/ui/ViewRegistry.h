#pragma once
// ViewRegistry: the dotted module paths of pages, dialogs, scenes and
// windows ("app.hall.bank.BankLayer") mapped to factories that build the
// view from its parameter record. Windows are the second-generation hall's
// (QXLayer and what derives from it), which their opener adds and opens. A leading "src." is dropped and runs of "." count
// as one, so "src.app..hall.X" names "app.hall.X".
//
// Each folder registers its views in one function that the hall-core load
// calls (a self-registering static would vanish from a static library).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Value.h"

namespace engine {
class Node;
}

namespace hall {

class SceneBase;
class ViewBase;

class ViewRegistry {
 public:
  using ViewFactory = std::function<std::shared_ptr<ViewBase>(const engine::Value& params)>;
  using SceneFactory = std::function<std::shared_ptr<SceneBase>(const engine::Value& params)>;
  using WindowFactory = std::function<std::shared_ptr<engine::Node>(const engine::Value& params)>;

  // "src.a..b.C" -> "a.b.C".
  static std::string normalise(std::string_view path);

  // A later registration of the same path replaces the earlier one.
  void registerView(std::string_view path, ViewFactory factory);
  void registerScene(std::string_view path, SceneFactory factory);
  void registerWindow(std::string_view path, WindowFactory factory);
  bool hasView(std::string_view path) const;
  bool hasScene(std::string_view path) const;
  bool hasWindow(std::string_view path) const;
  bool contains(std::string_view path) const { return hasView(path) || hasScene(path) || hasWindow(path); }

  // Null when the path is not registered (or the factory made nothing).
  std::shared_ptr<ViewBase> createView(std::string_view path, const engine::Value& params) const;
  std::shared_ptr<SceneBase> createScene(std::string_view path, const engine::Value& params) const;
  std::shared_ptr<engine::Node> createWindow(std::string_view path, const engine::Value& params = {}) const;

 private:
  std::map<std::string, ViewFactory, std::less<>> views_;
  std::map<std::string, SceneFactory, std::less<>> scenes_;
  std::map<std::string, WindowFactory, std::less<>> windows_;
};

}  // namespace hall
