#pragma once
// What a start-up update run shows: an alert with one or two buttons, the
// progress bar with its tip, the full bar of the commit, and the detail of
// the downloads. A run without a screen (in-app) shows nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/assetmgr/UpdateInfo.h"

namespace hall {

struct UpdateAlert {
  std::optional<std::string> title;  // "提示" when absent
  std::string content;
  std::optional<std::string> btnText1, btnText2;  // "确定", "取消" when absent
  std::function<void()> callback1;
  // Its presence alone makes the second button.
  std::function<void()> callback2;
};

// One item of the download queue: a manifest row, or a package id (its zip).
using UpdateQueueItem = std::variant<ManifestRow, int>;

struct UpdateLoading {
  std::string content;
  std::optional<std::vector<UpdateQueueItem>> files;
};

// Files done of all, and bytes: of the finished items plus the one under way.
struct UpdateDetail {
  std::size_t filesDone = 0, filesTotal = 0;
  std::int64_t bytesDone = 0, bytesTotal = 0;
};

class UpdateScreen {
 public:
  virtual ~UpdateScreen() = default;
  virtual void showAlertDlg(const UpdateAlert& params) = 0;
  virtual void showLoadingBar(const UpdateLoading& params) = 0;
  // percent: 0 to 100; no content empties the tip.
  virtual void updateLoadingBar(double percent, const std::optional<std::string>& content) = 0;
  // The full bar with a text (the update layer's, reached by the run at its commit).
  virtual void showZipContent(const std::string& content) = 0;
  virtual void showDetail(const UpdateDetail& detail) = 0;
};

}  // namespace hall
