#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "model/core/AutoResetEvent.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// The tick's frames for the face sensor: one buffer made once, a busy mark in place of a lock,
// and a wake event. The tick offers at most every 100 ms and only while the sensor is idle; an
// offer that finds the sensor busy is dropped and counted, never queued, and the tick never
// waits. The sensor reads the buffer while the mark is set and clears it after its pass.
class FaceFrameHandoff {
 public:
  static constexpr std::int64_t kOfferInterval = 1'000'000;

  struct Counts {
    // Frames copied for the sensor.
    std::int64_t Offered = 0;
    // Offers that found the sensor busy.
    std::int64_t Dropped = 0;
  };

  // A frame for the sensor: valid until Done.
  struct Frame {
    Nv12View Picture;
    // The engine time of the offer.
    std::int64_t CapturedTicks = 0;
    bool Live = false;
  };

  // Makes the buffer, once; offers do nothing before.
  void Open();
  // Offers do nothing while face sensing is not wanted.
  void SetWanted(bool wanted) { wanted_.store(wanted, std::memory_order_relaxed); }

  // From the tick alone: copies `frame` (a packed 1920x1080 frame) when wanted and open, at least
  // 100 ms after the last copy (`now`, engine time) and while the sensor is idle. True when copied.
  bool Offer(std::span<const std::uint8_t> frame, bool live, std::int64_t now);

  // From the sensor's thread: waits until a frame is offered or Wake is called; the offered frame,
  // or none when woken without one.
  std::optional<Frame> Wait();
  // From the sensor's thread after its pass: the tick may offer again.
  void Done() { busy_.store(false, std::memory_order_release); }
  // Wakes the sensor's thread without a frame, so that it sees a stop.
  void Wake() { wake_.Set(); }

  Counts Count() const { return Counts{offered_.load(), dropped_.load()}; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::atomic<bool> open_{false};
  std::atomic<bool> wanted_{false};
  std::atomic<bool> busy_{false};
  AutoResetEvent wake_;
  // The tick's alone.
  std::int64_t lastOffer_ = std::numeric_limits<std::int64_t>::min() / 2;
  // Written by the tick before it sets the busy mark, read by the sensor while it is set.
  std::int64_t captured_ = 0;
  bool live_ = false;
  std::atomic<std::int64_t> offered_{0};
  std::atomic<std::int64_t> dropped_{0};
};

}  // namespace pelmorant
