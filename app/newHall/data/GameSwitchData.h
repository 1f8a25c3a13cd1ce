#pragma once
// The rooms the hall offers (module "app.newHall.data.GameSwitchData"): per
// room its atom type id, name, hall tile, art threshold and the module paths
// of the sub-game's game scene and controller; with the tiles' entry modes
// (QuickGameData) and the function switches (FunctionSwitchData), and the
// six look-ups over them the tiles, the room list and the dispatcher use.
//
// The tables are data files found through the search paths
// ("app/newHall/data/GameSwitchData.json" and its neighbours). A file that
// does not load, or a row missing a field, leaves its table empty with a log
// line: the hall then offers no rooms rather than half a table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/util/ConfigUtil.h"
#include "app/newHall/data/FunctionSwitchData.h"
#include "app/newHall/data/QuickGameData.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace hall {

struct SwitchRow {
  std::int64_t gameId = 0;  // atom type id of the room
  std::string name;
  std::string key;
  std::int64_t kindId = 0;  // hall tile 10 to 17
  std::string resource;
  std::int64_t limitMoney = 0;  // picks the room's art
  std::string scenePath;
  std::string controllerPath;

  bool operator==(const SwitchRow&) const = default;
};

class GameSwitchData {
 public:
  static constexpr std::string_view kModule = "app.newHall.data.GameSwitchData";

  // Reads the three tables; isOpenGame reads the opened set at each call.
  GameSwitchData(const engine::FileUtils& files, const FuncOpenList& openList);

  // Rows in table order, or nothing when a row lacks a field or has one of
  // the wrong type.
  static std::optional<std::vector<SwitchRow>> parse(const engine::Value& table);

  const std::vector<SwitchRow>& rows() const { return rows_; }
  const QuickGameData& quickGames() const { return quick_; }
  const FunctionSwitchData& functionSwitches() const { return functions_; }

  // The tile enters its first room at once (false for a kind without an
  // entry).
  bool isQuickGame(std::int64_t kindId) const;
  // The hall server opened the node; false before any function switches.
  bool isOpenGame(std::int64_t kindId) const;
  // A new list of the kind's rows in table order.
  std::vector<SwitchRow> getRoomList(std::int64_t kindId) const;
  // The number of hall tiles (entries of QuickGameData).
  int getGameCount() const;
  std::optional<std::string> getGamePath(std::int64_t atomTypeId) const;
  std::optional<std::string> getControllerPath(std::int64_t atomTypeId) const;

 private:
  const SwitchRow* row(std::int64_t atomTypeId) const;

  const FuncOpenList& openList_;
  std::vector<SwitchRow> rows_;
  QuickGameData quick_;
  FunctionSwitchData functions_;
};

}  // namespace hall
