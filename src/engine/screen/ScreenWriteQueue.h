#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "model/frames/Nv12Image.h"

namespace pelmorant {

// One unit of work for the writer thread: a video picture written as Count consecutive frames
// of Duration from Time, or one block of sound (interleaved 16-bit stereo at 48 kHz).
struct ScreenWriteEntry {
  // The pooled picture (video); holding it keeps it from being reused.
  std::shared_ptr<const Nv12Image> Texture;
  // The sound (empty for video).
  std::vector<std::int16_t> Pcm;
  std::int64_t Time = 0;
  std::int64_t Duration = 0;
  std::int64_t Count = 1;
  bool FirstIsNew = false;

  bool IsVideo() const { return Texture != nullptr; }
};

// A first-in-first-out queue between the producers (pacing and sound), which never wait, and
// the writer thread, which does.
class ScreenWriteQueue {
 public:
  // Queues the entry unless the queue is completed or already holds maxVideo video (or maxAudio
  // sound) entries.
  bool TryAdd(ScreenWriteEntry&& entry, int maxVideo, int maxAudio);
  // Waits for an entry; false once the queue is completed and empty.
  bool TryTake(ScreenWriteEntry& entry);
  // No entry is accepted from now on; those queued are still taken.
  void Complete();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ScreenWriteEntry> entries_;
  int video_ = 0;
  int audio_ = 0;
  bool completed_ = false;
};

}  // namespace pelmorant
