#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "engine/clips/ClipRecorder.h"
#include "model/core/Result.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// The Clip recording the tick feeds: the running recorder, the text of a recording the tick
// discarded (kept until the next start or stop), and the clean-up of discarded recordings, one
// after the other on the thread pool. No lock of its own: its owner calls it under the tick lock.
class ClipRecording {
 public:
  using Log = std::function<void(const std::string&)>;

  static constexpr const char* kDiscarded =
      "Recording stopped and discarded: the Live Source became unavailable, and a Clip with a gap cannot be used as "
      "a Stand-In.";

  bool Running() const { return recorder_ != nullptr; }

  // Makes `recorder` the running recording.
  void Begin(std::shared_ptr<ClipRecorder> recorder);

  // The tick's live frame: handed to the recorder without waiting when fresh; otherwise the
  // recording is discarded and cleaned up in the background, and true says so.
  bool Offer(const std::optional<Nv12View>& live, bool liveFresh, const Log& log);

  // Takes the running recorder; without one, the discard text (once) or "Not recording.".
  Result<std::shared_ptr<ClipRecorder>> Take();

  // The clean-up of the recordings discarded so far.
  std::shared_future<void> Cleanup() const { return cleanup_; }

 private:
  std::shared_ptr<ClipRecorder> recorder_;
  std::optional<std::string> discardText_;
  std::shared_future<void> cleanup_;
};

}  // namespace pelmorant
