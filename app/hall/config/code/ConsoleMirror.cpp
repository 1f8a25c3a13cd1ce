/*
 * The sink install() registers captures this, so the destructor removes it; writing_ stops lines
 * the writer prints from coming back in.
 */
#include "app/hall/config/code/ConsoleMirror.h"

#include "engine/base/Log.h"

namespace hall {

ConsoleMirror::~ConsoleMirror() {
  if (sinkId_) engine::log::removeSink(sinkId_);
}

void ConsoleMirror::install() {
  if (sinkId_) return;
  sinkId_ = engine::log::addSink([this](engine::log::Level, std::string_view line) {
    if (!writer_ || writing_) return;
    writing_ = true;
    // Clears the flag on every way out, even when writeLog() throws; otherwise mirroring would
    // stop for good.
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{writing_};
    writer_->writeLog(line);
  });
}

}  // namespace hall
