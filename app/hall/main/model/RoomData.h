#pragma once
// The hall's game catalogue (module "app.hall.main.model.GameRoomData"):
// the portal games with their entry scenes, packages and hall tiles, whether
// a game's packages are installed and current, the room and game-node
// look-ups in the design tables, scene tips, room conditions and the game
// list.
//
// The catalogue's own table is the data file
// "app/hall/main/model/GameRoomData.json" found through the search paths; the
// portal ids themselves are fixed here. A look-up that finds nothing answers
// nothing after its log line; none throws for an id that is not in a table.
// Node and room records are the design tables' own rows: read-only for
// callers, valid while the design tables are loaded.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Value.h"

namespace hall {

struct AppContext;
struct PackageRec;
struct UpdateInfo;

class RoomData {
 public:
  // Portal ids: a game's node id in the function-node table.
  static constexpr std::int64_t LANDLORD = 100000;
  static constexpr std::int64_t FISHING = 200000;
  static constexpr std::int64_t TEXAS = 300000;
  static constexpr std::int64_t MJ = 400000;  // the package both mahjong variants share
  static constexpr std::int64_t CCMJ = 410000;
  static constexpr std::int64_t TDHU = 411000;
  static constexpr std::int64_t CRAZYOX = 500000;
  static constexpr std::int64_t LUCKY = 600000;
  static constexpr std::int64_t GOBANG = 700000;
  static constexpr std::int64_t DANTIAO = 800000;
  static constexpr std::int64_t DVST = 900000;
  static constexpr std::int64_t BJL = 1000000;
  static constexpr std::int64_t GOLD = 1100000;
  static constexpr std::int64_t PLUTUS = 1200000;

  // What getBtnIdByGameId answers for a game without a hall tile.
  static constexpr std::int64_t kNoTile = 200;

  // Values of the function nodes' entryType column.
  enum class EntryType : int {
    Func = 0,
    GameLv1 = 1,
    Setting = 2,
    GameLv2 = 3,
    GameLv3 = 4,
    GameLv4 = 5,
    GameSet = 11,
    EnterGame = 100,
  };
  // Where a game is entered from.
  enum class EnterSourceType : int { LobbyEnter = 1, ClubEnter = 2, EcityEnter = 3 };

  // The catalogue's table as a data module.
  static constexpr std::string_view kTableModule = "app.hall.main.model.GameRoomData";

  // One portal game of the catalogue's table.
  struct Portal {
    std::int64_t portalId = 0;
    std::optional<std::string> enterScene;  // module path of the entry scene
    std::int64_t packageId = 0;
    std::optional<std::int64_t> tileKind;  // 10 to 17
  };

  // One item of getRoomConditionsByRoomData.
  struct RoomCondition {
    int conditionId = 0;  // 1 to 3, the column number
    int isSelect = 0;
    int isFit = 0;
    std::string conditionName;
    engine::Value condition;  // the column's decoded JSON
  };

  // An entry of the hall server's game zone list.
  struct GameZone {
    std::int64_t m_portalId = 0;
    std::int64_t m_sort = 0;
  };

  // Log lines.
  static constexpr std::string_view kNoUpdateInfo =
      "[ERROR]: UpdteInfo is not exist when attempt to compare game version!";
  static constexpr std::string_view kNoPackage = "[ERROR]: Get nil when attempt to get package by id: ";
  static constexpr std::string_view kFlistOlder = "Flist Version smaller then UpdateInfo: ";
  static constexpr std::string_view kNoRoom = "[ERROR]: get nil when attempt to getRoomDataById: ";
  static constexpr std::string_view kNoGamePortal = "[ERROR]: get nil when attempt to get GamePortal by room id : ";
  static constexpr std::string_view kNoGameType = "[ERROR]: get nil when attempt to get game type by room id : ";
  static constexpr std::string_view kNoRoomPortal = "[ERROR]: get nil when attempt to get Room Portal by room id : ";
  static constexpr std::string_view kNoTip = "[ERROR]: get nil when attempt to get tips message for show by id: ";

  // Reads the catalogue's table; the context's design tables, update folder,
  // configuration, files and bus are read at each call. A table that does
  // not load leaves the catalogue empty, with a log line.
  explicit RoomData(AppContext& ctx);
  ~RoomData();
  RoomData(const RoomData&) = delete;
  RoomData& operator=(const RoomData&) = delete;

  // The catalogue's portals, in table order.
  const std::vector<Portal>& portals() const { return portals_; }

  // ---- Entry scenes, packages and tiles ----------------------------------
  std::optional<std::string> getEnterScenePath(std::int64_t portalId) const;
  std::optional<std::string> getGameConfString(std::int64_t portalId) const { return getEnterScenePath(portalId); }
  std::optional<std::int64_t> getPackageIdByPortalId(std::int64_t portalId) const;
  // Tile kind to portal id; any other number comes back unchanged.
  std::int64_t getGameByBtnId(std::int64_t tileKind) const;
  // Portal id to tile kind; kNoTile for a game without a tile.
  std::int64_t getBtnIdByGameId(std::int64_t portalId) const;
  // This build is a single-game build whose game is that portal.
  bool isSinglePack(std::int64_t portalId) const;

  // ---- Installed and current -----------------------------------------------
  // Both read only the committed description in the update folder and the
  // committed or packaged manifests, and change no file. A chain that does
  // not end within the update's limits, or a description or manifest that
  // does not load, answers false to both (the failure logged once).
  bool isGameExist(std::int64_t portalId);
  bool isGameUp2Date(std::int64_t portalId);

  // Whether the module a dotted path names is present (isLuaExist): the path
  // is registered (the caller's registry answers) and its marker is found
  // through the search paths, updated copies first. The marker is the data
  // file the path names, without a leading "src." ("src.app.game.x.Y" is
  // "app/game/x/Y.json"), and its "module" field must hold the path exactly,
  // so that a file system that ignores case never makes two paths one.
  bool isLuaExist(std::string_view modulePath, const std::function<bool(std::string_view)>& isRegistered) const;
  // The marker alone.
  bool hasModuleMarker(std::string_view modulePath) const;
  static std::string markerFile(std::string_view modulePath);

  // The full path the search paths resolve a relative path to ("" for none).
  std::string fullPath(std::string_view relativePath) const;

  // ---- Game nodes and rooms ------------------------------------------------
  // The node's row with its `id`, or null.
  engine::Value* getGameDataById(std::int64_t nodeId);
  // Children not hidden, by setSort ascending; empty for none.
  std::vector<engine::Value*> getChildrenByGameId(std::int64_t nodeId);
  // The first row of VjoGameRoomCfg with that gameAtomTypeId, or null.
  const engine::Value* getRoomDataById(std::int64_t atomTypeId);
  std::optional<std::int64_t> getRoomTypeById(std::int64_t atomTypeId);
  // The portal whose children hold the room's game kind (portals tried in
  // table order).
  std::optional<std::int64_t> getGameTypeByRoomId(std::int64_t atomTypeId);
  engine::Value* getPortalDataByAtomId(std::int64_t atomTypeId);
  // The room's own node (ids from 100000 up, in ascending id).
  engine::Value* getRoomPortalDataByAtomId(std::int64_t atomTypeId);

  // ---- Scene tips and room conditions -------------------------------------
  // The scene tip of a CS_M2C_ShowMessage_Nty's fields (m_msgTipId, m_type,
  // m_params): a record of type, m_msgTipId, every parameter and message;
  // nothing for a tip id VjoMsgCfg lacks.
  std::optional<engine::Value> getTipsMessageForShow(const engine::Value& notice);
  // condition1..3 that are not empty, in column order.
  std::vector<RoomCondition> getRoomConditionsByRoomData(const engine::Value& roomRow) const;

  // ---- Game list ----------------------------------------------------------
  // Builds GameList from the zone list; broadcasts MSG_GAMELIST_UPDATE when
  // the set or number of its ids changed. Nothing in the running hall calls
  // it.
  void initGameZoneList(const std::vector<GameZone>& zones);
  const std::vector<engine::Value*>& GameList() const { return gameList_; }
  const std::vector<std::int64_t>& TempGameListId() const { return tempGameListId_; }

 private:
  const Portal* portal(std::int64_t portalId) const;
  enum class Check { Installed, Current };
  bool checkChain(std::int64_t portalId, Check check);
  bool packageOk(const PackageRec& p, Check check);
  void logOnce(const std::string& line);

  AppContext& ctx_;
  std::vector<Portal> portals_;
  std::vector<engine::Value*> gameList_;
  std::vector<std::int64_t> tempGameListId_;
  std::set<std::string> logged_;
};

}  // namespace hall
