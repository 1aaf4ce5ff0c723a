#pragma once

#include <cstdint>

#include "platform/com/Attributes.h"

// The media plumbing of the object model, as narrow as the camera media source and its host
// use it: events and their queues, asynchronous callbacks, sources and streams with their
// descriptors and media types, samples with their buffers, the sample allocator, sensor
// profiles and the kernel-streaming control.
namespace pelmorant {

// Media event types.
enum MediaEventType : std::uint32_t {
  MESourceStarted = 201,
  MEStreamStarted = 202,
  MENewStream = 205,
  MESourceStopped = 207,
  MEStreamStopped = 208,
  MEMediaSample = 213,
};

// The states of a stream.
enum StreamState : std::uint32_t { StreamStopped = 0, StreamPaused = 1, StreamRunning = 2 };

inline constexpr std::uint32_t kMediaSourceIsLive = 1;
// GetEvent's flag for a call that returns at once when no event waits.
inline constexpr std::uint32_t kEventNoWait = 1;
// GetAllocatorUsage's answer: the stream fills samples from the allocator it was given.
inline constexpr std::uint32_t kUsesProvidedAllocator = 0;

struct IMediaEvent : IUnknown {
  static constexpr Guid kIid = ComIds::kMediaEvent;
  using Parent = IUnknown;
  virtual HResult GetType(std::uint32_t* type) = 0;
  virtual HResult GetExtendedType(Guid* type) = 0;
  virtual HResult GetStatus(HResult* status) = 0;
  virtual HResult GetValue(PropValue* value) = 0;
};

// The state of one asynchronous call, handed to its callback.
struct IAsyncResult : IUnknown {
  static constexpr Guid kIid = ComIds::kAsyncResult;
  using Parent = IUnknown;
  virtual HResult GetState(IUnknown** state) = 0;
  virtual HResult GetStatus() = 0;
};

struct IAsyncCallback : IUnknown {
  static constexpr Guid kIid = ComIds::kAsyncCallback;
  using Parent = IUnknown;
  virtual HResult Invoke(IAsyncResult* result) = 0;
};

struct IMediaEventGenerator : IUnknown {
  static constexpr Guid kIid = ComIds::kMediaEventGenerator;
  using Parent = IUnknown;
  // The next event; with flags 0 waits for one, with kEventNoWait returns
  // MF_E_NO_EVENTS_AVAILABLE when none waits.
  virtual HResult GetEvent(std::uint32_t flags, IMediaEvent** event) = 0;
  // Calls back `callback` (on another thread) once an event waits; EndGetEvent then takes it.
  virtual HResult BeginGetEvent(IAsyncCallback* callback, IUnknown* state) = 0;
  virtual HResult EndGetEvent(IAsyncResult* result, IMediaEvent** event) = 0;
  virtual HResult QueueEvent(std::uint32_t type, const Guid& extendedType, HResult status, const PropValue& value) = 0;
};

struct IMediaEventQueue : IUnknown {
  static constexpr Guid kIid = ComIds::kMediaEventQueue;
  using Parent = IUnknown;
  virtual HResult GetEvent(std::uint32_t flags, IMediaEvent** event) = 0;
  virtual HResult BeginGetEvent(IAsyncCallback* callback, IUnknown* state) = 0;
  virtual HResult EndGetEvent(IAsyncResult* result, IMediaEvent** event) = 0;
  virtual HResult QueueEventParamVar(std::uint32_t type, const Guid& extendedType, HResult status,
                                     const PropValue& value) = 0;
  // Refuses every later event call with MF_E_SHUTDOWN and wakes waiting callers; a second
  // Shutdown succeeds and changes nothing.
  virtual HResult Shutdown() = 0;
};

// A media type: its attributes say everything (major type, subtype, frame size, ...).
struct IMediaType : IAttributes {
  static constexpr Guid kIid = ComIds::kMediaType;
  using Parent = IAttributes;
};

struct IMediaTypeHandler : IUnknown {
  static constexpr Guid kIid = ComIds::kMediaTypeHandler;
  using Parent = IUnknown;
  virtual HResult GetMediaTypeCount(std::uint32_t* count) = 0;
  virtual HResult GetMediaTypeByIndex(std::uint32_t index, IMediaType** type) = 0;
  virtual HResult SetCurrentMediaType(IMediaType* type) = 0;
  virtual HResult GetCurrentMediaType(IMediaType** type) = 0;
};

struct IStreamDescriptor : IAttributes {
  static constexpr Guid kIid = ComIds::kStreamDescriptor;
  using Parent = IAttributes;
  virtual HResult GetStreamIdentifier(std::uint32_t* identifier) = 0;
  virtual HResult GetMediaTypeHandler(IMediaTypeHandler** handler) = 0;
};

struct IPresentationDescriptor : IAttributes {
  static constexpr Guid kIid = ComIds::kPresentationDescriptor;
  using Parent = IAttributes;
  virtual HResult GetStreamDescriptorCount(std::uint32_t* count) = 0;
  virtual HResult GetStreamDescriptorByIndex(std::uint32_t index, bool* selected, IStreamDescriptor** descriptor) = 0;
  virtual HResult SelectStream(std::uint32_t index) = 0;
  virtual HResult DeselectStream(std::uint32_t index) = 0;
  // A copy with its own selection, sharing the stream descriptors.
  virtual HResult Clone(IPresentationDescriptor** copy) = 0;
};

// A block of memory holding media data.
struct IMediaBuffer : IUnknown {
  static constexpr Guid kIid = ComIds::kMediaBuffer;
  using Parent = IUnknown;
  virtual HResult Lock(std::uint8_t** data, std::uint32_t* maxLength, std::uint32_t* currentLength) = 0;
  virtual HResult Unlock() = 0;
  virtual HResult GetCurrentLength(std::uint32_t* length) = 0;
  virtual HResult SetCurrentLength(std::uint32_t length) = 0;
  virtual HResult GetMaxLength(std::uint32_t* length) = 0;
};

// A buffer holding a picture in rows.
struct IBuffer2D : IUnknown {
  static constexpr Guid kIid = ComIds::kBuffer2D;
  using Parent = IUnknown;
  // The first row, the pitch, the buffer's start and the bytes from the first row on.
  virtual HResult Lock2DSize(std::uint8_t** scanline0, std::int32_t* pitch, std::uint8_t** bufferStart,
                             std::uint32_t* bufferLength) = 0;
  virtual HResult Unlock2D() = 0;
  // The bytes of the picture when its rows are packed without gaps.
  virtual HResult GetContiguousLength(std::uint32_t* length) = 0;
};

// Media data with its time: buffers and attributes.
struct ISample : IAttributes {
  static constexpr Guid kIid = ComIds::kSample;
  using Parent = IAttributes;
  virtual HResult GetSampleTime(std::int64_t* time) = 0;
  virtual HResult SetSampleTime(std::int64_t time) = 0;
  virtual HResult GetSampleDuration(std::int64_t* duration) = 0;
  virtual HResult SetSampleDuration(std::int64_t duration) = 0;
  virtual HResult GetBufferCount(std::uint32_t* count) = 0;
  virtual HResult GetBufferByIndex(std::uint32_t index, IMediaBuffer** buffer) = 0;
};

// A pool of samples of one video type that are handed out again once released.
struct IVideoSampleAllocator : IUnknown {
  static constexpr Guid kIid = ComIds::kVideoSampleAllocator;
  using Parent = IUnknown;
  virtual HResult InitializeSampleAllocator(std::uint32_t sampleCount, IMediaType* type) = 0;
  virtual HResult UninitializeSampleAllocator() = 0;
  // A free sample, or MF_E_SAMPLEALLOCATOR_EMPTY when every one is in use.
  virtual HResult AllocateSample(ISample** sample) = 0;
};

struct IMediaSource : IMediaEventGenerator {
  static constexpr Guid kIid = ComIds::kMediaSource;
  using Parent = IMediaEventGenerator;
  virtual HResult GetCharacteristics(std::uint32_t* characteristics) = 0;
  virtual HResult CreatePresentationDescriptor(IPresentationDescriptor** descriptor) = 0;
  // `timeFormat` and `startPosition` may be null.
  virtual HResult Start(IPresentationDescriptor* descriptor, const Guid* timeFormat,
                        const PropValue* startPosition) = 0;
  virtual HResult Stop() = 0;
  virtual HResult Pause() = 0;
  virtual HResult Shutdown() = 0;
};

struct IMediaSourceEx : IMediaSource {
  static constexpr Guid kIid = ComIds::kMediaSourceEx;
  using Parent = IMediaSource;
  virtual HResult GetSourceAttributes(IAttributes** attributes) = 0;
  virtual HResult GetStreamAttributes(std::uint32_t streamIdentifier, IAttributes** attributes) = 0;
  virtual HResult SetD3DManager(IUnknown* manager) = 0;
};

struct IMediaStream : IMediaEventGenerator {
  static constexpr Guid kIid = ComIds::kMediaStream;
  using Parent = IMediaEventGenerator;
  virtual HResult GetMediaSource(IMediaSource** source) = 0;
  virtual HResult GetStreamDescriptor(IStreamDescriptor** descriptor) = 0;
  // Asks for one sample; `token` (may be null) comes back on it.
  virtual HResult RequestSample(IUnknown* token) = 0;
};

struct IMediaStream2 : IMediaStream {
  static constexpr Guid kIid = ComIds::kMediaStream2;
  using Parent = IMediaStream;
  virtual HResult SetStreamState(std::uint32_t state) = 0;
  virtual HResult GetStreamState(std::uint32_t* state) = 0;
};

struct IGetService : IUnknown {
  static constexpr Guid kIid = ComIds::kGetService;
  using Parent = IUnknown;
  virtual HResult GetService(const Guid& service, const Guid& iid, void** object) = 0;
};

struct ISampleAllocatorControl : IUnknown {
  static constexpr Guid kIid = ComIds::kSampleAllocatorControl;
  using Parent = IUnknown;
  virtual HResult SetDefaultAllocator(std::uint32_t outputStreamId, IUnknown* allocator) = 0;
  virtual HResult GetAllocatorUsage(std::uint32_t outputStreamId, std::uint32_t* inputStreamId,
                                    std::uint32_t* usage) = 0;
};

// A kernel-streaming property, method or event: its set and its id within the set.
struct KsIdentifier {
  Guid Set;
  std::uint32_t Id = 0;
  std::uint32_t Flags = 0;
};

struct IKsControl : IUnknown {
  static constexpr Guid kIid = ComIds::kKsControl;
  using Parent = IUnknown;
  virtual HResult KsProperty(const KsIdentifier* property, std::uint32_t propertyLength, void* data,
                             std::uint32_t dataLength, std::uint32_t* bytesReturned) = 0;
  virtual HResult KsMethod(const KsIdentifier* method, std::uint32_t methodLength, void* data,
                           std::uint32_t dataLength, std::uint32_t* bytesReturned) = 0;
  virtual HResult KsEvent(const KsIdentifier* event, std::uint32_t eventLength, void* data, std::uint32_t dataLength,
                          std::uint32_t* bytesReturned) = 0;
};

// One camera profile: which stream formats it allows, as filter texts per stream.
struct ISensorProfile : IUnknown {
  static constexpr Guid kIid = ComIds::kSensorProfile;
  using Parent = IUnknown;
  virtual HResult GetProfileId(Guid* type, std::uint32_t* index) = 0;
  virtual HResult AddProfileFilter(std::uint32_t streamId, const std::string& filter) = 0;
  virtual HResult GetProfileFilter(std::uint32_t streamId, std::string* filter) = 0;
};

struct ISensorProfileCollection : IUnknown {
  static constexpr Guid kIid = ComIds::kSensorProfileCollection;
  using Parent = IUnknown;
  virtual HResult GetProfileCount(std::uint32_t* count) = 0;
  virtual HResult GetProfile(std::uint32_t index, ISensorProfile** profile) = 0;
  virtual HResult AddProfile(ISensorProfile* profile) = 0;
};

}  // namespace pelmorant
