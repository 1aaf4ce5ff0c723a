#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

struct pa_stream;

namespace pelmorant {

class SoundServer;

// One fragment read from a record stream: its bytes (empty for a silent one), its frame count,
// when its first frame was captured (monotonic 100-ns ticks; nothing before the server's timing
// arrived), and whether it is silent or follows a gap.
struct SoundPacket {
  std::span<const std::uint8_t> Bytes;
  std::int64_t Frames = 0;
  std::optional<std::int64_t> Stamp;
  bool Silent = false;
  bool Discontinuity = false;
};

// The sample layout asked of a record stream: the server's format name ("float32le", ...), rate
// and channels.
struct SoundStreamFormat {
  std::string SampleFormat;
  std::uint32_t Rate = 0;
  std::uint32_t Channels = 0;
};

// A record stream of one source, pinned to it (a removed source ends the stream rather than
// moving it), in 10 ms fragments with at most 200 ms held by the server. Read by polling on the
// thread that runs its server's main loop.
class SoundRecordStream {
 public:
  // Opens and waits until the stream runs; throws SoundServerError naming the failed call.
  SoundRecordStream(SoundServer& server, const std::string& source, const SoundStreamFormat& format);
  ~SoundRecordStream();
  SoundRecordStream(const SoundRecordStream&) = delete;
  SoundRecordStream& operator=(const SoundRecordStream&) = delete;

  // Hands every waiting fragment to `handler` (a gap becomes a silent packet marked
  // discontinuous; after an overflow the next packet is marked discontinuous). Returns nothing
  // while the stream runs, else the server's error number for why it ended (PA_ERR_KILLED when its
  // source went away).
  std::optional<int> Drain(const std::function<void(const SoundPacket&)>& handler);

  std::uint32_t FrameBytes() const { return frameBytes_; }

 private:
  // The capture time of the oldest unread frame, when the server's timing is known.
  std::optional<std::int64_t> OldestFrameStamp() const;

  SoundServer& server_;
  pa_stream* stream_ = nullptr;
  std::uint32_t frameBytes_ = 0;
  bool overflowed_ = false;
};

}  // namespace pelmorant
