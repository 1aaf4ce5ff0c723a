/*
 * Runs the engine's start against fake sources and cameras and checks what each kind of failure
 * leaves behind. A virtual camera that cannot be made, or an Output Feed name already in use,
 * gives a result without an engine, and the source has then been disposed once. A Live Source that
 * cannot be opened is milder: the engine still runs, with the status Failed and the reason in the
 * log. The successful start in between follows the camera from its creation to its removal at
 * shutdown.
 */
#include <gtest/gtest.h>

#include "engine/camera/EngineTestKit.h"
#include "model/feed/OutputFeedName.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

using namespace testing;

// Counts its removals in an int shared with the test, because StartAsync is handed the camera in a
// unique_ptr and the test keeps no pointer to it. The test's own share stays readable whatever
// happens to the camera.
class FakeCamera final : public IVirtualCamera {
 public:
  explicit FakeCamera(std::shared_ptr<int> disposals) : disposals_(std::move(disposals)) {}
  void Dispose() override { ++*disposals_; }

 private:
  std::shared_ptr<int> disposals_;
};

// Tries to open the section by name; an empty optional counts as absent. What was opened is a
// temporary that ends with the return statement, so the check itself holds nothing open.
bool SectionExists(const std::string& name) { return SharedSection::Open(name, SharedAccess::ReadOnly).has_value(); }

struct StartCase {
  const char* Name;
  // Stands in for the engine's camera factory. Both cases throw instead of returning, which
  // StartAsync must turn into a failed result.
  std::function<std::unique_ptr<IVirtualCamera>(const std::string&)> Camera;
  EngineStartFailure Failure;
  const char* Error;
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.Name; }
};

class EngineCameraFailureTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(EngineCameraFailureTest, UndoesTheSectionAndReleasesTheSource) {
  TempFolder folder;
  LogLines log;
  auto source = std::make_shared<FakeLiveSource>();
  EngineOptions options = TestOptions(folder);
  options.CreateVirtualCamera = true;
  // The name is chosen here because a failed start returns no engine to ask for its FeedName(),
  // and the last check needs it.
  options.SectionName = OutputFeedName::New();
  EngineServices services;
  services.CreateVirtualCamera = GetParam().Camera;
  const EngineStartResult result = PelmorantEngine::StartAsync(options, source, log.Callback(), services);
  EXPECT_EQ(result.Engine, nullptr);
  EXPECT_EQ(result.Failure, GetParam().Failure);
  EXPECT_EQ(result.Error, GetParam().Error);
  // Exactly one disposal is expected: 0 would mean that the source was kept, 2 that it was
  // released twice.
  EXPECT_EQ(source->Disposals(), 1);
  EXPECT_FALSE(SectionExists(*options.SectionName)) << "the section was left behind";
}

// Both texts share one frame: a fixed opening, the exception's own text, then the hint about
// another instance or a missing install. Only CameraOwnedElsewhereException gets its own failure
// kind; the PlatformError is reported as VirtualCamera. ENOENT is 2 on Linux, hence "errno 2".
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineCameraFailureTest,
    ::testing::Values(
        StartCase{"OwnedElsewhere",
                  [](const std::string&) -> std::unique_ptr<IVirtualCamera> { throw CameraOwnedElsewhereException(); },
                  EngineStartFailure::CameraOwnedElsewhere,
                  "Could not create the Pelmorant virtual camera: another Pelmorant (or Pelmorant.Host) in this "
                  "session is already running it. Another Pelmorant (or Pelmorant.Host) may already be running it; "
                  "otherwise, has \"pelmorant --install-camera\" installed the camera component?"},
        StartCase{
            "HostDidNotStart",
            [](const std::string&) -> std::unique_ptr<IVirtualCamera> { throw PlatformError("posix_spawn", ENOENT); },
            EngineStartFailure::VirtualCamera,
            "Could not create the Pelmorant virtual camera: posix_spawn failed: No such file or directory (errno 2). "
            "Another Pelmorant (or Pelmorant.Host) may already be running it; otherwise, has \"pelmorant "
            "--install-camera\" installed the camera component?"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EngineStartTest, ASectionNameInUseFailsTheStartAndReleasesTheSource) {
  TempFolder folder;
  LogLines log;
  EngineOptions options = TestOptions(folder);
  options.SectionName = OutputFeedName::New();
  auto first = PelmorantEngine::StartAsync(options, std::make_shared<FakeLiveSource>(), log.Callback());
  // The first engine has to be running, since it is what occupies the name when the second start
  // uses the same options.
  ASSERT_NE(first.Engine, nullptr);

  auto source = std::make_shared<FakeLiveSource>();
  const auto second = PelmorantEngine::StartAsync(options, source, log.Callback());
  EXPECT_EQ(second.Engine, nullptr);
  EXPECT_EQ(second.Failure, EngineStartFailure::OutputFeed);
  ASSERT_TRUE(second.Error.has_value());
  // rfind with position 0 matches only at the very start, so this is a prefix test; the reason
  // after the prefix is left open and printed on failure.
  EXPECT_EQ(second.Error->rfind("Could not create the Output Feed section: ", 0), 0u) << *second.Error;
  EXPECT_EQ(source->Disposals(), 1);
  first.Engine->DisposeAsync().Wait();
}

TEST(EngineStartTest, TheVirtualCameraIsMadeForTheFeedNameAndRemovedAtShutdown) {
  TempFolder folder;
  LogLines log;
  EngineOptions options = TestOptions(folder);
  options.CreateVirtualCamera = true;
  auto disposals = std::make_shared<int>(0);
  std::string cameraFeed;
  EngineServices services;
  // The test sets no SectionName, so it learns the name from this call. It is compared with
  // FeedName() below to show that camera and feed agree.
  services.CreateVirtualCamera = [&](const std::string& name) {
    cameraFeed = name;
    return std::make_unique<FakeCamera>(disposals);
  };
  auto result = PelmorantEngine::StartAsync(options, std::make_shared<FakeLiveSource>(), log.Callback(), services);
  ASSERT_NE(result.Engine, nullptr);
  EXPECT_EQ(result.Failure, EngineStartFailure::None);
  EXPECT_EQ(cameraFeed, result.Engine->FeedName());
  EXPECT_TRUE(OutputFeedName::IsValid(cameraFeed));
  // `result` still holds the engine during the two checks that follow, so they prove that
  // DisposeAsync itself removes the camera and the section, not the engine's destructor.
  result.Engine->DisposeAsync().Wait();
  EXPECT_EQ(*disposals, 1);
  EXPECT_FALSE(SectionExists(cameraFeed));
}

struct OpenCase {
  const char* Name;
  // Applied to the source before StartAsync, so that the very first attempt to open it fails.
  std::function<void(FakeLiveSource&)> Break;
  const char* Failure;
  friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.Name; }
};

class EngineOpenFailureTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(EngineOpenFailureTest, StillStartsTheEngineWithTheStatusFailed) {
  TempFolder folder;
  LogLines log;
  auto source = std::make_shared<FakeLiveSource>();
  GetParam().Break(*source);
  auto result = PelmorantEngine::StartAsync(TestOptions(folder), source, log.Callback());
  ASSERT_NE(result.Engine, nullptr);
  EXPECT_EQ(result.Error, std::nullopt);
  EXPECT_TRUE(log.Contains(GetParam().Failure));
  // Polled up to the cap, so the test does not depend on the status being set by the time
  // StartAsync returns.
  EXPECT_TRUE(WaitUntil([&] { return result.Engine->LiveStatus() == LiveSourceStatus::Failed; }));
  result.Engine->DisposeAsync().Wait();
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineOpenFailureTest,
                         ::testing::Values(OpenCase{"Refused", [](FakeLiveSource& s) { s.FailStartWith("no camera"); },
                                                    "Could not open the Live Source: 0x80004005 no camera"},
                                           OpenCase{"Threw", [](FakeLiveSource& s) { s.ThrowOnStart("broken driver"); },
                                                    "Could not open the Live Source: 0x80004005 broken driver"},
                                           // A failed system call gives its error number as the code.
                                           OpenCase{"SystemCallFailed",
                                                    [](FakeLiveSource& s) {
                                                      // Passing an exception_ptr keeps the PlatformError
                                                      // type, and with it the error number. ENODEV is 19
                                                      // on Linux, which is 0x13, so the code reads
                                                      // 0x00000013 while the text says errno 19.
                                                      s.ThrowOnStart(std::make_exception_ptr(
                                                          PlatformError("open /dev/video0", ENODEV)));
                                                    },
                                                    "Could not open the Live Source: 0x00000013 open /dev/video0 "
                                                    "failed: No such device (errno 19)"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace pelmorant
