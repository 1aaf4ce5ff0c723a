#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "Pelmorant.Camera/KsControlRefusals.h"
#include "Pelmorant.Camera/OutputFeedSource.h"
#include "platform/com/AttributesForwarder.h"
#include "platform/com/ComObject.h"
#include "platform/com/MediaInterfaces.h"
#include "platform/core/Threads.h"

namespace pelmorant {

// The camera's one video stream: NV12 1920x1080 at 30 frames a second. It collects the
// pipeline's sample requests, and its pacing thread "Pelmorant frame pacing" wakes once per
// frame period on the monotonic clock and, while a request waits, fills a sample from the
// allocator with the newest Output Feed frame (or a placeholder) and queues it as
// MEMediaSample. Locks: the state lock orders Start, Stop and SetStreamState and is taken
// before the stream lock, which guards the queue, the requests, the allocator, the pacing
// thread and each whole delivery.
class MediaStream final
    : public KsControlRefusals<AttributesForwarder<ComObject<IMediaStream2, IAttributes, IKsControl>>> {
 public:
  static constexpr std::int64_t kFramePeriod = 333'333;
  static constexpr std::size_t kMaxRequests = 64;
  static constexpr std::uint32_t kSampleCount = 10;

  // `source` owns the stream and outlives it (argument error "source" when null).
  MediaStream(IMediaSource* source, std::uint32_t index, std::optional<std::uint32_t> sessionId,
              std::optional<std::string> name);
  ~MediaStream() override;

  // IMediaEventGenerator
  HResult GetEvent(std::uint32_t flags, IMediaEvent** event) override;
  HResult BeginGetEvent(IAsyncCallback* callback, IUnknown* state) override;
  HResult EndGetEvent(IAsyncResult* result, IMediaEvent** event) override;
  HResult QueueEvent(std::uint32_t type, const Guid& extendedType, HResult status, const PropValue& value) override;

  // IMediaStream, IMediaStream2
  HResult GetMediaSource(IMediaSource** source) override;
  HResult GetStreamDescriptor(IStreamDescriptor** descriptor) override;
  HResult RequestSample(IUnknown* token) override;
  HResult SetStreamState(std::uint32_t state) override;
  HResult GetStreamState(std::uint32_t* state) override;


  // For the media source: start with a type (MF_E_SHUTDOWN without an allocator), stop, take
  // the allocator, ignore a Direct3D manager, and end the pacing and the feed mapping.
  // Failing calls throw.
  HResult Start(IMediaType* type);
  HResult Stop();
  HResult SetAllocator(IUnknown* allocator);
  HResult Set3DManager(IUnknown* manager);
  void StopPumpAndReleaseFeed();
  // Shuts the stream's event queue down (its result is of no interest to the source).
  void ShutdownQueue();
  std::uint32_t State() const { return state_.load(); }

  // Fills one NV12 frame of `pitch` in `destination` with the newest feed frame or the
  // placeholder for the read's status; traces the status when it changed. Throws
  // "Unexpected sample buffer: pitch ..." when the buffer cannot hold a frame at that pitch.
  void FillFrame(std::span<std::uint8_t> destination, int pitch);

  // The state's name in traces.
  static std::string StateName(std::uint32_t state);

 private:
  HResult StartLocked(IMediaType* type);
  HResult StopLocked();
  void StartPacingThread();
  bool StopPacingThread();
  void Pump(const std::stop_token& stop);
  void Deliver(std::int64_t time, const std::stop_token& stop);
  void FillSample(ISample& sample);

  IMediaSource* const source_;
  std::mutex stateLock_;
  std::mutex streamLock_;
  ComPtr<IMediaEventQueue> queue_;
  ComPtr<IStreamDescriptor> descriptor_;
  ComPtr<IVideoSampleAllocator> allocator_;
  ComPtr<IMediaType> currentType_;
  // The waiting requests' tokens (null for a request without one), oldest at requestHead_.
  std::array<ComPtr<IUnknown>, kMaxRequests> requests_;
  std::size_t requestHead_ = 0;
  std::size_t requestCount_ = 0;
  OutputFeedSource feed_;
  BoundedThread pacer_;
  std::atomic<std::uint32_t> state_{StreamStopped};
  std::optional<FrameReadStatus> tracedStatus_;
};

}  // namespace pelmorant
