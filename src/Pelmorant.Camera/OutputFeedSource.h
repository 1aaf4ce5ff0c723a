#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "model/feed/FrameReadStatus.h"
#include "model/feed/MappedOutputFeed.h"

namespace pelmorant {

// The media source's read-only connection to the application's Output Feed: opens the section
// named by the camera's identity attributes only after vetting it, reads frames with the
// sequence protocol and reopens a missing or silent section at most once a second. Every
// failure becomes a read status; the reason of the last failed opening is kept for the trace,
// with the section's path written as "<name>". No lock: one caller at a time.
class OutputFeedSource {
 public:
  // Monotonic ticks (100 ns).
  using Clock = std::function<std::int64_t()>;

  static constexpr std::int64_t kReopenInterval = 10'000'000;

  // The session id and the Output Feed name as the activator read them (each may be absent).
  OutputFeedSource(std::optional<std::uint32_t> sessionId, std::optional<std::string> name, Clock monotonicNow = {});

  // Reads the newest frame into an NV12 destination of `pitch` at the UTC time `now`: Fresh or
  // Stale with the frame copied, NoBuffer without a section, Invalid for a refused section, a
  // foreign header or a frame torn twice. Throws only for a destination too small for a frame.
  FrameReadStatus Read(std::span<std::uint8_t> destination, int pitch, std::int64_t now);

  // Releases the mapping; the next Read opens again at once.
  void Dispose();

  bool IsOpen() const { return mapping_.has_value(); }
  const std::optional<std::string>& LastOpenError() const { return lastOpenError_; }

  // The pause between the reader's two attempts: half a millisecond on a waitable timer.
  static void WaitForWriter();

 private:
  void Reopen();
  // Vets the mapped section again before a read: another process of the user may have shrunk
  // it (a copy from a page past its end would kill this process) or changed its owner or mode.
  // A section that now fails the vetting is released and refused.
  void RefuseIfChanged();
  void Refuse(const std::string& problem);

  std::optional<std::string> path_;
  std::optional<std::string> name_;
  std::uint32_t owner_ = 0;
  Clock now_;
  std::optional<MappedOutputFeed> mapping_;
  bool refused_ = false;
  std::optional<std::string> lastOpenError_;
  std::int64_t nextReopen_ = 0;
  std::int64_t lastFresh_ = 0;
};

}  // namespace pelmorant
