/*
 * Offers a camera to a media client as a source with one stream: it publishes a presentation
 * descriptor, switches the stream to match the client's selection, and reports starts and stops
 * through an event queue. Create makes the object, and Construct then fills in the stream,
 * profiles, descriptor and queue, in that order. A client takes a copy of the descriptor, supplies
 * an allocator through SetDefaultAllocator and passes its selection to Start. Samples do not pass
 * through here; the stream posts them on its own queue from its own thread.
 */
#include "Pelmorant.Camera/MediaSource.h"

#include <exception>

#include <fmt/format.h>

#include "Pelmorant.Camera/EventProvider.h"
#include "Pelmorant.Camera/TraceText.h"
#include "model/time/Clocks.h"
#include "platform/com/EventQueue.h"
#include "platform/com/GuidText.h"
#include "platform/com/MediaDescriptors.h"

namespace pelmorant {
namespace {

constexpr const char* kMediaSourceTrace = "MediaSource";

// Runs `work`; an error is traced at level 1 under `member` and answered with E_FAIL.
template <typename Work>
HResult FailingCallsAsEFail(const char* member, Work&& work) {
  // Exceptions become E_FAIL, but a code that `work` returns, such as E_INVALIDARG for a wrong
  // stream count in Start, passes through unchanged.
  try {
    return work();
  } catch (...) {
    EventProvider::LogException(std::current_exception(), member, kMediaSourceTrace);
    return E_FAIL;
  }
}

HResult Traced(HResult result, const char* member) {
  EventProvider::LogInfo(" => " + HResultText(result), member, kMediaSourceTrace);
  return result;
}

}  // namespace

MediaSource::MediaSource() : KsControlRefusals(kMediaSourceTrace) {}

ComPtr<MediaSource> MediaSource::Create(std::optional<std::uint32_t> sessionId, std::optional<std::string> name) {
  // The ComPtr owns the object before Construct runs. If Construct throws, releasing that pointer
  // runs the destructor, which a throw from the constructor itself would not do.
  auto source = ComPtr<MediaSource>::Attach(new MediaSource());
  try {
    source->Construct(sessionId, std::move(name));
  } catch (...) {
    EventProvider::LogException(std::current_exception(), ".ctor", kMediaSourceTrace);
    throw;
  }
  return source;
}

// A failed step throws and leaves the later members null. The destructor copes with that, because
// Shutdown returns at once while queue_ is null.
void MediaSource::Construct(std::optional<std::uint32_t> sessionId, std::optional<std::string> name) {
  // The index 0 becomes the stream's identifier. Position and identifier must stay equal, because
  // IsValidStreamId compares the identifier with streams_.size() before looking the stream up.
  streams_.push_back(MakeCom<MediaStream>(static_cast<IMediaSource*>(this), 0, sessionId, std::move(name)));

  const ComPtr<ISensorProfileCollection> profiles = CreateSensorProfileCollection();
  const ComPtr<ISensorProfile> legacy = CreateSensorProfile(ComIds::kCameraProfileLegacy, 0);
  // The 0 is the identifier of the stream the filter applies to. The stream offers 30/1 frames per
  // second, which meets FRT<=30,1 here and not the FRT>=60,1 of the other profile.
  ThrowIfFailed(legacy->AddProfileFilter(0, kLegacyFilter), "AddProfileFilter");
  const ComPtr<ISensorProfile> highFrameRate = CreateSensorProfile(ComIds::kCameraProfileHighFrameRate, 0);
  ThrowIfFailed(highFrameRate->AddProfileFilter(0, kHighFrameRateFilter), "AddProfileFilter");
  ThrowIfFailed(profiles->AddProfile(legacy.Get()), "AddProfile");
  ThrowIfFailed(profiles->AddProfile(highFrameRate.Get()), "AddProfile");
  ThrowIfFailed(Store().SetUnknown(ComIds::kSensorProfiles, profiles.Get()), "SetUnknown");

  // Linux processes have no package identity to name.
  EventProvider::LogInfo("Not an AppX: the process has no package identity", ".ctor", kMediaSourceTrace);

  // Descriptors are gathered in the order of streams_, so index i means the same stream in both.
  // Stop relies on this when it pairs streams_[i] with DeselectStream(i).
  std::vector<ComPtr<IStreamDescriptor>> descriptors;
  for (const auto& stream : streams_) {
    ComPtr<IStreamDescriptor> descriptor;
    ThrowIfFailed(stream->GetStreamDescriptor(descriptor.Put()), "GetStreamDescriptor");
    descriptors.push_back(std::move(descriptor));
  }
  // The qualifier is needed: inside the class the plain name finds the member
  // CreatePresentationDescriptor, which hides the free function.
  descriptor_ = pelmorant::CreatePresentationDescriptor(descriptors);
  queue_ = CreateEventQueue();
}

MediaSource::~MediaSource() {
  // Runs while streams_ and queue_ are still in place. The result is ignored: queue_ stays set
  // after an earlier Shutdown by the client, so the steps may run a second time here.
  Shutdown();
  ComPtr<IPresentationDescriptor> descriptor;
  ComPtr<IMediaEventQueue> queue;
  {
    // Just the pointers move under the lock. The objects are released when the locals end, after
    // lock_ is free and the streams are cleared.
    std::lock_guard guard(lock_);
    descriptor = std::move(descriptor_);
    queue = std::move(queue_);
  }
  streams_.clear();
}

// Compares the identifier in the stream's descriptor, not the position in streams_. Callers hold
// lock_, and the returned pointer carries no reference of its own. A stream that cannot give its
// descriptor ends the search with null instead of being passed over.
MediaStream* MediaSource::FindStream(std::uint32_t identifier) {
  for (const auto& stream : streams_) {
    ComPtr<IStreamDescriptor> descriptor;
    std::uint32_t id = 0;
    if (Failed(stream->GetStreamDescriptor(descriptor.Put())) || Failed(descriptor->GetStreamIdentifier(&id))) {
      return nullptr;
    }
    if (id == identifier) return stream.Get();
  }
  return nullptr;
}

// ---- IMediaEventGenerator

HResult MediaSource::GetEvent(std::uint32_t flags, IMediaEvent** event) {
  EventProvider::LogInfo(fmt::format("flags:{}", flags), "GetEvent", kMediaSourceTrace);
  if (!event) return E_POINTER;
  *event = nullptr;
  std::unique_lock guard(lock_);
  if (!queue_) {
    EventProvider::LogInfo("MF_E_SHUTDOWN", "GetEvent", kMediaSourceTrace);
    return MF_E_SHUTDOWN;
  }
  // The copy holds a reference, because a blocking wait goes on after lock_ is released.
  const ComPtr<IMediaEventQueue> queue = queue_;
  // A blocking wait leaves the lock free for the call that posts the event.
  if ((flags & kEventNoWait) == 0) guard.unlock();
  return Traced(queue->GetEvent(flags, event), "GetEvent");
}

HResult MediaSource::BeginGetEvent(IAsyncCallback* callback, IUnknown* state) {
  EventProvider::LogInfo("callback:" + TraceText::Pointer(callback) + " state:" + TraceText::Pointer(state),
                         "BeginGetEvent", kMediaSourceTrace);
  std::lock_guard guard(lock_);
  if (!queue_) {
    EventProvider::LogInfo("MF_E_SHUTDOWN", "BeginGetEvent", kMediaSourceTrace);
    return MF_E_SHUTDOWN;
  }
  return Traced(queue_->BeginGetEvent(callback, state), "BeginGetEvent");
}

HResult MediaSource::EndGetEvent(IAsyncResult* result, IMediaEvent** event) {
  EventProvider::LogInfo("pResult:" + TraceText::Pointer(result), "EndGetEvent", kMediaSourceTrace);
  std::lock_guard guard(lock_);
  if (!queue_) {
    if (event) *event = nullptr;
    EventProvider::LogInfo("MF_E_SHUTDOWN", "EndGetEvent", kMediaSourceTrace);
    return MF_E_SHUTDOWN;
  }
  const HResult code = queue_->EndGetEvent(result, event);
  EventProvider::LogInfo(" evt:" + TraceText::Pointer(event ? *event : nullptr) + " => " + HResultText(code),
                         "EndGetEvent", kMediaSourceTrace);
  return code;
}

HResult MediaSource::QueueEvent(std::uint32_t type, const Guid& extendedType, HResult status,
                                const PropValue& value) {
  EventProvider::LogInfo(fmt::format("type:{} value:{}", type, TraceText::Value(value)), "QueueEvent",
                         kMediaSourceTrace);
  std::lock_guard guard(lock_);
  if (!queue_) {
    EventProvider::LogInfo("MF_E_SHUTDOWN", "QueueEvent", kMediaSourceTrace);
    return MF_E_SHUTDOWN;
  }
  return Traced(queue_->QueueEventParamVar(type, extendedType, status, value), "QueueEvent");
}

// ---- IMediaSource

HResult MediaSource::GetCharacteristics(std::uint32_t* characteristics) {
  EventProvider::LogInfo("", "GetCharacteristics", kMediaSourceTrace);
  if (!characteristics) return E_POINTER;
  *characteristics = kMediaSourceIsLive;
  return S_OK;
}

HResult MediaSource::CreatePresentationDescriptor(IPresentationDescriptor** descriptor) {
  EventProvider::LogInfo("", "CreatePresentationDescriptor", kMediaSourceTrace);
  if (!descriptor) return E_POINTER;
  *descriptor = nullptr;
  std::lock_guard guard(lock_);
  if (!descriptor_) {
    EventProvider::LogInfo("MF_E_SHUTDOWN", "CreatePresentationDescriptor", kMediaSourceTrace);
    return MF_E_SHUTDOWN;
  }
  // The caller gets a clone, so selecting streams on it leaves descriptor_ as it is. Start later
  // reads the choice from the caller's copy and carries it over.
  return Traced(descriptor_->Clone(descriptor), "CreatePresentationDescriptor");
}

// Brings the stream in line with the selection in `descriptor`. A stream already in the wanted
// state is left alone, so a second Start with the same selection just queues another
// MESourceStarted. `startPosition` has no effect beyond the trace.
HResult MediaSource::Start(IPresentationDescriptor* descriptor, const Guid* timeFormat,
                           const PropValue* startPosition) {
  EventProvider::LogInfo(fmt::format("presentationDescriptor:{} guidTimeFormat:{} startPosition:{}",
                                     TraceText::Pointer(descriptor), timeFormat ? GuidName(*timeFormat) : "null",
                                     startPosition ? TraceText::Value(*startPosition) : "null"),
                         "Start", kMediaSourceTrace);
  if (!descriptor) {
    EventProvider::LogError("Value cannot be null. (Parameter 'presentationDescriptor')", "Start", kMediaSourceTrace);
    return E_POINTER;
  }
  if (timeFormat && *timeFormat != kNoGuid) {
    EventProvider::LogInfo("E_INVALIDARG", "Start", kMediaSourceTrace);
    return E_INVALIDARG;
  }
  std::lock_guard guard(lock_);
  if (!queue_ || !descriptor_) {
    EventProvider::LogInfo("MF_E_SHUTDOWN", "Start", kMediaSourceTrace);
    return MF_E_SHUTDOWN;
  }
  return FailingCallsAsEFail("Start", [&]() -> HResult {
    std::uint32_t count = 0;
    ThrowIfFailed(descriptor->GetStreamDescriptorCount(&count), "GetStreamDescriptorCount");
    EventProvider::LogInfo(fmt::format("descriptors count:{}", count), "Start", kMediaSourceTrace);
    // The counts must agree because i, an index into the caller's descriptor, is also used on
    // descriptor_ below.
    if (count != streams_.size()) {
      EventProvider::LogInfo("E_INVALIDARG", "Start", kMediaSourceTrace);
      return E_INVALIDARG;
    }
    const std::int64_t startTime = MonotonicTicks();
    for (std::uint32_t i = 0; i < count; ++i) {
      bool selected = false;
      ComPtr<IStreamDescriptor> streamDescriptor;
      ThrowIfFailed(descriptor->GetStreamDescriptorByIndex(i, &selected, streamDescriptor.Put()),
                    "GetStreamDescriptorByIndex");
      std::uint32_t identifier = 0;
      ThrowIfFailed(streamDescriptor->GetStreamIdentifier(&identifier), "GetStreamIdentifier");
      MediaStream* stream = FindStream(identifier);
      if (!stream) return E_INVALIDARG;
      // A paused stream counts as active: selecting it again does not resume it, and deselecting
      // it stops it.
      const bool counted = stream->State() != StreamStopped;
      if (selected && !counted) {
        ThrowIfFailed(descriptor_->SelectStream(i), "SelectStream");
        // The client is told of the stream before it starts, so MENewStream is queued ahead of the
        // stream's own MEStreamStarted.
        ThrowIfFailed(queue_->QueueEventParamVar(MENewStream, kNoGuid, S_OK,
                                                 ComPtr<IUnknown>(static_cast<IMediaStream*>(stream))),
                      "QueueEventParamVar");
        ComPtr<IMediaTypeHandler> handler;
        ThrowIfFailed(streamDescriptor->GetMediaTypeHandler(handler.Put()), "GetMediaTypeHandler");
        ComPtr<IMediaType> type;
        ThrowIfFailed(handler->GetCurrentMediaType(type.Put()), "GetCurrentMediaType");
        // The stream needs an allocator by now. Without one it returns MF_E_SHUTDOWN,
        // ThrowIfFailed throws, and the caller of Start sees E_FAIL.
        ThrowIfFailed(stream->Start(type.Get()), "MediaStream.Start");
      } else if (!selected && counted) {
        ThrowIfFailed(descriptor_->DeselectStream(i), "DeselectStream");
        ThrowIfFailed(stream->Stop(), "MediaStream.Stop");
      }
    }
    ThrowIfFailed(queue_->QueueEventParamVar(MESourceStarted, kNoGuid, S_OK, static_cast<std::uint64_t>(startTime)),
                  "QueueEventParamVar");
    return S_OK;
  });
}

HResult MediaSource::Stop() {
  EventProvider::LogInfo("", "Stop", kMediaSourceTrace);
  std::lock_guard guard(lock_);
  if (!queue_ || !descriptor_) {
    EventProvider::LogInfo("MF_E_SHUTDOWN", "Stop", kMediaSourceTrace);
    return MF_E_SHUTDOWN;
  }
  return FailingCallsAsEFail("Stop", [&]() -> HResult {
    const std::int64_t stopTime = MonotonicTicks();
    for (std::uint32_t i = 0; i < streams_.size(); ++i) {
      // Called whatever the stream's state, so a stream that is already stopped queues a further
      // MEStreamStopped.
      ThrowIfFailed(streams_[i]->Stop(), "MediaStream.Stop");
      ThrowIfFailed(descriptor_->DeselectStream(i), "DeselectStream");
    }
    ThrowIfFailed(queue_->QueueEventParamVar(MESourceStopped, kNoGuid, S_OK, static_cast<std::uint64_t>(stopTime)),
                  "QueueEventParamVar");
    return S_OK;
  });
}

// Refused whatever the state; the stream itself can still be paused through
// MediaStream::SetStreamState.
HResult MediaSource::Pause() {
  EventProvider::LogInfo("", "Pause", kMediaSourceTrace);
  return MF_E_INVALID_STATE_TRANSITION;
}

HResult MediaSource::Shutdown() {
  EventProvider::LogInfo("", "Shutdown", kMediaSourceTrace);
  std::lock_guard guard(lock_);
  if (!queue_) {
    EventProvider::LogInfo("MF_E_SHUTDOWN", "Shutdown", kMediaSourceTrace);
    return MF_E_SHUTDOWN;
  }
  return FailingCallsAsEFail("Shutdown", [&]() -> HResult {
    // The pump is told to stop before its queue is closed, so that samples end first. The wait
    // happens with lock_ held, which works because the pump takes streamLock_ and not lock_; code
    // that runs on the pump must keep to that.
    for (const auto& stream : streams_) {
      stream->StopPumpAndReleaseFeed();
      stream->ShutdownQueue();
    }
    ThrowIfFailed(queue_->Shutdown(), "Shutdown");
    Store().DeleteAllItems();
    return S_OK;
  });
}

HResult MediaSource::GetSourceAttributes(IAttributes** attributes) {
  EventProvider::LogInfo("", "GetSourceAttributes", kMediaSourceTrace);
  if (!attributes) return E_POINTER;
  // The source is its own attribute object, so the caller receives a counted reference to the
  // source and must release it.
  AddRef();
  *attributes = static_cast<IAttributes*>(this);
  return Traced(S_OK, "GetSourceAttributes");
}

HResult MediaSource::GetStreamAttributes(std::uint32_t streamIdentifier, IAttributes** attributes) {
  EventProvider::LogInfo(fmt::format("streamIdentifier:{}", streamIdentifier), "GetStreamAttributes",
                         kMediaSourceTrace);
  if (!attributes) return E_POINTER;
  *attributes = nullptr;
  std::lock_guard guard(lock_);
  // With one stream, identifier 1 fails the size check (1 < 1 is false) and gives E_FAIL without a
  // search.
  MediaStream* stream = streamIdentifier < streams_.size() ? FindStream(streamIdentifier) : nullptr;
  if (!stream) {
    EventProvider::LogInfo("E_FAIL", "GetStreamAttributes", kMediaSourceTrace);
    return E_FAIL;
  }
  stream->AddRef();
  *attributes = static_cast<IAttributes*>(stream);
  return S_OK;
}

HResult MediaSource::SetD3DManager(IUnknown* manager) {
  EventProvider::LogInfo("manager:" + TraceText::Pointer(manager), "SetD3DManager", kMediaSourceTrace);
  std::lock_guard guard(lock_);
  for (const auto& stream : streams_) {
    // MediaStream ignores the manager and returns S_OK, so setting one does not change how samples
    // are allocated.
    const HResult result = stream->Set3DManager(manager);
    if (Failed(result)) {
      EventProvider::LogInfo("=> " + HResultText(result), "SetD3DManager", kMediaSourceTrace);
      return result;
    }
  }
  return S_OK;
}

// ---- IGetService, ISampleAllocatorControl

HResult MediaSource::GetService(const Guid&, const Guid&, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

HResult MediaSource::SetDefaultAllocator(std::uint32_t outputStreamId, IUnknown* allocator) {
  EventProvider::LogInfo(fmt::format("outputStreamID:{} allocator:{}", outputStreamId, TraceText::Pointer(allocator)),
                         "SetDefaultAllocator", kMediaSourceTrace);
  std::lock_guard guard(lock_);
  if (!IsValidStreamId(outputStreamId)) {
    EventProvider::LogInfo("E_FAIL", "SetDefaultAllocator", kMediaSourceTrace);
    return E_FAIL;
  }
  // FindStream cannot give null here, since IsValidStreamId made the same lookup under the same
  // lock. This call is what lets the stream start: StartLocked refuses while there is no
  // allocator.
  return Traced(FindStream(outputStreamId)->SetAllocator(allocator), "SetDefaultAllocator");
}

HResult MediaSource::GetAllocatorUsage(std::uint32_t outputStreamId, std::uint32_t* inputStreamId,
                                       std::uint32_t* usage) {
  EventProvider::LogInfo(fmt::format("dwOutputStreamID:{}", outputStreamId), "GetAllocatorUsage", kMediaSourceTrace);
  if (!inputStreamId || !usage) return E_POINTER;
  std::lock_guard guard(lock_);
  if (!IsValidStreamId(outputStreamId)) {
    *inputStreamId = *usage = 0;
    EventProvider::LogInfo("E_FAIL", "GetAllocatorUsage", kMediaSourceTrace);
    return E_FAIL;
  }
  *inputStreamId = outputStreamId;
  *usage = kUsesProvidedAllocator;
  return S_OK;
}

}  // namespace pelmorant
