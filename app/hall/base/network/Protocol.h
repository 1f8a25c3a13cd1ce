#pragma once
// Protocol: the registry of the binary protocol. It holds the descriptor of
// every message and structure by name and the two maps between names and
// ids, all read from the catalogue's data files at start-up, and is
// read-only afterwards. One instance lives in the network core
// (NetworkCore) and is passed to every codec.
//
// Precedence: the descriptor registered first under a name stays; in the
// name maps every later assignment replaces the earlier one.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/hall/base/network/Descriptor.h"
#include "app/hall/base/network/IdTable.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace hall {

class Protocol {
 public:
  // Connection ids.
  static constexpr std::string_view LoginServer = "LOGIN_SERVER";
  static constexpr std::string_view LobbyServer = "LOBBY_SERVER";
  // No socket of its own: scene-relay reply handlers are filed under it.
  static constexpr std::string_view SceneServer = "SCENE_SERVER";
  // Base number of game protocol families.
  static constexpr int GameServer = 3;

  static constexpr std::string_view kDefaultProtocolPath = "app/hall/config/code/";
  static constexpr std::string_view kHallRegister = "app.hall.config.code.hall.Register";
  static constexpr std::string_view kGlobalRegister = "app.hall.config.code.global.Register";

  using DescriptorPtr = std::shared_ptr<const Descriptor>;

  explicit Protocol(const engine::FileUtils& files);
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  // The start-up load: the hall registration, then the shared one. A
  // catalogue that does not load whole (a registration, id table or module
  // there that cannot be read, a refused descriptor, a structure of unknown
  // type) is dropped and the packaged one loaded instead; each fault is
  // logged once. False when even the packaged catalogue is not whole.
  [[nodiscard]] bool loadStartup();

  const Descriptor* getProtocal(std::string_view name) const;
  std::optional<std::uint32_t> getCmdId(std::string_view name) const;
  std::optional<std::string_view> getCmdStr(std::uint32_t id) const;
  // The id-to-name map, kept with the name-to-id map.
  const std::unordered_map<std::uint32_t, std::string>& reverseProtocol() const { return idToName_; }
  // False only for the bookkeeping names a module carries.
  static bool isProtocol(std::string_view name);
  // Whether a catalogue module exists among the application's files.
  bool moduleExists(std::string_view path) const;

  // Registers the descriptors of one module file; false when it cannot be read.
  [[nodiscard]] bool loadProtocolByFilePath(std::string_view path);
  // Registers the descriptors of an already parsed module.
  void loadProtocolModule(const engine::Value& module, std::string_view origin);
  // Loads a registration module: its id table, its module lists, its name
  // maps. With platform false the protocol path is first set to "".
  [[nodiscard]] bool loadProtocolTemp(std::string_view registrationModule, bool platform = false);
  // Registers a game's descriptors as a family of their own; false when the
  // family exists already or the module cannot be read.
  [[nodiscard]] bool loadGameProtocol(std::string_view path, int family);
  const Descriptor* getGameProtocal(int family, std::string_view name) const;
  static int getGameProtocolId(int gameId) { return GameServer * 100 + gameId; }

  // Pairs a name with an id in both maps (a later pair replaces an earlier).
  void setCmdId(std::string_view name, std::uint32_t id);

  // Changes whenever a descriptor or a name pairing is added or dropped, and
  // no two registries ever share one: a lookup cached under it stays true.
  std::uint64_t generation() const { return generation_; }

  const std::string& protocolPath() const { return protocolPath_; }
  void setProtocolPath(std::string path) { protocolPath_ = std::move(path); }
  const IdTable& ids() const { return ids_; }
  IdTable& ids() { return ids_; }

  // A field name that some descriptor marks as a credential.
  bool isSecretField(std::string_view fieldName) const;
  // Catalogue faults: descriptors without an id, rows whose structure type is
  // unknown. One text per fault; empty when the catalogue is whole.
  std::vector<std::string> validate() const;
  std::size_t descriptorCount() const { return descriptors_.size(); }
  // Names of the hall's own descriptors, in the order they were registered.
  const std::vector<std::string>& descriptorNames() const { return registrationOrder_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using DescriptorMap = std::unordered_map<std::string, DescriptorPtr, Hash, std::equal_to<>>;

  // Rows of one module entry, with the hidden row in front of a message's.
  DescriptorPtr buildDescriptor(const std::string& name, const engine::Value& rows, std::string_view origin);
  static bool isDescriptorName(std::string_view name);
  void loadModuleList(const engine::Value& registration, std::string_view key);
  void loadNameMap(const engine::Value& registration, std::string_view key, std::string_view origin);
  // Loads both registrations through files; the count of damage found.
  int loadRegistrations(const engine::FileUtils& files);
  // Forgets everything loaded, for a second start-up load.
  void clear();
  // A fault that makes the catalogue not whole; logged the first time.
  void damaged(const std::string& text);
  void logOnce(engine::log::Level level, const std::string& text);
  void changed();

  const engine::FileUtils& files() const { return reading_ ? *reading_ : files_; }

  const engine::FileUtils& files_;
  const engine::FileUtils* reading_ = nullptr;  // the packaged files, while the start-up falls back
  std::string protocolPath_{kDefaultProtocolPath};
  IdTable ids_;
  std::set<std::string, std::less<>> loadedIdTables_;
  DescriptorMap descriptors_;
  std::vector<std::string> registrationOrder_;
  std::map<int, DescriptorMap> families_;
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> nameToId_;
  std::unordered_map<std::uint32_t, std::string> idToName_;
  std::set<std::string, std::less<>> secretFields_;
  int damage_ = 0;
  std::uint64_t generation_ = 0;
  std::set<std::string, std::less<>> logged_;  // faults logged so far
};

}  // namespace hall
