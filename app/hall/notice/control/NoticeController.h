#pragma once
// BulletinController (module "app.hall.notice.control.NoticeController"),
// the one store GlobalBulletinController: the hall server pushes
// CS_H2C_Bulletin_Nty whenever it wants, and each entry adds, changes or
// deletes a bulletin by its JSON guid in one of three lists:
//   getBulletinList()      the notice board, highest priority first
//   getRollNoticeList()    the marquee's queue, newest first; the scheduler
//                          rotates and consumes it in place
//   getAutoBulletinList()  the pop-ups; each closing dialog takes its own
//                          away and announces the next
// Readers work on the lists themselves. Each list holds at most 1024
// bulletins (the message's own bound); a full list takes no new guid.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/notice/model/Notice.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

class BulletinController {
 public:
  using List = std::vector<std::shared_ptr<Bulletin>>;
  static constexpr std::string_view kNotice = "CS_H2C_Bulletin_Nty";
  static constexpr std::size_t kMaxBulletins = 1024;
  static constexpr std::string_view kNotFound = "查无此件";
  // displayType values.
  static constexpr std::int64_t kRollNotice = 4;
  static constexpr std::int64_t kPopUp = 2;
  // m_type values.
  static constexpr std::int64_t kDelete = 1;

  // Registers the notice's handler on the hall dispatcher (ctx.network
  // must exist).
  explicit BulletinController(AppContext& ctx);
  BulletinController(const BulletinController&) = delete;
  BulletinController& operator=(const BulletinController&) = delete;

  void netMsgHandler(std::string_view name, const engine::Value& msg);

  List& getBulletinList() { return bulletins_; }
  List& getRollNoticeList() { return rollNotices_; }
  List& getAutoBulletinList() { return autoBulletins_; }

  // Each removes the last entry with that guid; none: nothing.
  void removeAutoBulletin(std::string_view guid);
  void removeRollNotice(std::string_view guid);
  // Positions count from 1.
  void deleteBulletin(std::optional<std::size_t> position);
  void deleteBulletinByID(std::string_view guid);
  // Every match, from the highest position down.
  void deleteBulletinByIDs(const std::vector<std::string>& guids);
  // Each position as the list was before the first removal.
  void deleteBulletinByIndexes(std::vector<std::size_t> positions);
  std::shared_ptr<Bulletin> getBulletin(std::size_t position) const;
  std::shared_ptr<Bulletin> getBulletinByID(std::string_view guid) const;
  void sortBulletin();
  // Sorts the pop-ups and announces the first with MSG_SHOW_LOBBY_BULLETIN_DLG.
  void sendAutoBulletin();
  void dumpBulletin() const;
  // Takes back the network handler and the broadcast listener.
  void onDestory();

 private:
  AppContext& ctx_;
  List bulletins_, rollNotices_, autoBulletins_;
  MsgOwner busOwner_;
  NetMsgOwner netOwner_;  // last: its end removes the handler first
};

}  // namespace hall
