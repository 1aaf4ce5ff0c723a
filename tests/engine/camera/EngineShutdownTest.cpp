/*
 * Checks that the engine shuts down exactly once, whoever asks and however often, and that a
 * failing step does not stop the later ones. CameraEngine gives the engine a fake source and a
 * virtual camera that counts its disposals and can fail on demand. The tests call DisposeAsync
 * from two threads, with a failing camera, and from a handler on the engine's own tick thread.
 * They then look at the disposal count, the log, and whether the feed's shared section can still
 * be opened by name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "engine/camera/EngineTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

struct CameraEngine {
  TempFolder folder;
  LogLines log;
  std::shared_ptr<FakeLiveSource> source = std::make_shared<FakeLiveSource>();
  // Shared with the camera, which the engine owns and destroys, so the count can still be read
  // afterwards.
  std::shared_ptr<std::atomic<int>> cameraDisposals = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<PelmorantEngine> engine;

  explicit CameraEngine(bool cameraFails) {
    EngineOptions options = TestOptions(folder);
    options.CreateVirtualCamera = true;
    EngineServices services;
    services.CreateVirtualCamera = [&](const std::string&) {
      return std::make_unique<CountingCamera>(cameraDisposals, cameraFails);
    };
    engine = PelmorantEngine::StartAsync(options, source, log.Callback(), services).Engine;
  }
};

TEST(EngineShutdownTest, TwoCallsFromTwoThreadsRunOneShutdownAndBothReturnAfterIt) {
  CameraEngine run(false);
  ASSERT_NE(run.engine, nullptr);
  std::thread other([&] { run.engine->DisposeAsync().Wait(); });
  run.engine->DisposeAsync().Wait();
  // Checked before the join: whichever thread began the shutdown, this call must not have returned
  // before the camera was removed.
  EXPECT_EQ(*run.cameraDisposals, 1) << "the shutdown of the first call had not finished";
  other.join();
  EXPECT_EQ(*run.cameraDisposals, 1);
  EXPECT_GE(run.source->Disposals(), 1);
  EXPECT_FALSE(SharedSection::Open(run.engine->FeedName(), SharedAccess::ReadOnly).has_value());
  EXPECT_TRUE(run.log.Lines().empty()) << "a shutdown without failures logs nothing";
}

TEST(EngineShutdownTest, AFailingStepIsReportedByNameAndTheLaterStepsStillRun) {
  CameraEngine run(true);
  ASSERT_NE(run.engine, nullptr);
  run.engine->DisposeAsync().Wait();
  // The attempt counts even though it threw, and it is not repeated.
  EXPECT_EQ(*run.cameraDisposals, 1);
  EXPECT_FALSE(SharedSection::Open(run.engine->FeedName(), SharedAccess::ReadOnly).has_value())
      << "the Output Feed was not closed after the failing step";
  EXPECT_TRUE(
      run.log.Contains("Shutdown: could not remove the virtual camera: std::runtime_error: the camera host "
                       "did not answer"));
  // The summary has to be the last line, after the message of the failed step itself.
  EXPECT_EQ(run.log.Lines().back(),
            "Shutdown finished with 1 failure(s): remove the virtual camera: runtime_error: the camera host did not "
            "answer");
}

TEST(EngineShutdownTest, AHandlerOnTheTickThreadStartsTheShutdownWithoutWaitingForItself) {
  CameraEngine run(false);
  ASSERT_NE(run.engine, nullptr);
  std::promise<OnceOperation*> started;
  // The status can change more than once, and setting the promise a second time would throw.
  std::atomic<bool> once{false};
  // The engine keeps the handler, so a shared pointer captured in it would keep the engine alive
  // through itself.
  const std::weak_ptr<PelmorantEngine> weak = run.engine;
  run.engine->LiveStatusChanged.Subscribe([&, weak](LiveSourceStatus) {
    if (once.exchange(true)) return;
    // Only passes on the operation. Waiting here would block the tick thread that the shutdown
    // needs to see stop.
    if (const auto engine = weak.lock()) started.set_value(&engine->DisposeAsync());
  });
  run.source->Send(1);  // the first frame makes the status Ok, raised on the tick thread
  // Blocks until the handler has run, so the shutdown is known to have been started from the tick
  // thread before this thread asks for it.
  OnceOperation* shutdown = started.get_future().get();
  EXPECT_EQ(shutdown, &run.engine->DisposeAsync()) << "every caller gets the one shutdown";
  shutdown->Wait();
  EXPECT_EQ(*run.cameraDisposals, 1);
  EXPECT_FALSE(run.log.Contains("did not stop within 2 s")) << "the shutdown waited for the handler's own tick";
  EXPECT_FALSE(SharedSection::Open(run.engine->FeedName(), SharedAccess::ReadOnly).has_value())
      << "the Output Feed was left mapped";
}

}  // namespace
}  // namespace pelmorant
