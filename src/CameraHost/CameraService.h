#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/com/MediaInterfaces.h"

namespace pelmorant {

// Drives a camera media source the way the platform's camera service does: gives it a sample
// allocator, starts it with its one stream selected, keeps a few sample requests outstanding
// and hands every delivered sample on. Every event it takes is kept, in order, for whoever
// wants to check the conversation; repeats in a row are counted rather than stored, so a long
// run keeps no more than its changes of event.
class CameraService {
 public:
  using SampleSink = std::function<void(ISample& sample)>;

  // `outstanding` requests are kept waiting on the stream (none: the caller makes its own).
  explicit CameraService(ComPtr<IMediaSourceEx> source, std::uint32_t outstanding = 3);

  // Sets the allocator, starts the source with a copy of its descriptor that selects stream 0
  // and takes the events up to the stream's start; then puts the first requests. Throws
  // ComError when a call fails or an event other than the expected one arrives.
  void Start();

  // Takes the stream's events until it stops or its queue shuts down: each sample goes to
  // `sink` and is followed by a new request. Returns the number of samples handed on.
  std::uint64_t Run(const SampleSink& sink);

  // Stops the source: Run sees the stream's stop and returns. May be called from any thread.
  void Stop();

  // Takes the source's stop event (after Run returned) and shuts the source down.
  void Shutdown();

  IMediaStream2& Stream() const { return *stream_; }
  IVideoSampleAllocator& Allocator() const { return *allocator_; }

  // The events taken so far: (who, type), who 0 for the source and 1 for the stream.
  std::vector<std::pair<int, std::uint32_t>> Events() const;

 private:
  // Consecutive events of one kind from one side.
  struct EventRun {
    std::pair<int, std::uint32_t> Event;
    std::size_t Count;
  };

  ComPtr<IMediaEvent> NextSourceEvent(std::uint32_t expected);
  void Record(int who, std::uint32_t type);

  ComPtr<IMediaSourceEx> source_;
  std::uint32_t outstanding_;
  ComPtr<IVideoSampleAllocator> allocator_;
  ComPtr<IMediaStream2> stream_;
  mutable std::mutex lock_;
  std::vector<EventRun> events_;
};

}  // namespace pelmorant
