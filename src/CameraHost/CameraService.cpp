#include "CameraHost/CameraService.h"

#include <algorithm>
#include <string>

#include "platform/com/MediaSamples.h"

namespace pelmorant {
namespace {

constexpr int kFromSource = 0;
constexpr int kFromStream = 1;

std::uint32_t TypeOf(IMediaEvent& event) {
  std::uint32_t type = 0;
  ThrowIfFailed(event.GetType(&type), "GetType");
  return type;
}

}  // namespace

CameraService::CameraService(ComPtr<IMediaSourceEx> source, std::uint32_t outstanding)
    : source_(std::move(source)), outstanding_(outstanding) {}

ComPtr<IMediaEvent> CameraService::NextSourceEvent(std::uint32_t expected) {
  ComPtr<IMediaEvent> event;
  ThrowIfFailed(source_->GetEvent(0, event.Put()), "IMediaSource.GetEvent");
  const std::uint32_t type = TypeOf(*event);
  Record(kFromSource, type);
  if (type != expected) {
    throw ComError(MF_E_INVALIDREQUEST, "expecting source event " + std::to_string(expected) + ", got " +
                                            std::to_string(type) + ": IMediaSource.GetEvent");
  }
  return event;
}

void CameraService::Start() {
  allocator_ = CreateVideoSampleAllocator();
  const auto control = source_.As<ISampleAllocatorControl>();
  if (!control) throw ComError(E_NOINTERFACE, "ISampleAllocatorControl");
  ThrowIfFailed(control->SetDefaultAllocator(0, allocator_.Get()), "SetDefaultAllocator");
  ComPtr<IPresentationDescriptor> descriptor;
  ThrowIfFailed(source_->CreatePresentationDescriptor(descriptor.Put()), "CreatePresentationDescriptor");
  ThrowIfFailed(descriptor->SelectStream(0), "SelectStream");
  ThrowIfFailed(source_->Start(descriptor.Get(), nullptr, nullptr), "IMediaSource.Start");

  const ComPtr<IMediaEvent> newStream = NextSourceEvent(MENewStream);
  PropValue value;
  ThrowIfFailed(newStream->GetValue(&value), "GetValue");
  const auto* object = std::get_if<ComPtr<IUnknown>>(&value);
  stream_ = object ? object->As<IMediaStream2>() : nullptr;
  if (!stream_) throw ComError(E_NOINTERFACE, "MENewStream without a stream");
  NextSourceEvent(MESourceStarted);

  ComPtr<IMediaEvent> started;
  ThrowIfFailed(stream_->GetEvent(0, started.Put()), "IMediaStream.GetEvent");
  Record(kFromStream, TypeOf(*started));
  if (TypeOf(*started) != MEStreamStarted) throw ComError(MF_E_INVALIDREQUEST, "expecting MEStreamStarted");
  for (std::uint32_t i = 0; i < outstanding_; ++i) ThrowIfFailed(stream_->RequestSample(nullptr), "RequestSample");
}

std::uint64_t CameraService::Run(const SampleSink& sink) {
  std::uint64_t samples = 0;
  for (;;) {
    ComPtr<IMediaEvent> event;
    const HResult result = stream_->GetEvent(0, event.Put());
    if (result == MF_E_SHUTDOWN) return samples;
    ThrowIfFailed(result, "IMediaStream.GetEvent");
    const std::uint32_t type = TypeOf(*event);
    Record(kFromStream, type);
    if (type == MEStreamStopped) return samples;
    if (type != MEMediaSample) continue;
    PropValue value;
    ThrowIfFailed(event->GetValue(&value), "GetValue");
    const auto* object = std::get_if<ComPtr<IUnknown>>(&value);
    const ComPtr<ISample> sample = object ? object->As<ISample>() : nullptr;
    if (!sample) throw ComError(E_NOINTERFACE, "MEMediaSample without a sample");
    sink(*sample);
    ++samples;
    const HResult requested = stream_->RequestSample(nullptr);
    // A stop between the sample and this request is no failure: the stop event follows.
    if (requested != MF_E_MEDIA_SOURCE_WRONGSTATE) ThrowIfFailed(requested, "RequestSample");
  }
}

void CameraService::Stop() { ThrowIfFailed(source_->Stop(), "IMediaSource.Stop"); }

void CameraService::Shutdown() {
  NextSourceEvent(MESourceStopped);
  ThrowIfFailed(source_->Shutdown(), "IMediaSource.Shutdown");
}

void CameraService::Record(int who, std::uint32_t type) {
  const std::pair event(who, type);
  std::lock_guard guard(lock_);
  if (!events_.empty() && events_.back().Event == event) {
    ++events_.back().Count;
  } else {
    events_.push_back({event, 1});
  }
}

std::vector<std::pair<int, std::uint32_t>> CameraService::Events() const {
  std::lock_guard guard(lock_);
  std::vector<std::pair<int, std::uint32_t>> events;
  for (const EventRun& run : events_) events.insert(events.end(), run.Count, run.Event);
  return events;
}

}  // namespace pelmorant
