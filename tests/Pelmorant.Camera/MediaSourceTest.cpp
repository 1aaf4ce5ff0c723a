// The media source and its stream driven in-process the way the camera service drives them.
#include "Pelmorant.Camera/MediaSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include "CameraHost/CameraService.h"
#include "Pelmorant.Camera/Activator.h"
#include "Pelmorant.Camera/Placeholder.h"
#include "Pelmorant.Camera/TraceRecorder.h"
#include "model/feed/CameraIdentity.h"
#include "model/feed/OutputFeedName.h"
#include "model/frames/Nv12Frame.h"
#include "platform/com/MediaDescriptors.h"
#include "platform/com/MediaSamples.h"
#include "support/IsolatedFontSettings.h"

namespace pelmorant {
namespace {

constexpr Guid kNoGuid{};
constexpr std::int64_t kPeriod = 333'333;

// A token that tells when its last reference went.
class Token final : public ComObject<IAsyncResult> {
 public:
  explicit Token(std::atomic<int>& released) : released_(released) {}
  ~Token() override { ++released_; }
  HResult GetState(IUnknown**) override { return E_NOTIMPL; }
  HResult GetStatus() override { return S_OK; }

 private:
  std::atomic<int>& released_;
};

std::vector<std::uint32_t> TypesOf(IMediaEventGenerator& generator) {
  std::vector<std::uint32_t> types;
  for (;;) {
    ComPtr<IMediaEvent> event;
    if (Failed(generator.GetEvent(kEventNoWait, event.Put()))) return types;
    std::uint32_t type = 0;
    event->GetType(&type);
    types.push_back(type);
  }
}

class MediaSourceTest : public ::testing::Test {
 protected:
  // A source as the activator makes it, for a feed that does not exist.
  ComPtr<IMediaSourceEx> NewSource() {
    const auto activator = MakeCom<Activator>();
    activator->SetUInt32(CameraIdentity::SessionIdKey, 1000);
    activator->SetString(CameraIdentity::OutputFeedNameKey, OutputFeedName::New());
    ComPtr<IMediaSourceEx> source;
    EXPECT_EQ(activator->ActivateObject(IMediaSourceEx::kIid, source.PutVoid()), S_OK);
    return source;
  }

  static MediaStream& StreamOf(IMediaSourceEx& source) {
    ComPtr<IAttributes> attributes;
    EXPECT_EQ(source.GetStreamAttributes(0, attributes.Put()), S_OK);
    return *static_cast<MediaStream*>(attributes.Get());
  }

  testing::IsolatedFontSettings fonts_;
  testing::TraceRecorder trace_;
  ComPtr<IMediaSourceEx> source_ = NewSource();
};

TEST_F(MediaSourceTest, StartSamplesStopAndShutdownComeWithTheirEventsInOrder) {
  CameraService service(source_);
  service.Start();
  int taken = 0;
  std::vector<std::int64_t> times;
  const std::uint64_t samples = service.Run([&](ISample& sample) {
    std::int64_t time = 0, duration = 0;
    EXPECT_EQ(sample.GetSampleTime(&time), S_OK);
    EXPECT_EQ(sample.GetSampleDuration(&duration), S_OK);
    EXPECT_EQ(duration, kPeriod);
    times.push_back(time);
    if (++taken == 8) service.Stop();
  });
  service.Shutdown();
  EXPECT_GE(samples, 8u);

  const auto events = service.Events();
  ASSERT_GE(events.size(), 3u + 8u + 2u);
  EXPECT_EQ(events[0], std::make_pair(0, std::uint32_t{MENewStream}));
  EXPECT_EQ(events[1], std::make_pair(0, std::uint32_t{MESourceStarted}));
  EXPECT_EQ(events[2], std::make_pair(1, std::uint32_t{MEStreamStarted}));
  for (std::size_t i = 3; i + 2 < events.size(); ++i) EXPECT_EQ(events[i], std::make_pair(1, std::uint32_t{MEMediaSample}));
  EXPECT_EQ(events[events.size() - 2], std::make_pair(1, std::uint32_t{MEStreamStopped}));
  EXPECT_EQ(events.back(), std::make_pair(0, std::uint32_t{MESourceStopped}));

  // Every sample time lies on the pacing thread's grid, and none repeats.
  for (std::size_t i = 1; i < times.size(); ++i) {
    EXPECT_GT(times[i], times[i - 1]);
    EXPECT_EQ((times[i] - times[0]) % kPeriod, 0) << i;
  }

  // After the shutdown the queues refuse, and the pacing thread has ended.
  EXPECT_EQ(source_->BeginGetEvent(nullptr, nullptr), MF_E_SHUTDOWN);
  EXPECT_EQ(StreamOf(*source_).State(), StreamStopped);
  EXPECT_EQ(service.Stream().RequestSample(nullptr), MF_E_MEDIA_SOURCE_WRONGSTATE);
}

TEST_F(MediaSourceTest, ASecondShutdownAndTheDestructionAfterItSucceedQuietly) {
  EXPECT_EQ(source_->Shutdown(), S_OK);
  EXPECT_EQ(source_->Shutdown(), S_OK);
  EXPECT_EQ(source_->BeginGetEvent(nullptr, nullptr), MF_E_SHUTDOWN);  // event calls stay refused
  source_.Reset();  // the destruction shuts down once more
  for (const auto& [level, line] : trace_.Lines()) EXPECT_NE(level, TraceLevel::Error) << line;
}

TEST_F(MediaSourceTest, WithoutTheApplicationEverySampleIsTheOpenTheAppPlaceholderTracedOnce) {
  CameraService service(source_);
  service.Start();
  int taken = 0;
  const auto expected = Placeholder::For(FrameReadStatus::NoBuffer);
  service.Run([&](ISample& sample) {
    ComPtr<IMediaBuffer> buffer;
    ASSERT_EQ(sample.GetBufferByIndex(0, buffer.Put()), S_OK);
    std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_EQ(buffer->Lock(&data, nullptr, &length), S_OK);
    EXPECT_EQ(length, kNv12FrameBytes);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data));
    buffer->Unlock();
    if (++taken == 5) service.Stop();
  });
  service.Shutdown();
  EXPECT_EQ(trace_.Count("MediaStream::FillFrame:Output Feed: NoBuffer open:False error:Output Feed section: "), 1);
}

TEST_F(MediaSourceTest, RequestsWaitOnlyWhileTheStreamRunsAndAreCappedAt64) {
  CameraService service(source_, 0);
  EXPECT_EQ(StreamOf(*source_).RequestSample(nullptr), MF_E_SHUTDOWN);  // no allocator yet
  service.Start();
  IMediaStream2& stream = service.Stream();
  ASSERT_EQ(stream.SetStreamState(StreamPaused), S_OK);  // running but delivering nothing
  std::atomic<int> released{0};
  std::vector<ComPtr<IUnknown>> tokens;
  for (int i = 0; i < 65; ++i) {
    tokens.push_back(MakeCom<Token>(released));
    ASSERT_EQ(stream.RequestSample(tokens.back().Get()), S_OK);
  }
  tokens.clear();
  EXPECT_EQ(released, 1);  // the oldest request was dropped
  ASSERT_EQ(source_->Stop(), S_OK);
  EXPECT_EQ(released, 65);  // a stop drops every waiting request
  EXPECT_EQ(stream.RequestSample(nullptr), MF_E_MEDIA_SOURCE_WRONGSTATE);
}

TEST_F(MediaSourceTest, ADeliveredSampleCarriesTheTokenOfTheOldestRequest) {
  CameraService service(source_, 0);
  service.Start();
  std::atomic<int> released{0};
  const auto first = MakeCom<Token>(released), second = MakeCom<Token>(released);
  ASSERT_EQ(service.Stream().RequestSample(first.Get()), S_OK);
  ASSERT_EQ(service.Stream().RequestSample(second.Get()), S_OK);
  std::vector<IUnknown*> carried;
  service.Run([&](ISample& sample) {
    ComPtr<IUnknown> token;
    EXPECT_EQ(sample.GetUnknown(ComIds::kSampleToken, IUnknown::kIid, token.PutVoid()), S_OK);
    carried.push_back(token.Get());
    if (carried.size() == 2) service.Stop();
  });
  service.Shutdown();
  ASSERT_GE(carried.size(), 2u);
  EXPECT_EQ(carried[0], static_cast<IUnknown*>(first.Get()));
  EXPECT_EQ(carried[1], static_cast<IUnknown*>(second.Get()));
}

TEST_F(MediaSourceTest, ASlowConsumerNeverHoldsUpThePacing) {
  CameraService service(source_);
  service.Start();
  std::promise<void> requestsMade;
  auto made = requestsMade.get_future();
  std::vector<std::int64_t> times;
  std::thread requester;
  service.Run([&](ISample& sample) {
    std::int64_t time = 0;
    sample.GetSampleTime(&time);
    times.push_back(time);
    if (times.size() == 1) {
      // While this consumer is held up, requests go on being taken at once and are capped.
      requester = std::thread([&] {
        for (int i = 0; i < 100; ++i) EXPECT_EQ(service.Stream().RequestSample(nullptr), S_OK);
        requestsMade.set_value();
      });
      made.wait();
    }
    if (times.size() == 12) service.Stop();
  });
  requester.join();
  service.Shutdown();
  ASSERT_GE(times.size(), 12u);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ((times[i] - times[0]) % kPeriod, 0);
}

TEST_F(MediaSourceTest, StartChecksItsDescriptorAndTimeFormat) {
  CameraService service(source_, 0);
  ASSERT_EQ(source_.As<ISampleAllocatorControl>()->SetDefaultAllocator(0, CreateVideoSampleAllocator().Get()), S_OK);
  ComPtr<IPresentationDescriptor> own;
  ASSERT_EQ(source_->CreatePresentationDescriptor(own.Put()), S_OK);
  bool selected = false;
  ComPtr<IStreamDescriptor> stream;
  ASSERT_EQ(own->GetStreamDescriptorByIndex(0, &selected, stream.Put()), S_OK);
  const auto two = CreatePresentationDescriptor({stream, stream});
  EXPECT_EQ(source_->Start(two.Get(), nullptr, nullptr), E_INVALIDARG);
  const Guid otherFormat{7};
  EXPECT_EQ(source_->Start(own.Get(), &otherFormat, nullptr), E_INVALIDARG);
  EXPECT_EQ(source_->Start(nullptr, nullptr, nullptr), E_POINTER);
  EXPECT_TRUE(TypesOf(*source_).empty());

  own->SelectStream(0);
  const Guid noFormat{};
  ASSERT_EQ(source_->Start(own.Get(), &noFormat, nullptr), S_OK);
  ASSERT_EQ(source_->Start(own.Get(), nullptr, nullptr), S_OK);
  EXPECT_EQ(TypesOf(*source_), (std::vector<std::uint32_t>{MENewStream, MESourceStarted, MESourceStarted}));
  own->DeselectStream(0);
  ASSERT_EQ(source_->Start(own.Get(), nullptr, nullptr), S_OK);
  EXPECT_EQ(TypesOf(*source_), (std::vector<std::uint32_t>{MESourceStarted}));
  EXPECT_EQ(StreamOf(*source_).State(), StreamStopped);
  EXPECT_EQ(TypesOf(StreamOf(*source_)), (std::vector<std::uint32_t>{MEStreamStarted, MEStreamStopped}));
  EXPECT_EQ(source_->Pause(), MF_E_INVALID_STATE_TRANSITION);
  source_->Shutdown();
}

TEST_F(MediaSourceTest, StartingWithoutAnAllocatorFails) {
  ComPtr<IPresentationDescriptor> own;
  ASSERT_EQ(source_->CreatePresentationDescriptor(own.Put()), S_OK);
  own->SelectStream(0);
  EXPECT_EQ(source_->Start(own.Get(), nullptr, nullptr), E_FAIL);
  EXPECT_EQ(trace_.CountAt(TraceLevel::Error, "MediaSource::Start:"), 1);
  // By then the stream was selected and announced.
  EXPECT_EQ(TypesOf(*source_), (std::vector<std::uint32_t>{MENewStream}));
  EXPECT_EQ(source_->Stop(), E_FAIL);
  source_->Shutdown();
}

TEST_F(MediaSourceTest, StreamStatesPauseAndResumeOnlyFromRunning) {
  MediaStream& stream = StreamOf(*source_);
  EXPECT_EQ(stream.SetStreamState(StreamPaused), MF_E_INVALID_STATE_TRANSITION);
  EXPECT_EQ(stream.SetStreamState(7), MF_E_INVALID_STATE_TRANSITION);
  CameraService service(source_, 0);
  service.Start();
  EXPECT_EQ(stream.SetStreamState(StreamPaused), S_OK);
  std::uint32_t state = 0;
  EXPECT_EQ(stream.GetStreamState(&state), S_OK);
  EXPECT_EQ(state, StreamPaused);
  EXPECT_EQ(stream.SetStreamState(StreamRunning), S_OK);
  EXPECT_EQ(stream.SetStreamState(StreamRunning), S_OK);
  EXPECT_EQ(stream.State(), StreamRunning);
  EXPECT_EQ(stream.SetStreamState(StreamStopped), S_OK);
  EXPECT_EQ(TypesOf(stream), (std::vector<std::uint32_t>{MEStreamStarted, MEStreamStopped}));
  source_->Shutdown();
}

TEST_F(MediaSourceTest, FramesNeedABufferThatHoldsAFrameAtItsPitch) {
  MediaStream& stream = StreamOf(*source_);
  const std::size_t exact = 2048u * 1619u + 1920u;
  std::vector<std::uint8_t> buffer(exact, 0xA5);
  stream.FillFrame(buffer, 2048);
  const auto placeholder = Placeholder::For(FrameReadStatus::NoBuffer);
  EXPECT_TRUE(std::equal(placeholder.begin(), placeholder.begin() + 1920, buffer.begin()));
  EXPECT_EQ(buffer[1920], 0xA5);  // bytes between rows stay
  try {
    stream.FillFrame(std::span(buffer).first(exact - 1), 2048);
    FAIL() << "a short buffer was filled";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Unexpected sample buffer: pitch 2048, " + std::to_string(exact - 1) + " bytes");
  }
  EXPECT_THROW(stream.FillFrame(buffer, 1919), std::runtime_error);
  source_->Shutdown();
}

TEST_F(MediaSourceTest, TheSourceAnswersWhatItDoesNotSupport) {
  ComPtr<IAttributes> attributes;
  EXPECT_EQ(source_->GetStreamAttributes(1, attributes.Put()), E_FAIL);
  EXPECT_EQ(source_.As<ISampleAllocatorControl>()->SetDefaultAllocator(1, CreateVideoSampleAllocator().Get()), E_FAIL);
  EXPECT_EQ(source_.As<ISampleAllocatorControl>()->SetDefaultAllocator(0, nullptr), E_POINTER);
  EXPECT_EQ(source_.As<ISampleAllocatorControl>()->SetDefaultAllocator(0, CreateMediaType().Get()), E_NOINTERFACE);
  std::uint32_t input = 9, usage = 9;
  EXPECT_EQ(source_.As<ISampleAllocatorControl>()->GetAllocatorUsage(0, &input, &usage), S_OK);
  EXPECT_EQ(input, 0u);
  EXPECT_EQ(usage, kUsesProvidedAllocator);
  EXPECT_EQ(source_.As<ISampleAllocatorControl>()->GetAllocatorUsage(2, &input, &usage), E_FAIL);
  std::uint32_t characteristics = 0;
  EXPECT_EQ(source_->GetCharacteristics(&characteristics), S_OK);
  EXPECT_EQ(characteristics, kMediaSourceIsLive);
  void* service = reinterpret_cast<void*>(1);
  EXPECT_EQ(source_.As<IGetService>()->GetService(Guid{1}, IUnknown::kIid, &service), E_NOINTERFACE);
  EXPECT_EQ(service, nullptr);
  const KsIdentifier property{ComIds::kVideoFormatNv12, 3, 0};
  std::uint32_t returned = 9;
  EXPECT_EQ(source_.As<IKsControl>()->KsProperty(&property, sizeof property, nullptr, 0, &returned),
            HRESULT_ERROR_SET_NOT_FOUND);
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(trace_.Count("MediaSource::KsProperty:Property:VideoFormat_NV12 3 PropertyLength:"), 1);
  EXPECT_EQ(source_->SetD3DManager(nullptr), S_OK);
  source_->Shutdown();
}

TEST_F(MediaSourceTest, ItsAttributesHoldTheTwoSensorProfilesAndTheDefaults) {
  ComPtr<IAttributes> attributes;
  ASSERT_EQ(source_->GetSourceAttributes(attributes.Put()), S_OK);
  std::uint32_t provide = 0;
  EXPECT_EQ(attributes->GetUInt32(ComIds::kProvideAssociatedCameraSources, &provide), S_OK);
  EXPECT_EQ(provide, 1u);
  ComPtr<ISensorProfileCollection> profiles;
  ASSERT_EQ(attributes->GetUnknown(ComIds::kSensorProfiles, ISensorProfileCollection::kIid, profiles.PutVoid()), S_OK);
  std::uint32_t count = 0;
  EXPECT_EQ(profiles->GetProfileCount(&count), S_OK);
  ASSERT_EQ(count, 2u);
  const std::pair<Guid, const char*> expected[] = {{ComIds::kCameraProfileLegacy, "((RES==;FRT<=30,1;SUT==))"},
                                                   {ComIds::kCameraProfileHighFrameRate, "((RES==;FRT>=60,1;SUT==))"}};
  for (std::uint32_t i = 0; i < 2; ++i) {
    ComPtr<ISensorProfile> profile;
    ASSERT_EQ(profiles->GetProfile(i, profile.Put()), S_OK);
    Guid type;
    std::uint32_t index = 9;
    std::string filter;
    EXPECT_EQ(profile->GetProfileId(&type, &index), S_OK);
    EXPECT_EQ(type, expected[i].first);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(profile->GetProfileFilter(0, &filter), S_OK);
    EXPECT_EQ(filter, expected[i].second);
  }
  source_->Shutdown();
  // Shutting down empties the store.
  EXPECT_EQ(attributes->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace pelmorant
