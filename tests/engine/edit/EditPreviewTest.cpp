/*
 * Tests the edit preview end to end: clips with known frame numbers and a sine are generated, a
 * project is loaded into the engine, and the player's picture, position, state and sound are read
 * back. The grey of a frame encodes its number, so a pixel tells which source frame was shown.
 * Sound is judged by recording the speaker monitor of a private sound server. The media files are
 * made once for the suite and shared, while the engine, pool and log are new for each fixture
 * test. Waits on playback poll a condition with a time limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/edit/EditEngine.h"
#include "engine/edit/PreviewPlayer.h"
#include "model/core/ThreadPool.h"
#include "model/edit/ProjectBuilder.h"
#include "platform/audio/SoundRecordStream.h"
#include "platform/audio/SoundServer.h"
#include "support/MediaFiles.h"
#include "support/PrivateSoundServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ProjectBuilder;
using testing::Seconds;

// The loudest sample the private server's speakers played while something ran.
class SpeakerMonitor {
 public:
  // PeakUntil copies the packet bytes straight into floats, so the format asked for here has to
  // stay float32le; a peak does not depend on the rate or the channel count.
  SpeakerMonitor() : stream_(server_, "speakers.monitor", SoundStreamFormat{"float32le", 48000, 2}) {}

  // Reads what the monitor carries until `done` holds (at most 20 s); the loudest sample.
  float PeakUntil(const std::function<bool()>& done) {
    float peak = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is asked on this thread between two drains, so whatever it reads must be
    // readable while playback goes on elsewhere. At the deadline the peak so far is returned, with
    // no sign of the timeout.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      stream_.Drain([&peak](const SoundPacket& packet) {
        // The bound admits whole samples only: 10 bytes give the samples at 0 and 4 and leave out
        // the last two bytes.
        for (std::size_t i = 0; i + sizeof(float) <= packet.Bytes.size(); i += sizeof(float)) {
          float sample = 0;
          // Copied rather than cast, because the packet's bytes need not be aligned for a float.
          std::memcpy(&sample, packet.Bytes.data() + i, sizeof sample);
          peak = std::max(peak, std::abs(sample));
        }
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return peak;
  }

 private:
  // Must stay declared before the stream, whose constructor takes it; it is then also destroyed
  // after the stream.
  SoundServer server_;
  SoundRecordStream stream_;
};

// The numbered frame a picture shows at (x, y): grey 2n x 255 / 219 (black reads as frame 0).
int FrameAt(const PreviewPicture& picture, int x, int y) {
  // Four bytes a pixel with blue first; in a grey frame one channel is enough. Pixel (240, 135) of
  // a picture 320 wide starts at byte (135 x 320 + 240) x 4 = 173760.
  const std::uint8_t blue = picture.Bgra[(std::size_t(y) * std::size_t(picture.Size.Width) + std::size_t(x)) * 4];
  // A byte of 70 gives 70 x 219 / 255 / 2 = 30.06, so frame 30. Neighbouring frames lie about 2.3
  // grey steps apart, so a value one step off still rounds to the right number.
  return int(std::lround(blue * 219.0 / 255.0 / 2.0));
}

// A 3 s project of 320x180: "a" (numbered, 2 s) then "b" (numbered, 4:3, letterboxed) on the
// main track; "u" (numbered from 1.5 s) over the top-left quarter from 0.5 s to 1.5 s; a sine
// under all of it.
class EditPreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    // At 30 frames a second, 90 frames last 3 s.
    testing::MakeNumberedClip(Path("a.mp4"), 90);
    testing::MakeNumberedClip(Path("b.mp4"), 30, "240x180");
    testing::MakeNumberedClip(Path("u.mp4"), 90);
    testing::MakeMedia(Path("s.m4a"), "-f lavfi -i sine=sample_rate=48000:frequency=440:duration=4 -c:a aac");
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::filesystem::path Path(const std::string& name) { return *folder_ / name; }

  static Project Numbered() {
    // The numbers of a piece are its start in the project, its length and, if given, where in the
    // source it begins. Piece 3 starts at 0.5 s and reads "u" from 1.5 s, so at project time 1.0 s
    // it shows "u" at 2.0 s, which is frame 60.
    return testing::WithFilesIn(ProjectBuilder()
                                    .Video("a", 3, 320, 180, false)
                                    .Video("b", 1, 240, 180, false)
                                    .Video("u", 3, 320, 180, false)
                                    .Sound("s", 4)
                                    .VideoTrack("v")
                                    .VideoTrack("w")
                                    .AudioTrack("t")
                                    .Piece("1", "a", "v", 0, 2)
                                    .Piece("2", "b", "v", 2, 1)
                                    .Piece("3", "u", "w", 0.5, 1, 1.5)
                                    .With([](Segment& s) {
                                      // Covers x 0 to 159 and y 0 to 89: the test point (40, 20)
                                      // lies inside it, and (10, 90) just below it on the main
                                      // picture.
                                      s.Place = PixelRect{0, 0, 160, 90};
                                    })
                                    .Piece("4", "s", "t", 0, 3)
                                    .Build(),
                                folder_->Path());
  }

  // Waits (at most 20 s) until `done` holds.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tried before the clock, so one that already holds returns without sleeping.
    // A timeout gives false and fails nothing by itself; the caller has to assert on the result.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Members are built in this order and destroyed in reverse: the sound server exists before the
  // engine, and the engine goes before the log, its lock and the pool, all of which it uses.
  testing::PrivateSoundServer sound_;
  ThreadPool pool_{2};
  std::vector<std::string> log_;
  std::mutex logLock_;
  EditEngine engine_{pool_, [this](const std::string& line) {
                       std::lock_guard lock(logLock_);
                       log_.push_back(line);
                     }};

  static testing::TempFolder* folder_;
};

testing::TempFolder* EditPreviewTest::folder_ = nullptr;

TEST_F(EditPreviewTest, SeeksShowTheExactFrameWithLetterboxAndUpperPicture) {
  SyncWait(engine_.LoadAsync(Numbered()));
  const auto& player = *engine_.Player();
  EXPECT_EQ(player.State(), PreviewPlayerState::Paused);
  EXPECT_FALSE(player.IsMuted());
  // At 2.5 s the main track is 0.5 s into "b", frame 15, whose 240 columns sit between black bars
  // 40 wide. At 0.7 s the upper piece is 0.2 s in, so "u" is at 1.7 s, frame 51. At 1.9 s the
  // upper piece has ended, and the corner shows "a" again, frame 57.
  const struct {
    double at;
    int centre;  // at (240, 135): the main picture
    int corner;  // at (40, 20): the upper picture where it shows
    int side;    // at (10, 90): black (0) beside a letterboxed picture
  } cases[] = {
      {0.0, 0, 0, 0},    {1.0, 30, 60, 30}, {1.0 + 1.0 / 30, 31, 61, 31}, {0.4, 12, 12, 12},
      {1.9, 57, 57, 57}, {2.5, 15, 15, 0},  {2.0 + 2.0 / 30, 2, 2, 0},    {0.7, 21, 51, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    SyncWait(engine_.SeekAsync(Seconds(c.at)));
    const auto picture = player.LatestPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Size, (PixelSize{320, 180}));
    EXPECT_EQ(picture->Time, Seconds(c.at));
    EXPECT_EQ(player.Position(), Seconds(c.at));
    EXPECT_EQ(FrameAt(*picture, 240, 135), c.centre);
    EXPECT_EQ(FrameAt(*picture, 40, 20), c.corner);
    EXPECT_EQ(FrameAt(*picture, 10, 90), c.side);
  }
}

TEST(EditPreviewPictureBoundTest, PicturesShrinkToFitTheBoundKeepingTheirShape) {
  // The smaller of the two ratios scales both sides: 1920x1080 in 1000x400 shrinks by 400 / 1080
  // to 711x400. A picture that already fits is not enlarged, a side never falls below 1 (4000x2
  // gives 100x1), and a bound of 0x0 means no bound.
  const struct {
    PixelSize Picture, Bound, Within;
  } cases[] = {
      {{1920, 1080}, {960, 540}, {960, 540}},  {{4096, 4096}, {960, 540}, {540, 540}},
      {{320, 180}, {960, 540}, {320, 180}},    {{1920, 1080}, {0, 0}, {1920, 1080}},
      {{1920, 1080}, {1000, 400}, {711, 400}}, {{4000, 2}, {100, 100}, {100, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureWithin(c.Picture, c.Bound), c.Within) << c.Bound.ToString();
}

TEST_F(EditPreviewTest, APictureBoundShowsThePausedPictureAgainSmaller) {
  SyncWait(engine_.LoadAsync(Numbered()));
  auto& player = *engine_.Player();
  SyncWait(engine_.SeekAsync(Seconds(1.0)));
  player.SetPictureBound({160, 90});
  // Nothing here awaits the redraw, so the new size is polled for. No seek is made: the paused
  // picture itself has to come again.
  ASSERT_TRUE(WaitFor([&] { return player.LatestPicture()->Size == PixelSize{160, 90}; }));
  const auto small = player.LatestPicture();
  EXPECT_EQ(small->Time, Seconds(1.0));
  EXPECT_EQ(small->Bgra.size(), 160u * 90u * 4u);
  // Scaling costs the greys a little precision: within a frame number.
  EXPECT_NEAR(FrameAt(*small, 120, 67), 30, 1);
  // Points are halved with the picture: (40, 20) in the full frame is (20, 10) here.
  EXPECT_NEAR(FrameAt(*small, 20, 10), 60, 1);
  // Seeks keep the bound; a bound without area gives the frame size again.
  SyncWait(engine_.SeekAsync(Seconds(0.4)));
  EXPECT_EQ(player.LatestPicture()->Size, (PixelSize{160, 90}));
  EXPECT_NEAR(FrameAt(*player.LatestPicture(), 120, 67), 12, 1);
  player.SetPictureBound({});
  ASSERT_TRUE(WaitFor([&] { return player.LatestPicture()->Size == PixelSize{320, 180}; }));
}

TEST_F(EditPreviewTest, PlayingReportsThePositionAndSounds) {
  // Recording starts before the project is loaded, so the start of the sound is not missed.
  SpeakerMonitor monitor;
  std::atomic<int> playingReports{0};
  std::atomic<int> pausedReports{0};
  // The conditional picks the counter that is then raised; both are atomic so that reports may
  // arrive on another thread.
  engine_.PlaybackChanged().Subscribe([&](TimeSpan, bool playing) { (playing ? playingReports : pausedReports)++; });
  SyncWait(engine_.LoadAsync(Numbered()));
  const auto player = engine_.Player();
  player->Play();
  const float peak = monitor.PeakUntil([&] { return player->Position() >= Seconds(1); });
  // Loading may have reported a pause already, so the count is taken before Pause and the wait
  // asks for one more than that.
  const int pausedBefore = pausedReports.load();
  player->Pause();
  ASSERT_TRUE(WaitFor([&] { return pausedReports.load() > pausedBefore; }));
  EXPECT_EQ(player->State(), PreviewPlayerState::Paused);
  EXPECT_GE(playingReports.load(), 5);
  EXPECT_GT(peak, 0.1f);
  // An engine that finds no sound output logs a line, so an empty log also shows that one was
  // found.
  EXPECT_TRUE(log_.empty());
}

TEST_F(EditPreviewTest, PlayIntoIsQuietAndSilentAndRestoresMuting) {
  SpeakerMonitor monitor;
  // Loading and the pause at the end report as usual; playing is never reported.
  std::atomic<int> reports{0};
  // Paused reports add 0, so this counts only reports that claim to be playing.
  engine_.PlaybackChanged().Subscribe([&](TimeSpan, bool playing) { reports += playing ? 1 : 0; });
  SyncWait(engine_.LoadAsync(Numbered()));
  const auto player = engine_.Player();
  std::atomic<bool> done{false};
  // The blocking wait runs on its own thread, which leaves this one free to drain the monitor
  // until playing has ended.
  std::thread playing([&] {
    SyncWait(engine_.PlayIntoAsync(Seconds(1)));
    done = true;
  });
  const float peak = monitor.PeakUntil([&] { return done.load(); });
  playing.join();
  EXPECT_EQ(reports.load(), 0);
  // Exact zero: one sample that is not silent during the run would fail this.
  EXPECT_EQ(peak, 0.0f);
  EXPECT_EQ(player->State(), PreviewPlayerState::Paused);
  EXPECT_FALSE(player->IsMuted());
  EXPECT_GE(player->Position(), Seconds(1.05));
  // Muting set beforehand has to survive, so the player must return to its earlier state and not
  // simply unmute at the end.
  player->SetMuted(true);
  SyncWait(engine_.PlayIntoAsync(Seconds(1.2)));
  EXPECT_TRUE(player->IsMuted());
}

TEST_F(EditPreviewTest, PlayIntoATargetBehindPausesAtOnceAndPastTheEndStopsAtTheEnd) {
  SyncWait(engine_.LoadAsync(Numbered()));
  const auto player = engine_.Player();
  SyncWait(engine_.SeekAsync(Seconds(2)));
  SyncWait(engine_.PlayIntoAsync(Seconds(1)));
  EXPECT_EQ(player->State(), PreviewPlayerState::Paused);
  // The target lies behind the position, so playing must stop almost where it began, at 2 s,
  // without going back to 1 s or on to the end.
  EXPECT_LT(player->Position(), Seconds(2.1));
  SyncWait(engine_.SeekAsync(Seconds(2.5)));
  SyncWait(engine_.PlayIntoAsync(Seconds(10)));
  EXPECT_EQ(player->State(), PreviewPlayerState::Paused);
  // The project is 3 s long, so the target of 10 s is never reached; 10 ms are allowed for where
  // the end is reported.
  EXPECT_GE(player->Position(), Seconds(2.99));
}

TEST_F(EditPreviewTest, EmptyProjectsEmptyThePlayerAndAMissingFileFailsTheLoad) {
  SyncWait(engine_.LoadAsync(Numbered()));
  const auto player = engine_.Player();
  EXPECT_TRUE(player->HasSource());
  SyncWait(engine_.LoadAsync(std::nullopt));
  EXPECT_FALSE(player->HasSource());
  // Loaded again so that the source is there to be lost; otherwise the next check would pass on
  // the empty player left by the load before.
  SyncWait(engine_.LoadAsync(Numbered()));
  // The piece has length 0, so the project has a track and a piece but nothing to play, and counts
  // as empty.
  const Project zero = ProjectBuilder().Video("a", 3).VideoTrack("v").Piece("1", "a", "v", 0, 0).Build();
  SyncWait(engine_.LoadAsync(zero));
  EXPECT_FALSE(player->HasSource());
  // With no source, seeking and playing still complete, and the state stays None.
  SyncWait(engine_.SeekAsync(Seconds(1)));
  SyncWait(engine_.PlayIntoAsync(Seconds(1)));
  EXPECT_EQ(player->State(), PreviewPlayerState::None);
  SyncWait(engine_.LoadAsync(Numbered()));
  const Project missing = ProjectBuilder().Video("absent", 3).VideoTrack("v").Piece("1", "absent", "v", 0, 1).Build();
  EXPECT_THROW(SyncWait(engine_.LoadAsync(missing)), std::runtime_error);
  // A failed load does not keep the project that was open before it.
  EXPECT_FALSE(player->HasSource());
}

TEST_F(EditPreviewTest, APreviewThatCannotBeReadFailsTheLoadNamingWhy) {
  Project project = Numbered();
  // The footage list is held through a shared pointer, so a copy is changed and put in its place.
  auto footage = std::make_shared<std::vector<Footage>>(*project.Footage);
  // A sound file as the main picture: it opens, but has no picture to show.
  (*footage)[0].Path = Path("s.m4a").string();
  project.Footage = footage;
  try {
    SyncWait(engine_.LoadAsync(project));
    FAIL() << "the preview opened";
  } catch (const std::runtime_error& error) {
    // A search that may only start at index 0 finds 0 or nothing, so this compares the beginning
    // and leaves the rest of the message open.
    EXPECT_EQ(std::string(error.what()).rfind("The preview did not open: SourceNotSupported ", 0), 0u) << error.what();
  }
  EXPECT_FALSE(engine_.Player()->HasSource());
}

TEST_F(EditPreviewTest, AfterCloseEveryOperationReturnsAtOnce) {
  SyncWait(engine_.LoadAsync(Numbered()));
  SyncWait(engine_.DisposeAsync());
  EXPECT_TRUE(engine_.IsClosed());
  const auto player = engine_.Player();
  EXPECT_TRUE(player->IsClosed());
  SyncWait(engine_.LoadAsync(Numbered()));
  SyncWait(engine_.SeekAsync(Seconds(1)));
  SyncWait(engine_.PlayIntoAsync(Seconds(2)));
  player->Play();
  EXPECT_EQ(player->State(), PreviewPlayerState::None);
  // Closing again, either way, has to be harmless; the fixture also destroys the engine
  // afterwards.
  engine_.Dispose();
  SyncWait(engine_.DisposeAsync());
}

TEST_F(EditPreviewTest, ClosingDuringPlaybackFromAReportOrAnotherThreadIsClean) {
  // Even rounds close from within a report as well as from the thread, and rounds 0 and 3 also
  // seek meanwhile. Round 0 therefore has all three at once, and rounds 1 and 5 the thread alone.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    auto engine = std::make_shared<EditEngine>(pool_);
    std::atomic<int> reports{0};
    const bool fromReport = round % 2 == 0;
    // The handler holds the engine weakly: a shared pointer kept in the engine's own subscription
    // would keep it alive for good.
    engine->PlaybackChanged().Subscribe(
        [&reports, engine = std::weak_ptr<EditEngine>(engine), fromReport](TimeSpan, bool) {
          // The count passes 2 once, so a single report does the closing, from inside its own
          // callback.
          if (++reports == 2 && fromReport) {
            if (const auto owner = engine.lock()) owner->Dispose();
          }
        });
    SyncWait(engine->LoadAsync(Numbered()));
    engine->Player()->Play();
    ASSERT_TRUE(WaitFor([&] { return reports.load() >= 2; }));
    std::thread closer([engine] { engine->Dispose(); });
    if (round % 3 == 0) SyncWait(engine->SeekAsync(Seconds(1)));
    closer.join();
    EXPECT_TRUE(engine->IsClosed());
    // Once closed, the engine may not report any more: the count has to stand still for 120 ms.
    const int after = reports.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(reports.load(), after);
  }
}

TEST(EditPreviewWithoutSoundTest, PlaysSilentlyAndSaysSoOnce) {
  testing::TempFolder folder;
  // Names a socket in the new, empty folder, so no sound server answers there. It is set before
  // the engine is made.
  const testing::ScopedEnvironment environment({{"PULSE_SERVER", "unix:" + (folder / "none").string()}});
  testing::MakeNumberedClip(folder / "a.mp4", 30);
  ThreadPool pool(1);
  std::vector<std::string> log;
  std::mutex lock;
  EditEngine engine(pool, [&](const std::string& line) {
    std::lock_guard hold(lock);
    log.push_back(line);
  });
  const Project project = testing::WithFilesIn(
      ProjectBuilder().Video("a", 1, 320, 180, false).VideoTrack("v").Piece("1", "a", "v", 0, 1).Build(),
      folder.Path());
  SyncWait(engine.LoadAsync(project));
  // Each round seeks back to 0.5 s so that the target of 0.8 s lies ahead again; the second shows
  // that the missing sound is not logged twice.
  for (int round = 0; round < 2; ++round) {
    SyncWait(engine.SeekAsync(Seconds(0.5)));
    SyncWait(engine.PlayIntoAsync(Seconds(0.8)));
    EXPECT_GE(engine.Player()->Position(), Seconds(0.85));
  }
  // The engine is still alive here and could log, so the list is read under the lock.
  std::lock_guard hold(lock);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Edit: the preview plays without sound: no sound output (", 0), 0u) << log[0];
}

}  // namespace
}  // namespace pelmorant
