#include "engine/live/CameraLiveSource.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>

#include "engine/live/FakeCamera.h"

namespace pelmorant {
namespace {

using test::FakeCamera;
using test::FakeCameraDevices;
using test::FakeCameraReader;
using test::Format;

// A camera Live Source over fake devices that records its log, frames and failures.
struct Harness {
  explicit Harness(std::vector<FakeCamera> cameras, std::optional<std::string> requested = std::nullopt)
      : devices(std::make_shared<FakeCameraDevices>(std::move(cameras))),
        source(std::make_shared<CameraLiveSource>(devices, std::move(requested), Logger())) {}

  CameraLiveSource::Log Logger() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex);
      log.push_back(line);
    };
  }

  Result<> Start(ILiveSource& live) {
    return live.StartAsync(
        [this](const Nv12View& frame) {
          std::lock_guard lock(mutex);
          frames.push_back(frame.Luma().front());
          EXPECT_EQ(frame.LumaStride(), 1920);
          EXPECT_EQ(frame.ChromaStride(), 1920);
          EXPECT_EQ(frame.Chroma().data(), frame.Luma().data() + 1920 * 1080);
          EXPECT_EQ(frame.Width(), 1920);
          EXPECT_EQ(frame.Height(), 1080);
        },
        [this](const std::string& failure) {
          std::lock_guard lock(mutex);
          failures.push_back(failure);
        });
  }
  Result<> Start() { return Start(*source); }

  FakeCameraReader& Reader() { return *devices->LastReader; }

  std::shared_ptr<FakeCameraDevices> devices;
  std::mutex mutex;
  std::vector<std::string> log;
  std::vector<std::uint8_t> frames;
  std::vector<std::string> failures;
  std::shared_ptr<CameraLiveSource> source;
};

FakeCamera Camera(std::string name) {
  FakeCamera camera;
  camera.Name = std::move(name);
  return camera;
}

TEST(CameraLiveSourceTest, TheDefaultCameraAndAnEmptyNameAskForNoDevice) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"(default camera)", std::nullopt},
      {"", std::nullopt},
      {"USB Camera", "USB Camera"},
      {"(default camera) 2", "(default camera) 2"}};
  for (const auto& [name, request] : cases) EXPECT_EQ(CameraLiveSource::RequestFor(name), request) << name;
}

TEST(CameraLiveSourceTest, OpensTheChosenCameraOrSaysWhyNone) {
  struct Case {
    std::vector<std::string> Devices;
    std::optional<std::string> Requested;
    std::string Opened;  // empty: the start fails with Error
    std::string Error;
  };
  const Case cases[] = {
      {{"Pelmorant", "NVIDIA Broadcast", "USB Camera", "USB Camera"}, std::nullopt, "USB Camera", ""},
      {{"OBS Virtual Camera", "NVIDIA Broadcast"}, std::nullopt, "OBS Virtual Camera", ""},
      {{"Integrated Camera", "USB Camera"}, "  usb ", "USB Camera", ""},
      {{"Integrated Camera"}, "usb", "", "No video capture device matching \"usb\" (Pelmorant itself is never used)."},
      {{"Pelmorant Camera", "USB Camera"}, "pelmorant", "",
       "No video capture device matching \"pelmorant\" (Pelmorant itself is never used)."},
      {{"Pelmorant"}, std::nullopt, "", "No video capture device other than Pelmorant was found."},
      {{}, std::nullopt, "", "No video capture device other than Pelmorant was found."},
  };
  for (const Case& c : cases) {
    std::vector<FakeCamera> cameras;
    for (const std::string& name : c.Devices) cameras.push_back(Camera(name));
    Harness h(cameras, c.Requested);
    const Result<> result = h.Start();
    SCOPED_TRACE(c.Requested.value_or("(none)"));
    if (c.Opened.empty()) {
      EXPECT_EQ(result.Error(), c.Error);
      EXPECT_TRUE(h.devices->Opened.empty());
      EXPECT_EQ(h.source->Name(), c.Requested.value_or("(default camera)"));
    } else {
      EXPECT_TRUE(result.Ok()) << result.ToString();
      EXPECT_EQ(h.devices->Opened, std::vector<std::string>{c.Opened});
      EXPECT_EQ(h.source->Name(), c.Opened);
      EXPECT_EQ(h.frames, std::vector<std::uint8_t>{1});
    }
  }
}

TEST(CameraLiveSourceTest, StreamsTheNative1080FormatNearest30OrLetsTheReaderScale) {
  using enum CameraPixelFormat;
  struct Case {
    std::vector<CameraFormat> Formats;
    std::optional<CameraFormat> Set;
    std::string Log;
  };
  const Case cases[] = {
      {{Format(Mjpeg, 1920, 1080, 15), Format(Mjpeg, 1920, 1080, 30), Format(Mjpeg, 1920, 1080, 60)},
       Format(Mjpeg, 1920, 1080, 30), "Live Source format: MJPG 1920x1080 @ 30/1"},
      {{Format(Mjpeg, 1920, 1080, 60), Format(Yuyv, 1920, 1080, 25)}, Format(Yuyv, 1920, 1080, 25),
       "Live Source format: YUYV 1920x1080 @ 25/1"},
      {{Format(Mjpeg, 1920, 1080, 30), Format(Yuyv, 1920, 1080, 5), Format(Nv12, 1920, 1080, 30000, 1001),
        Format(Nv12, 1920, 1080, 30)},
       Format(Nv12, 1920, 1080, 30), "Live Source format: NV12 1920x1080 @ 30/1"},
      {{Format(Yuyv, 1920, 1080, 0, 0), Format(Yuyv, 1280, 720, 30)}, std::nullopt,
       "Live Source has no native 1920x1080 format; the frame reader will scale."},
      {{Format(Yuyv, 1920, 1088, 30), Format(Mjpeg, 1080, 1920, 30)}, std::nullopt,
       "Live Source has no native 1920x1080 format; the frame reader will scale."},
  };
  for (const Case& c : cases) {
    FakeCamera camera = Camera("USB Camera");
    camera.Formats = c.Formats;
    Harness h({camera});
    ASSERT_TRUE(h.Start().Ok());
    EXPECT_EQ(h.log, std::vector<std::string>{c.Log});
    EXPECT_EQ(h.Reader().FormatsSet, c.Set ? std::vector<CameraFormat>{*c.Set} : std::vector<CameraFormat>{});
  }
}

// Linux cannot read a camera that another application streams: the start fails, nothing
// stays open, and the engine's recovery opens the camera once it is free.
TEST(CameraLiveSourceTest, ACameraInUseByAnotherAppFailsTheStartWithoutReadingItShared) {
  const std::function<void(FakeCamera&)> inUse[] = {
      [](FakeCamera& c) { c.OpenError = EBUSY; },
      [](FakeCamera& c) { c.SetFormatError = EBUSY; },
      [](FakeCamera& c) { c.StartStatus = CameraStartStatus::ExclusiveControlNotAvailable; },
      [](FakeCamera& c) { c.WhileStarting = [](FakeCameraReader& r) { r.Fail(EBUSY, "Device or resource busy"); }; },
  };
  for (std::size_t i = 0; i < std::size(inUse); ++i) {
    FakeCamera camera = Camera("USB Camera");
    inUse[i](camera);
    Harness h({camera});
    SCOPED_TRACE(i);
    EXPECT_EQ(h.Start().Error(), "CameraReader.Start on \"USB Camera\": ExclusiveControlNotAvailable");
    EXPECT_FALSE(h.source->SharedWithAnotherApp());
    EXPECT_TRUE(h.failures.empty());
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log.back(),
              "\"USB Camera\" is in use by another app (0x00000010); it cannot be read shared on Linux, so Pelmorant "
              "takes it once that app lets it go.");
    if (h.devices->LastReader) {
      EXPECT_GE(h.Reader().Stops, 1);
    }
    EXPECT_TRUE(h.source->Settings().empty());
    EXPECT_EQ(h.source->SetSetting("Gain", 1, false).Error(), "\"USB Camera\" is not open.");
  }
}

TEST(CameraLiveSourceTest, AFailedOpenSaysWhyAndLeavesNothingOpen) {
  struct Case {
    std::function<void(FakeCamera&)> Setup;
    std::string Error;
  };
  const Case cases[] = {
      {[](FakeCamera& c) { c.OpenError = EACCES; }, "open /dev/video0 failed: Permission denied (errno 13)"},
      {[](FakeCamera& c) { c.SetFormatError = EIO; }, "VIDIOC_S_FMT failed: Input/output error (errno 5)"},
      {[](FakeCamera& c) { c.Formats.clear(); }, "\"USB Camera\" has no colour video stream."},
      {[](FakeCamera& c) { c.StartStatus = CameraStartStatus::DeviceNotAvailable; },
       "CameraReader.Start on \"USB Camera\": DeviceNotAvailable"},
      {[](FakeCamera& c) { c.StartStatus = CameraStartStatus::OutputFormatNotSupported; },
       "CameraReader.Start on \"USB Camera\": OutputFormatNotSupported"},
  };
  for (const Case& c : cases) {
    FakeCamera camera = Camera("USB Camera");
    c.Setup(camera);
    Harness h({camera});
    EXPECT_EQ(h.Start().Error(), c.Error);
    if (h.devices->LastReader) {
      EXPECT_GE(h.Reader().Stops, 1) << c.Error;
    }
    EXPECT_TRUE(h.source->Settings().empty());
  }
}

TEST(CameraLiveSourceTest, FailuresOfTheRunningCameraGoToTheFailureCallback) {
  Harness h({Camera("USB Camera")});
  ASSERT_TRUE(h.Start().Ok());
  EXPECT_TRUE(h.Reader().DeliverLater(2));
  h.Reader().FailLater(ENODEV, "No such device");
  h.Reader().FailLater(EBUSY, "Device or resource busy");  // after the start it is an ordinary failure
  EXPECT_EQ(h.frames, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(h.failures, (std::vector<std::string>{"\"USB Camera\" failed: 0x00000013 No such device",
                                                  "\"USB Camera\" failed: 0x00000010 Device or resource busy"}));
}

TEST(CameraLiveSourceTest, AFailureBeforeTheFirstPictureEndsTheWaitAndIsReported) {
  FakeCamera camera = Camera("USB Camera");
  camera.WhileStarting = [](FakeCameraReader& r) { r.Fail(EIO, "Input/output error"); };
  Harness h({camera});
  EXPECT_TRUE(h.Start().Ok());
  EXPECT_EQ(h.failures, std::vector<std::string>{"\"USB Camera\" failed: 0x00000005 Input/output error"});
}

TEST(CameraLiveSourceTest, ACameraSilentForTheStartWaitCountsAsOpen) {
  FakeCamera camera = Camera("USB Camera");
  camera.WhileStarting = [](FakeCameraReader&) {};
  Harness h({camera});
  EXPECT_TRUE(h.Start().Ok());
  EXPECT_TRUE(h.Reader().DeliverLater(9));
  EXPECT_EQ(h.frames, std::vector<std::uint8_t>{9});
}

TEST(CameraLiveSourceTest, DisposingStopsTheFramesAndMayBeRepeated) {
  Harness h({Camera("USB Camera")});
  h.source->DisposeAsync();  // before the start: nothing to close
  ASSERT_TRUE(h.Start().Ok());
  h.source->DisposeAsync();
  h.source->DisposeAsync();
  EXPECT_EQ(h.Reader().Stops, 1);
  EXPECT_FALSE(h.Reader().DeliverLater(3));
  EXPECT_EQ(h.frames, std::vector<std::uint8_t>{1});
  EXPECT_TRUE(h.source->Settings().empty());
  EXPECT_EQ(h.source->SetSetting("Gain", 1, false).Error(), "\"USB Camera\" is not open.");
}

TEST(CameraLiveSourceTest, SettingsAreTheOpenCamerasControls) {
  Harness unnamed({Camera("USB Camera")});
  EXPECT_TRUE(unnamed.source->Settings().empty());
  EXPECT_EQ(unnamed.source->SetSetting("Gain", 1, false).Error(), "\"(default camera)\" is not open.");
  Harness named({Camera("USB Camera")}, "usb");
  EXPECT_EQ(named.source->SetSetting("Gain", 1, false).Error(), "\"usb\" is not open.");

  ASSERT_TRUE(unnamed.Start().Ok());
  auto& controls = unnamed.Reader().Controls.Controls;
  controls[CameraControlId::Gain].Reading = {0, 255, 1, 64, false, false};
  const std::vector<CameraSetting> expected = {{"Gain", 0, 255, 1, 64, false, false}};
  EXPECT_EQ(unnamed.source->Settings(), expected);
  EXPECT_TRUE(unnamed.source->SetSetting("Gain", 12.5, false).Ok());
  EXPECT_EQ(controls[CameraControlId::Gain].Values, std::vector<std::int32_t>{12});
  EXPECT_EQ(unnamed.source->SetSetting("Hue", 1, false).Error(), "The camera did not accept Hue 1.");
}

TEST(CameraLiveSourceTest, AReplacementIsANewUnstartedSourceForTheSameCamera) {
  Harness h({Camera("Integrated Camera"), Camera("USB Camera")}, "usb");
  ASSERT_TRUE(h.Start().Ok());
  const auto replacement = h.source->CreateReplacement();
  ASSERT_TRUE(replacement);
  EXPECT_NE(replacement.get(), h.source.get());
  EXPECT_EQ(replacement->Name(), "usb");
  EXPECT_TRUE(replacement->Settings().empty());
  h.source->DisposeAsync();
  ASSERT_TRUE(h.Start(*replacement).Ok());
  EXPECT_EQ(h.devices->Opened, (std::vector<std::string>{"USB Camera", "USB Camera"}));
  EXPECT_EQ(replacement->Name(), "USB Camera");
  EXPECT_EQ(h.log.size(), 2u);  // both wrote their format line to the same log
  EXPECT_FALSE(Harness({Camera("USB Camera")}).source->CreateReplacement()->SharedWithAnotherApp());
}

}  // namespace
}  // namespace pelmorant
