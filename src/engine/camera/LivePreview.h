#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "model/core/Mutex.h"
#include "model/frames/Nv12Image.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// The live picture kept for the main window while a Stand-In is on screen. The tick offers
// frames without ever waiting (a frame is skipped while the window copies); the window reads
// under the preview lock, held only for a copy.
class LivePreview {
 public:
  // Tick thread: copies the frame unless the window holds the lock right now.
  void Offer(const Nv12View& frame) EXCLUDES(lock_);
  // Tick thread: forgets the kept picture, without waiting; the image stays for the next Stand-In.
  void Forget() { kept_.store(false, std::memory_order_release); }
  // Copies the kept picture into `destination` (3,110,400 bytes) when one at most `maxAge`
  // ticks older than `utcNow` is kept.
  bool Read(std::span<std::uint8_t> destination, std::int64_t utcNow, std::int64_t maxAge) EXCLUDES(lock_);

 private:
  void Keep(const Nv12View& frame) REQUIRES(lock_);

  Mutex lock_;  // the preview lock
  std::optional<Nv12Image> image_ GUARDED_BY(lock_);  // made on first use
  std::int64_t utcTicks_ GUARDED_BY(lock_) = 0;
  std::atomic<bool> kept_{false};
};

}  // namespace pelmorant
