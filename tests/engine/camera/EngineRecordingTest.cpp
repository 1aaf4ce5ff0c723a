/*
 * Runs recordings through a real engine and checks what becomes of them: kept as a Clip on a stop
 * or a shutdown, discarded when the Live Source is lost, or refused at the start. RecordingEngine
 * starts the engine on a paced source and waits for the status Ok, without which StartRecording is
 * refused. Tests then let time pass by counting frames in the Output Feed, and judge the outcome
 * by returned errors, events, log lines and the video files left in the Clips folder. Files are
 * counted only after DisposeAsync has been waited for, since clean-up may still run until then.
 */
#include <gtest/gtest.h>

#include "engine/camera/EngineTestKit.h"
#include "support/MediaFiles.h"

namespace pelmorant {
namespace {

using namespace testing;

// An engine on a source that sends 30 pattern frames a second, running with its Live Source Ok.
struct RecordingEngine {
  // Members are destroyed in reverse order, so the feed view and the events go before the engine,
  // and the folder goes last.
  TempFolder folder;
  LogLines log;
  std::shared_ptr<PacedPatternSource> source = std::make_shared<PacedPatternSource>();
  std::shared_ptr<PelmorantEngine> engine;
  std::unique_ptr<EngineEvents> events;
  std::unique_ptr<FeedView> feed;

  RecordingEngine() {
    engine = PelmorantEngine::StartAsync(TestOptions(folder), source, log.Callback()).Engine;
    events = std::make_unique<EngineEvents>(*engine);
    feed = std::make_unique<FeedView>(engine->FeedName());
    EXPECT_TRUE(WaitUntil([&] { return engine->LiveStatus() == LiveSourceStatus::Ok; }));
  }
  // A test may have shut the engine down already; DisposeAsync can be called again and then waits
  // on the same finished shutdown.
  ~RecordingEngine() { engine->DisposeAsync().Wait(); }

  // Waits until `ticks` more frames were written into the Output Feed.
  void WaitForTicks(int ticks) {
    const auto start = feed->Read(UtcNowTicks()).Sequence;
    // Sequence rises by 2 for each frame written and is even when a frame is complete. Five ticks
    // from sequence 40 therefore wait for 50.
    feed->WaitUntil(UtcNowTicks, [&](const auto& s) { return s.Sequence >= start + 2 * std::uint64_t(ticks); });
  }

  std::vector<std::filesystem::path> Videos() const {
    std::vector<std::filesystem::path> found;
    // Iterating a folder that does not exist would throw, and having no Clips folder simply means
    // no videos.
    if (!std::filesystem::exists(folder / "Clips")) return found;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Clips")) {
      if (entry.path().extension() == ".mp4") found.push_back(entry.path());
    }
    return found;
  }
};

TEST(EngineRecordingTest, ARecordingBecomesAClipThatPlaysBack) {
  RecordingEngine run;
  EXPECT_FALSE(run.engine->IsRecording());
  ASSERT_TRUE(run.engine->StartRecording().Ok());
  EXPECT_TRUE(run.engine->IsRecording());
  // The refused second start must leave the first recording running, as the frame counts below
  // show.
  EXPECT_EQ(run.engine->StartRecording().Error(), "Already recording.");
  EXPECT_TRUE(run.log.Contains("Recording with the software (libx264) encoder."));
  // The encoder may drop frames on a slow machine; 5 s give it well over the 30 frames a Clip needs.
  run.WaitForTicks(150);
  const auto stopped = run.engine->StopRecording("Take 1");
  ASSERT_TRUE(stopped.Ok()) << *stopped.Error();
  EXPECT_FALSE(run.engine->IsRecording());
  const StoppedRecording& recording = stopped.Value();
  std::printf("recorded %lld frames, dropped %lld\n", static_cast<long long>(recording.Summary.FramesWritten),
              static_cast<long long>(recording.Summary.FramesDropped));
  EXPECT_EQ(recording.Clip.Name, "Take 1");
  EXPECT_GE(recording.Summary.FramesWritten, 30);
  EXPECT_EQ(recording.Clip.FrameCount, recording.Summary.FramesWritten);
  EXPECT_EQ(run.engine->Clips().size(), 1u);
  // With -count_frames ffprobe decodes the stream and counts what comes out, so the number does
  // not rest on the file's header. For 148 written frames the expected line is
  // "h264,1920,1080,148".
  const std::string probed = RunFfprobe(
      "-select_streams v:0 -count_frames -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 " +
      Quote(recording.Summary.Path));
  EXPECT_EQ(probed, "h264,1920,1080," + std::to_string(recording.Summary.FramesWritten) + "\n");
  EXPECT_EQ(run.engine->StopRecording(std::nullopt).Error(), "Not recording.");
}

TEST(EngineRecordingTest, AChangeOfTheLiveSourceIsRefusedWhileRecordingAndTheOfferedSourceReleased) {
  RecordingEngine run;
  ASSERT_TRUE(run.engine->StartRecording().Ok());
  auto offered = std::make_shared<FakeLiveSource>();
  EXPECT_EQ(run.engine->ChangeLiveSourceAsync(offered).Error(), "Stop recording before changing the Live Source.");
  // The engine takes charge of an offered source even when it refuses it: disposed once, never
  // started, while the current source stays in place.
  EXPECT_EQ(offered->Disposals(), 1);
  EXPECT_EQ(offered->Starts(), 0);
  EXPECT_EQ(run.engine->LiveSource(), run.source);
  EXPECT_EQ(run.engine->LiveStatus(), LiveSourceStatus::Ok);
  // Stopped after far fewer than the 30 frames a Clip needs, so the stop reports an error instead
  // of a Clip.
  EXPECT_TRUE(run.engine->StopRecording(std::nullopt).Error().has_value()) << "a recording this short is not kept";
}

TEST(EngineRecordingTest, ALostLiveSourceDiscardsTheRecordingOnce) {
  RecordingEngine run;
  ASSERT_TRUE(run.engine->StartRecording().Ok());
  run.WaitForTicks(5);
  run.source->DisposeAsync();  // the camera stops sending
  const std::string discarded =
      "Recording stopped and discarded: the Live Source became unavailable, and a Clip with a gap cannot be used as "
      "a Stand-In.";
  // The loss is noticed only after more than 500 ms without a frame, so the test waits for the
  // event.
  ASSERT_TRUE(run.events->WaitForEvent("Problem: " + discarded));
  EXPECT_FALSE(run.engine->IsRecording()) << "published by the tick that discarded it";
  // The first stop after the discard returns its reason and uses it up; the next one gets the
  // ordinary refusal.
  EXPECT_EQ(run.engine->StopRecording(std::nullopt).Error(), discarded);
  EXPECT_EQ(run.engine->StopRecording(std::nullopt).Error(), "Not recording.");
  run.engine->DisposeAsync().Wait();  // waits for the clean-up
  EXPECT_TRUE(run.Videos().empty());
  EXPECT_TRUE(run.log.Contains("Discarded recording: " + discarded));
}

TEST(EngineRecordingTest, TheShutdownKeepsARunningRecordingAsAClip) {
  RecordingEngine run;
  ASSERT_TRUE(run.engine->StartRecording().Ok());
  // About 5 s of frames, well over the 30 needed, so the shutdown has a recording long enough to
  // keep.
  run.WaitForTicks(150);
  run.engine->DisposeAsync().Wait();
  // Matches only up to "Clip " because the rest of the name is made up by the engine.
  EXPECT_TRUE(run.log.Contains("Recording stopped at shutdown and saved as \"Clip "))
      << ::testing::PrintToString(run.log.Lines());
  EXPECT_EQ(run.Videos().size(), 1u);
}

TEST(EngineRecordingTest, ARecordingNeedsAnOkLiveSource) {
  TempFolder folder;
  LogLines log;
  auto engine =
      PelmorantEngine::StartAsync(TestOptions(folder), std::make_shared<FakeLiveSource>(), log.Callback()).Engine;
  // The fake source sends only when told to, so the status stays Starting.
  EXPECT_EQ(engine->StartRecording().Error(), "Cannot record: the Live Source is Starting.");
  engine->DisposeAsync().Wait();
}

}  // namespace
}  // namespace pelmorant
