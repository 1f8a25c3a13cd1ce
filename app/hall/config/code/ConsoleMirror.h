#pragma once
// The console mirror: once installed, every console line (the error
// handler's included) still goes to the console and, while a log file
// writer is attached, also becomes one record of it. Installing again adds
// no second mirror, so a line reaches the log at most once however often
// the hall configuration runs. Lines printed before attach() are not
// mirrored.
#include "app/hall/base/log/LogUtil.h"

namespace hall {

class ConsoleMirror {
 public:
  ConsoleMirror() = default;
  ~ConsoleMirror();
  ConsoleMirror(const ConsoleMirror&) = delete;
  ConsoleMirror& operator=(const ConsoleMirror&) = delete;

  void install();
  bool installed() const { return sinkId_ != 0; }
  // The writer must outlive the attachment (detach() or the mirror's end).
  void attach(LogUtil& writer) { writer_ = &writer; }
  void detach() { writer_ = nullptr; }
  bool attached() const { return writer_ != nullptr; }

 private:
  int sinkId_ = 0;
  LogUtil* writer_ = nullptr;
  bool writing_ = false;  // a line the writer itself prints is not mirrored again
};

}  // namespace hall
