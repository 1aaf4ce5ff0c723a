#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.Camera/KsControlRefusals.h"
#include "Pelmorant.Camera/MediaStream.h"
#include "platform/com/AttributesForwarder.h"
#include "platform/com/ComObject.h"
#include "platform/com/MediaInterfaces.h"

namespace pelmorant {

// The media source the camera service drives for meeting applications: one live NV12 stream,
// a presentation descriptor over it, two sensor profiles, and the events the service expects
// for start, stop and shutdown. Its source lock serialises the service's calls; it is taken
// before the stream's locks, never after.
class MediaSource final
    : public KsControlRefusals<AttributesForwarder<
          ComObject<IMediaSourceEx, IAttributes, IGetService, ISampleAllocatorControl, IKsControl>>> {
 public:
  // A new source reading the feed named by the identity attributes (either may be absent).
  // Failures are traced under ".ctor" and thrown.
  static ComPtr<MediaSource> Create(std::optional<std::uint32_t> sessionId, std::optional<std::string> name);
  ~MediaSource() override;

  // The source's own attribute store.
  IAttributes& Attributes() { return Store(); }

  // IMediaEventGenerator
  HResult GetEvent(std::uint32_t flags, IMediaEvent** event) override;
  HResult BeginGetEvent(IAsyncCallback* callback, IUnknown* state) override;
  HResult EndGetEvent(IAsyncResult* result, IMediaEvent** event) override;
  HResult QueueEvent(std::uint32_t type, const Guid& extendedType, HResult status, const PropValue& value) override;

  // IMediaSource, IMediaSourceEx
  HResult GetCharacteristics(std::uint32_t* characteristics) override;
  HResult CreatePresentationDescriptor(IPresentationDescriptor** descriptor) override;
  HResult Start(IPresentationDescriptor* descriptor, const Guid* timeFormat, const PropValue* startPosition) override;
  HResult Stop() override;
  HResult Pause() override;
  HResult Shutdown() override;
  HResult GetSourceAttributes(IAttributes** attributes) override;
  HResult GetStreamAttributes(std::uint32_t streamIdentifier, IAttributes** attributes) override;
  HResult SetD3DManager(IUnknown* manager) override;

  // IGetService: no services.
  HResult GetService(const Guid& service, const Guid& iid, void** object) override;

  // ISampleAllocatorControl
  HResult SetDefaultAllocator(std::uint32_t outputStreamId, IUnknown* allocator) override;
  HResult GetAllocatorUsage(std::uint32_t outputStreamId, std::uint32_t* inputStreamId,
                            std::uint32_t* usage) override;


  // The sensor profiles' filters.
  static constexpr const char* kLegacyFilter = "((RES==;FRT<=30,1;SUT==))";
  static constexpr const char* kHighFrameRateFilter = "((RES==;FRT>=60,1;SUT==))";

 private:
  MediaSource();
  void Construct(std::optional<std::uint32_t> sessionId, std::optional<std::string> name);
  // The stream whose descriptor has `identifier`, or null.
  MediaStream* FindStream(std::uint32_t identifier);
  bool IsValidStreamId(std::uint32_t identifier) { return identifier < streams_.size() && FindStream(identifier); }

  std::mutex lock_;
  std::vector<ComPtr<MediaStream>> streams_;
  ComPtr<IPresentationDescriptor> descriptor_;
  ComPtr<IMediaEventQueue> queue_;
};

}  // namespace pelmorant
