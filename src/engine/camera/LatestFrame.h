#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "engine/live/ILiveSource.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// The hand-off of live frames from a Live Source's thread to the engine's tick: three frame
// buffers, so that the source always has a buffer to fill that is neither the newest frame nor
// the one the tick is reading. A frame is copied in, or drawn straight into a buffer lent for it.
// The lock guards only the bookkeeping; frames are copied and drawn outside it. One publishing
// thread and one consuming thread at a time.
class LatestFrame {
 public:
  struct Acquired {
    Nv12View Frame;  // one packed 1920x1080 frame stamped with its arrival, valid until the next TryAcquire
    std::uint64_t Sequence = 0;  // how many frames were published before this one was taken, itself included
  };

  LatestFrame();
  LatestFrame(const LatestFrame&) = delete;
  LatestFrame& operator=(const LatestFrame&) = delete;

  // Copies one frame in and makes it the newest, stamped with `utcTicks`. Throws ArgumentError
  // when the frame is not 1920x1080 or a plane is too small for its stride, before anything changes.
  void Publish(const Nv12View& frame, std::int64_t utcTicks);

  // The buffer the next frame is drawn into, neither the newest frame nor the one held, lent to
  // the publishing thread until Commit makes it the newest, stamped with `utcTicks` (a Commit
  // without a lent buffer does nothing). Kept: the buffer was last written through a Lend.
  LentFrame Lend();
  void Commit(std::int64_t utcTicks);

  // The newest frame since the last Clear, held for the caller until its next call; the same
  // frame again when nothing newer came. None when there is none.
  std::optional<Acquired> TryAcquire();

  // Forgets the newest frame.
  void Clear();

 private:
  std::span<std::uint8_t> Buffer(int index);
  // The buffer to write next; call with the lock held.
  int FreeBuffer() const;

  std::vector<std::uint8_t> buffers_;
  std::mutex lock_;
  int latest_ = -1;
  int held_ = -1;
  int lent_ = -1;
  std::array<bool, 3> writtenThroughLend_{};
  std::int64_t latestUtcTicks_ = 0;
  std::uint64_t sequence_ = 0;
};

}  // namespace pelmorant
