/*
 * Produces NV12 samples for one stream. A pacing thread wakes for each frame and, if a request is
 * waiting, allocates a sample, fills it and posts it as an event. RequestSample puts tokens into a
 * fixed ring and Deliver takes them out oldest first, so the client's requests decide how many
 * samples flow. The picture comes from the feed, or from a placeholder when the feed has no fresh
 * frame. stateLock_ serialises starts and stops and is taken before streamLock_, which guards the
 * queue, allocator, ring, thread handle and feed.
 */
#include "Pelmorant.Camera/MediaStream.h"

#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "Pelmorant.Camera/EventProvider.h"
#include "Pelmorant.Camera/Placeholder.h"
#include "Pelmorant.Camera/TraceText.h"
#include "model/core/ArgumentError.h"
#include "model/frames/Nv12.h"
#include "model/frames/Nv12Frame.h"
#include "model/time/Clocks.h"
#include "model/timing/FrameClock.h"
#include "model/timing/FramePacing.h"
#include "platform/com/EventQueue.h"
#include "platform/com/GuidText.h"
#include "platform/com/MediaDescriptors.h"
#include "platform/core/Threads.h"
#include "platform/timing/WaitableTimer.h"

namespace pelmorant {
namespace {

constexpr const char* kMediaStreamTrace = "MediaStream";

// Packs two values into one 64-bit attribute, `high` in the upper half: Pair(30, 1) is 30 * 2^32 +
// 1 = 128849018881. `high` is widened first, because shifting a 32-bit value by 32 is undefined.
constexpr std::uint64_t Pair(std::uint32_t high, std::uint32_t low) { return std::uint64_t{high} << 32 | low; }

ComPtr<IMediaType> Nv12Type() {
  ComPtr<IMediaType> type = CreateMediaType();
  ThrowIfFailed(type->SetGuid(ComIds::kMajorType, ComIds::kMediaTypeVideo), "SetGUID");
  ThrowIfFailed(type->SetGuid(ComIds::kSubtype, ComIds::kVideoFormatNv12), "SetGUID");
  ThrowIfFailed(type->SetUInt64(ComIds::kFrameSize, Pair(kNv12Width, kNv12Height)), "SetUINT64");
  ThrowIfFailed(type->SetUInt32(ComIds::kDefaultStride, kNv12Pitch), "SetUINT32");
  ThrowIfFailed(type->SetUInt32(ComIds::kInterlaceMode, 2), "SetUINT32");
  ThrowIfFailed(type->SetUInt32(ComIds::kAllSamplesIndependent, 1), "SetUINT32");
  ThrowIfFailed(type->SetUInt64(ComIds::kFrameRate, Pair(30, 1)), "SetUINT64");
  // 1920 x 1080 pixels x 12 bits x 30 frames is 746,496,000 bits per second, which fits in 32
  // bits. The numbers are written out, so a change to kNv12Width, kNv12Height or the frame rate
  // above needs one here too.
  ThrowIfFailed(type->SetUInt32(ComIds::kAvgBitrate, 1920u * 1080u * 12u * 30u), "SetUINT32");
  ThrowIfFailed(type->SetUInt64(ComIds::kPixelAspectRatio, Pair(1, 1)), "SetUINT64");
  return type;
}

IMediaSource* RequireSource(IMediaSource* source) {
  // Checked from the initializer list, so a null source throws before the constructor's body
  // creates the queue and descriptor.
  if (!source) throw ArgumentError("Value cannot be null.", "source");
  return source;
}

}  // namespace

MediaStream::MediaStream(IMediaSource* source, std::uint32_t index, std::optional<std::uint32_t> sessionId,
                         std::optional<std::string> name)
    : KsControlRefusals(kMediaStreamTrace), source_(RequireSource(source)), feed_(sessionId, std::move(name)) {
  ThrowIfFailed(Store().SetGuid(ComIds::kStreamCategory, ComIds::kPinNameVideoCapture), "SetGUID");
  ThrowIfFailed(Store().SetUInt32(ComIds::kStreamId, index), "SetUINT32");
  ThrowIfFailed(Store().SetUInt32(ComIds::kFrameServerShared, 1), "SetUINT32");
  ThrowIfFailed(Store().SetUInt32(ComIds::kFrameSourceTypes, 1), "SetUINT32");
  queue_ = CreateEventQueue();
  const ComPtr<IMediaType> type = Nv12Type();
  descriptor_ = CreateStreamDescriptor(index, {type});
  ComPtr<IMediaTypeHandler> handler;
  ThrowIfFailed(descriptor_->GetMediaTypeHandler(handler.Put()), "GetMediaTypeHandler");
  // Gives the descriptor a current type from the outset. MediaSource::Start asks for it with
  // GetCurrentMediaType, so a client that never chooses a type can still start the stream.
  ThrowIfFailed(handler->SetCurrentMediaType(type.Get()), "SetCurrentMediaType");
}

MediaStream::~MediaStream() {
  EventProvider::LogInfo("", "Dispose", kMediaStreamTrace);
  // Comes before the guard because it takes streamLock_ itself. A running pump holds a reference
  // to the stream, so Stop or Shutdown has to end it before the last reference can go.
  StopPumpAndReleaseFeed();
  std::lock_guard guard(streamLock_);
  descriptor_.Reset();
  queue_.Reset();
  allocator_.Reset();
}

// ---- IMediaEventGenerator

HResult MediaStream::GetEvent(std::uint32_t flags, IMediaEvent** event) {
  EventProvider::LogInfo(fmt::format("flags:{}", flags), "GetEvent", kMediaStreamTrace);
  if (!event) return E_POINTER;
  *event = nullptr;
  std::unique_lock guard(streamLock_);
  if (!queue_) {
    EventProvider::LogInfo("MF_E_SHUTDOWN", "GetEvent", kMediaStreamTrace);
    return MF_E_SHUTDOWN;
  }
  const ComPtr<IMediaEventQueue> queue = queue_;
  // A blocking wait must not hold the lock that the posting of the event needs.
  if ((flags & kEventNoWait) == 0) guard.unlock();
  const HResult result = queue->GetEvent(flags, event);
  EventProvider::LogInfo(" => " + HResultText(result), "GetEvent", kMediaStreamTrace);
  return result;
}

HResult MediaStream::BeginGetEvent(IAsyncCallback* callback, IUnknown* state) {
  std::lock_guard guard(streamLock_);
  if (!queue_) {
    EventProvider::LogInfo("MF_E_SHUTDOWN", "BeginGetEvent", kMediaStreamTrace);
    return MF_E_SHUTDOWN;
  }
  return queue_->BeginGetEvent(callback, state);
}

HResult MediaStream::EndGetEvent(IAsyncResult* result, IMediaEvent** event) {
  std::lock_guard guard(streamLock_);
  if (!queue_) {
    if (event) *event = nullptr;
    EventProvider::LogInfo("MF_E_SHUTDOWN", "EndGetEvent", kMediaStreamTrace);
    return MF_E_SHUTDOWN;
  }
  return queue_->EndGetEvent(result, event);
}

HResult MediaStream::QueueEvent(std::uint32_t type, const Guid& extendedType, HResult status,
                                const PropValue& value) {
  EventProvider::LogInfo(fmt::format("type:{} value:{}", type, TraceText::Value(value)), "QueueEvent",
                         kMediaStreamTrace);
  std::lock_guard guard(streamLock_);
  if (!queue_) return MF_E_SHUTDOWN;
  const HResult result = queue_->QueueEventParamVar(type, extendedType, status, value);
  EventProvider::LogInfo(" => " + HResultText(result), "QueueEvent", kMediaStreamTrace);
  return result;
}

// ---- IMediaStream

HResult MediaStream::GetMediaSource(IMediaSource** source) {
  EventProvider::LogInfo("", "GetMediaSource", kMediaStreamTrace);
  if (!source) return E_POINTER;
  source_->AddRef();
  *source = source_;
  EventProvider::LogInfo(" => " + HResultText(S_OK), "GetMediaSource", kMediaStreamTrace);
  return S_OK;
}

HResult MediaStream::GetStreamDescriptor(IStreamDescriptor** descriptor) {
  EventProvider::LogInfo("", "GetStreamDescriptor", kMediaStreamTrace);
  if (!descriptor) return E_POINTER;
  *descriptor = nullptr;
  std::lock_guard guard(streamLock_);
  if (!descriptor_) return MF_E_SHUTDOWN;
  descriptor_.CopyTo(descriptor);
  EventProvider::LogInfo(" => " + HResultText(S_OK), "GetStreamDescriptor", kMediaStreamTrace);
  return S_OK;
}

HResult MediaStream::RequestSample(IUnknown* token) {
  try {
    // Declared ahead of the guard because locals are destroyed in reverse order. Releasing the
    // token may run the client's code, which should not happen under streamLock_.
    ComPtr<IUnknown> dropped;  // released after the lock
    std::lock_guard guard(streamLock_);
    if (!queue_ || !allocator_) return MF_E_SHUTDOWN;
    // Tests for the thread, not for the running state. A paused stream keeps its thread and so
    // accepts requests, which Deliver leaves in the ring until the stream runs again.
    if (!pacer_.IsStarted()) return MF_E_MEDIA_SOURCE_WRONGSTATE;
    // A full ring gives up its oldest request, which then gets no sample, to make room for the new
    // one.
    if (requestCount_ == kMaxRequests) {
      dropped = std::move(requests_[requestHead_]);
      requestHead_ = (requestHead_ + 1) % kMaxRequests;
      --requestCount_;
    }
    // The next free slot follows the newest request and wraps round. With a capacity of 4, head 3
    // and count 2, it is slot (3 + 2) % 4 = 1. A null token still counts as a request.
    requests_[(requestHead_ + requestCount_) % kMaxRequests] = ComPtr<IUnknown>(token);
    ++requestCount_;
    return S_OK;
  } catch (...) {
    EventProvider::LogException(std::current_exception(), "RequestSample", kMediaStreamTrace);
    return E_FAIL;
  }
}

std::string MediaStream::StateName(std::uint32_t state) {
  switch (state) {
    case StreamStopped: return "MF_STREAM_STATE_STOPPED";
    case StreamPaused: return "MF_STREAM_STATE_PAUSED";
    case StreamRunning: return "MF_STREAM_STATE_RUNNING";
    default: return std::to_string(state);
  }
}

// Any state may go to stopped, running may go to paused, and stopped or paused may go to running.
// Asking for the current state succeeds and does nothing; stopped to paused and unknown values are
// refused.
HResult MediaStream::SetStreamState(std::uint32_t state) {
  EventProvider::LogInfo("value:" + StateName(state), "SetStreamState", kMediaStreamTrace);
  try {
    std::lock_guard guard(stateLock_);
    const std::uint32_t now = state_.load();
    if (state == now) return S_OK;
    if (state == StreamStopped) return StopLocked();
    if (state == StreamPaused && now == StreamRunning) {
      state_ = StreamPaused;
      return S_OK;
    }
    if (state == StreamRunning) return StartLocked(nullptr);
    EventProvider::LogInfo("MF_E_INVALID_STATE_TRANSITION", "SetStreamState", kMediaStreamTrace);
    return MF_E_INVALID_STATE_TRANSITION;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    EventProvider::LogException(error, "SetStreamState", kMediaStreamTrace);
    return HResultOf(error);
  }
}

HResult MediaStream::GetStreamState(std::uint32_t* state) {
  if (!state) return E_POINTER;
  *state = state_.load();
  EventProvider::LogInfo("value:" + StateName(*state), "GetStreamState", kMediaStreamTrace);
  return S_OK;
}

// ---- For the media source

HResult MediaStream::Start(IMediaType* type) {
  // Exceptions from StartLocked pass through to the caller; MediaSource::Start turns them into
  // E_FAIL.
  std::lock_guard guard(stateLock_);
  return StartLocked(type);
}

HResult MediaStream::Stop() {
  std::lock_guard guard(stateLock_);
  return StopLocked();
}

HResult MediaStream::SetAllocator(IUnknown* allocator) {
  if (!allocator) {
    EventProvider::LogInfo("E_POINTER", "SetAllocator", kMediaStreamTrace);
    return E_POINTER;
  }
  ComPtr<IVideoSampleAllocator> videoAllocator = ComPtr<IUnknown>(allocator).As<IVideoSampleAllocator>();
  if (!videoAllocator) {
    EventProvider::LogInfo("E_NOINTERFACE", "SetAllocator", kMediaStreamTrace);
    return E_NOINTERFACE;
  }
  std::lock_guard guard(streamLock_);
  std::swap(allocator_, videoAllocator);  // the old one is released after the lock
  return S_OK;
}

HResult MediaStream::Set3DManager(IUnknown* manager) {
  EventProvider::LogInfo("ignored manager:" + TraceText::Pointer(manager), "Set3DManager", kMediaStreamTrace);
  return S_OK;
}

void MediaStream::ShutdownQueue() {
  ComPtr<IMediaEventQueue> queue;
  {
    std::lock_guard guard(streamLock_);
    queue = queue_;
  }
  if (queue) queue->Shutdown();
}

// The caller holds stateLock_. Both pointers are copied under streamLock_ and used after its
// release, so calls into the allocator and the queue do not run under that lock.
HResult MediaStream::StartLocked(IMediaType* type) {
  ComPtr<IVideoSampleAllocator> allocator;
  ComPtr<IMediaEventQueue> queue;
  {
    std::lock_guard guard(streamLock_);
    if (!queue_ || !allocator_) {
      EventProvider::LogInfo("MF_E_SHUTDOWN", "StartLocked", kMediaStreamTrace);
      return MF_E_SHUTDOWN;
    }
    allocator = allocator_;
    queue = queue_;
  }
  ComPtr<IMediaType> chosen(type);
  // A passed type wins. Without one, a start from stopped reuses the last type, while a resume
  // from paused leaves `chosen` null, so the allocator is not initialised again.
  if (!chosen && state_ == StreamStopped) chosen = currentType_;
  if (chosen) {
    currentType_ = chosen;
    ThrowIfFailed(allocator->InitializeSampleAllocator(kSampleCount, chosen.Get()), "InitializeSampleAllocator");
    Guid subtype;
    ThrowIfFailed(chosen->GetGuid(ComIds::kSubtype, &subtype), "GetGUID");
    EventProvider::LogInfo("Format: " + GuidName(subtype), "StartLocked", kMediaStreamTrace);
  }
  Placeholder::For(FrameReadStatus::NoBuffer);  // drawn before the pacing thread needs them
  // Queued before state_ becomes running. Deliver sends nothing in any other state, so
  // MEStreamStarted comes ahead of the first sample.
  ThrowIfFailed(queue->QueueEventParamVar(MEStreamStarted, kNoGuid, S_OK, {}), "QueueEventParamVar");
  state_ = StreamRunning;
  {
    std::lock_guard guard(streamLock_);
    StartPacingThread();
  }
  EventProvider::LogInfo("Started", "StartLocked", kMediaStreamTrace);
  return S_OK;
}

HResult MediaStream::StopLocked() {
  ComPtr<IVideoSampleAllocator> allocator;
  ComPtr<IMediaEventQueue> queue;
  {
    std::lock_guard guard(streamLock_);
    if (!queue_ || !allocator_) {
      EventProvider::LogInfo("MF_E_SHUTDOWN", "StopLocked", kMediaStreamTrace);
      return MF_E_SHUTDOWN;
    }
    allocator = allocator_;
    queue = queue_;
  }
  // The pump is stopped before the allocator is uninitialised, or Deliver could still ask it for a
  // sample. streamLock_ must be free here, since the pump may need it to finish.
  StopPumpAndReleaseFeed();
  allocator->UninitializeSampleAllocator();
  ThrowIfFailed(queue->QueueEventParamVar(MEStreamStopped, kNoGuid, S_OK, {}), "QueueEventParamVar");
  state_ = StreamStopped;
  return S_OK;
}

// ---- The pacing thread

void MediaStream::StartPacingThread() {
  // Runs under streamLock_, held by StartLocked. On a resume from paused the earlier thread is
  // still there and is kept.
  if (pacer_.IsStarted()) return;
  // The thread holds the stream, so a thread that outlives a stop never touches freed memory.
  pacer_ = BoundedThread("Pelmorant frame pacing", ThreadPriority::AboveNormal,
                         [self = ComPtr<MediaStream>(this)](std::stop_token stop) { self->Pump(stop); });
}

bool MediaStream::StopPacingThread() {
  BoundedThread pacer;
  std::array<ComPtr<IUnknown>, kMaxRequests> dropped;  // released after the lock
  {
    std::lock_guard guard(streamLock_);
    // The handle is moved out so that the wait below runs without streamLock_. The pump may be
    // blocked on that lock in Deliver, and holding it would keep the thread from ending.
    pacer = std::move(pacer_);
    for (std::size_t i = 0; i < requestCount_; ++i) {
      dropped[i] = std::move(requests_[(requestHead_ + i) % kMaxRequests]);
    }
    requestHead_ = requestCount_ = 0;
  }
  return pacer.StopAndWait();
}

void MediaStream::StopPumpAndReleaseFeed() {
  // A thread that has not ended may still be reading the feed, so the mapping is kept rather than
  // removed under it.
  if (!StopPacingThread()) {
    EventProvider::LogError("Pacing thread did not stop; keeping the Output Feed mapping", "StopPumpAndReleaseFeed",
                            kMediaStreamTrace);
    return;
  }
  std::lock_guard guard(streamLock_);
  feed_.Dispose();
}

void MediaStream::Pump(const std::stop_token& stop) {
  try {
    WaitableTimer timer;
    FrameClock clock(MonotonicTicks(), kFramePeriod);
    const auto wait = [&timer](std::int64_t ticks) { timer.Wait(ticks); };
    // An empty result ends the loop and with it the pump. The inner try lets the pump outlive a
    // failed frame; the outer one catches a failure of the timer or the wait, which does end it.
    while (const auto due = WaitForNextFrame(clock, MonotonicTicks, wait, stop)) {
      try {
        Deliver(*due, stop);
      } catch (...) {
        EventProvider::LogException(std::current_exception(), "Pump", kMediaStreamTrace);
      }
    }
  } catch (...) {
    EventProvider::LogException(std::current_exception(), "Pump", kMediaStreamTrace);
  }
}

void MediaStream::Deliver(std::int64_t time, const std::stop_token& stop) {
  std::lock_guard guard(streamLock_);
  // Checked under the lock because a stop or pause may have come during the wait. With no request
  // waiting, the frame is skipped and no sample is allocated.
  if (stop.stop_requested() || !queue_ || !allocator_ || state_ != StreamRunning || requestCount_ == 0) return;
  ComPtr<ISample> sample;
  // The request leaves the ring only after the sample is filled, so a failed allocation or fill
  // keeps it for the next frame.
  if (Failed(allocator_->AllocateSample(sample.Put()))) return;
  ThrowIfFailed(sample->SetSampleTime(time), "SetSampleTime");
  ThrowIfFailed(sample->SetSampleDuration(kFramePeriod), "SetSampleDuration");
  FillSample(*sample);
  ComPtr<IUnknown>& oldest = requests_[requestHead_];
  // The token goes back on the sample so the client can match it to its request; a null token adds
  // no attribute.
  if (oldest) ThrowIfFailed(sample->SetUnknown(ComIds::kSampleToken, oldest.Get()), "SetUnknown");
  oldest.Reset();
  requestHead_ = (requestHead_ + 1) % kMaxRequests;
  --requestCount_;
  ThrowIfFailed(queue_->QueueEventParamVar(MEMediaSample, kNoGuid, S_OK, ComPtr<IUnknown>(sample.Get())),
                "QueueEventParamVar");
}

void MediaStream::FillSample(ISample& sample) {
  ComPtr<IMediaBuffer> buffer;
  ThrowIfFailed(sample.GetBufferByIndex(0, buffer.Put()), "GetBufferByIndex");
  if (const ComPtr<IBuffer2D> picture = buffer.As<IBuffer2D>()) {
    std::uint8_t* scanline0 = nullptr;
    std::uint8_t* start = nullptr;
    std::int32_t pitch = 0;
    std::uint32_t length = 0;
    ThrowIfFailed(picture->Lock2DSize(&scanline0, &pitch, &start, &length), "Lock2DSize");
    try {
      // The span runs from the first scanline to the end of the buffer: if scanline0 lies 64 bytes
      // into 3,110,400, then 3,110,336 remain. A bottom-up buffer has a negative pitch, which
      // FillFrame rejects.
      FillFrame({scanline0, static_cast<std::size_t>(start + length - scanline0)}, pitch);
    } catch (...) {
      picture->Unlock2D();
      throw;
    }
    picture->Unlock2D();
    std::uint32_t contiguous = 0;
    ThrowIfFailed(picture->GetContiguousLength(&contiguous), "GetContiguousLength");
    ThrowIfFailed(buffer->SetCurrentLength(contiguous), "SetCurrentLength");
    return;
  }
  // A buffer without the 2D interface reports no pitch, so rows are written at kNv12Pitch, the
  // stride announced in Nv12Type.
  std::uint8_t* data = nullptr;
  std::uint32_t maxLength = 0;
  ThrowIfFailed(buffer->Lock(&data, &maxLength, nullptr), "Lock");
  try {
    FillFrame({data, maxLength}, kNv12Pitch);
  } catch (...) {
    buffer->Unlock();
    throw;
  }
  buffer->Unlock();
  ThrowIfFailed(buffer->SetCurrentLength(static_cast<std::uint32_t>(kNv12FrameBytes)), "SetCurrentLength");
}

void MediaStream::FillFrame(std::span<std::uint8_t> destination, int pitch) {
  // The last row needs no padding: 1620 rows of 1920 bytes at pitch 2048 take 2048 * 1619 + 1920 =
  // 3,317,632 bytes. The pitch is tested first, so a negative one never reaches the cast to
  // size_t.
  if (pitch < kNv12Pitch || destination.size() < std::size_t(pitch) * (kNv12Rows - 1) + kNv12Width) {
    throw std::runtime_error(fmt::format("Unexpected sample buffer: pitch {}, {} bytes", pitch, destination.size()));
  }
  const FrameReadStatus status = feed_.Read(destination, pitch, UtcNowTicks());
  // Any status but Fresh puts a placeholder over whatever the read left in the buffer.
  if (status != FrameReadStatus::Fresh) Nv12::CopyFrame(Placeholder::For(status), destination, pitch);
  // Traces a change of status once instead of repeating it for every frame.
  if (tracedStatus_ != status) {
    tracedStatus_ = status;
    EventProvider::LogInfo(fmt::format("Output Feed: {} open:{} error:{}", FrameReadStatusName(status),
                                       feed_.IsOpen() ? "True" : "False", feed_.LastOpenError().value_or("")),
                           "FillFrame", kMediaStreamTrace);
  }
}

}  // namespace pelmorant
