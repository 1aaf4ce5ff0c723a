/*
 * Exports small projects to real files and measures the result: decoded pixels, sound levels and
 * the stream facts that ffprobe prints. The footage is made once for the suite with known luma or
 * a steady tone, so the expected value of a frame can be computed from its time. Builder registers
 * that footage, Local gives it real paths, and Export runs the export to its end before
 * DecodeExport, SoundLevel or ffprobe reads the output. The last two tests cover exports that stop
 * early, by cancellation or by a missing file, and must leave no output behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/edit/EditEngine.h"
#include "model/core/Cancellation.h"
#include "model/core/ThreadPool.h"
#include "model/edit/ProjectBuilder.h"
#include "model/edit/Timeline.h"
#include "model/time/Clock.h"
#include "platform/ffmpeg/AudioReader.h"
#include "platform/ffmpeg/MediaReader.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ProjectBuilder;

// A third of the footage's 30 pictures a second, so exported frame f shows time f / 10 and steps
// three source pictures at a time.
constexpr int kExportRate = 10;

// The exported pictures, each as its luma and chroma planes.
struct ExportedFrames {
  int Width = 0;
  int Height = 0;
  std::vector<std::vector<std::uint8_t>> Frames;

  // Rows are packed without padding, so the stride is Width.
  int Luma(std::size_t frame, int x, int y) const { return Frames[frame][std::size_t(y) * Width + x]; }
  // The U (plane 0) or V (plane 1) byte of the chroma block holding x, y.
  int Chroma(std::size_t frame, int x, int y, int plane) const {
    // In NV12 the luma plane is followed by rows of interleaved U and V, one row for two picture
    // rows. At 320x180 the block holding (160, 90) has its U at 57600 + 45 * 320 + 160 = 72160 and
    // its V one byte later. Clearing the lowest bit of x lands on U for odd columns too.
    return Frames[frame][std::size_t(Width) * Height + std::size_t(y / 2) * Width + std::size_t(x & ~1) + plane];
  }
};

ExportedFrames DecodeExport(const std::filesystem::path& path, int width, int height) {
  ExportedFrames decoded{width, height, {}};
  MediaReader reader(path, width, height);
  // One buffer is reused for all reads; push_back stores a copy of it, so earlier frames are not
  // overwritten.
  std::vector<std::uint8_t> frame(reader.FrameBytes());
  while (reader.ReadNv12(frame)) decoded.Frames.push_back(frame);
  return decoded;
}

// The RMS level of the exported sound from `from` to `to` seconds (both channels).
double SoundLevel(const std::filesystem::path& path, double from, double to) {
  AudioReader reader(path);
  // Counts single samples over all blocks read so far, with left and right interleaved. Halving it
  // gives the sample time, so position 2 * kRate is the start of second 1.
  std::int64_t position = 0;
  double sum = 0;
  std::int64_t count = 0;
  for (auto samples = reader.Read(); !samples.empty(); samples = reader.Read()) {
    for (std::size_t i = 0; i < samples.size(); ++i, ++position) {
      const double second = double(position / 2) / AudioReader::kRate;
      if (second >= from && second < to) {
        // The product is taken in double so that long sounds cannot overflow the sum.
        sum += double(samples[i]) * samples[i];
        ++count;
      }
    }
  }
  // Dividing by 32768 makes full scale 1.0. A window that holds no samples counts as silence
  // instead of dividing by zero.
  return count == 0 ? 0 : std::sqrt(sum / double(count)) / 32768.0;
}

class EditExportTest : public ::testing::Test {
 protected:
  // Most clips are encoded with -qp 0, which keeps their levels from drifting, so differences
  // measured later come from the export.
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    // Numbered pictures at 30 a second: picture n has luma 16 + 2n.
    testing::MakeNumberedClip(Path("n.mp4"), 60);
    // Numbered like "n" but in a transport stream, whose timestamps need not begin at zero.
    testing::MakeMedia(Path("ts.ts"),
                       "-f lavfi -i color=c=black:s=320x180:r=30 -vf \"geq=lum='16+2*N':cb=128:cr=128\" "
                       "-frames:v 30 -pix_fmt yuv420p -c:v libx264 -qp 0");
    // Grey 0xC0 is 192 of 255, which in limited range is 16 + 192 * 219 / 255, about 181. The
    // picture test expects 180 with a tolerance of 3.
    testing::MakeMedia(Path("q.mp4"),
                       "-f lavfi -i color=c=0xC0C0C0:s=160x120:r=30:d=1 -pix_fmt yuv420p -c:v libx264 -qp 0");
    // White is luma 235 in limited range, the value the blending test mixes with.
    testing::MakeMedia(Path("w.mp4"), "-f lavfi -i color=c=white:s=64x64:r=30:d=1 -pix_fmt yuv420p -c:v libx264 -qp 0");
    testing::MakeMedia(Path("s.m4a"),
                       "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -ac 2 -c:a aac -b:a 192k");
    testing::MakeMedia(Path("t.mp4"),
                       "-f lavfi -i color=c=gray:s=320x180:r=30:d=2 -f lavfi "
                       "-i sine=frequency=440:sample_rate=48000:duration=2 -pix_fmt yuv420p -c:v libx264 -c:a aac");
    // One colour as a camera clip stores it (BT.601, untagged) and as a BT.709-tagged file.
    testing::MakeMedia(Path("c601.mp4"),
                       "-f lavfi -i color=c=0x3070C0:s=320x180:r=30:d=1,format=rgb24 -vf scale=out_color_matrix=bt601 "
                       "-pix_fmt yuv420p -c:v libx264 -qp 0");
    testing::MakeMedia(Path("c709.mp4"),
                       "-f lavfi -i color=c=0x3070C0:s=320x180:r=30:d=1,format=rgb24 -vf scale=out_color_matrix=bt709 "
                       "-pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 "
                       "-c:v libx264 -qp 0");
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::filesystem::path Path(const std::string& name) { return *folder_ / name; }

  // Footage "n" numbered 320x180 2 s, "q" 4:3 grey 1 s, "w" white 1 s, "s" 2 s tone, "t" grey with
  // a tone, "ts" numbered transport stream 1 s, "c601"/"c709" one colour.
  static ProjectBuilder Builder() {
    return ProjectBuilder()
        .Video("n", 2, 320, 180, false)
        .Video("q", 1, 160, 120, false)
        .Video("w", 1, 64, 64, false)
        .Sound("s", 2)
        .Video("t", 2, 320, 180, true)
        .Video("ts", 1, 320, 180, false)
        .Video("c601", 1, 320, 180, false)
        .Video("c709", 1, 320, 180, false);
  }

  static Project Local(Project project) {
    // Project copies share their footage list through a pointer, so the list is copied before its
    // paths change; otherwise the caller's project would change too.
    auto footage = std::make_shared<std::vector<Footage>>(*project.Footage);
    for (Footage& item : *footage) {
      // Must agree with the file names made in SetUpTestSuite, so footage added there with another
      // extension needs a case here.
      const std::string extension = item.Id == "s" ? ".m4a" : item.Id == "ts" ? ".ts" : ".mp4";
      item.Path = Path(item.Id + extension).string();
    }
    project.Footage = footage;
    return project;
  }

  // Localises the project itself, so callers pass it straight from the builder. A failure or
  // cancellation inside the export reaches the caller as an exception.
  static void Export(const Project& project, const std::filesystem::path& output,
                     const std::optional<ShrinkPlan>& plan = std::nullopt, FractionProgress progress = {},
                     std::stop_token cancellation = {}) {
    ThreadPool pool(1);
    SystemClock clock;
    // Waiting here keeps the local pool and clock alive until the export has finished with them.
    SyncWait(EditEngine::ExportAsync(Local(project), output, RecordingQuality::Balanced, kExportRate,
                                     std::move(progress), cancellation, plan, pool, clock));
  }

  static testing::TempFolder* folder_;
};

testing::TempFolder* EditExportTest::folder_ = nullptr;

// The source picture on screen at a time is the last one that has begun, hence floor. The small
// addend keeps a product such as 8.9999999 at picture 9 instead of 8. At 0.5 s this is picture 15,
// with luma 16 + 30 = 46.
int NumberedLumaAt(double second) { return testing::NumberedLuma(int(std::floor(second * 30 + 1e-6))); }

TEST_F(EditExportTest, PicturesFollowTheTimeline) {
  constexpr int kBlack = 16;
  const struct {
    const char* name;
    Project project;
    // The luma expected at the frame's centre and at its left edge, frame by frame.
    std::function<int(int frame)> centre;
    // Kept apart from the centre because bars show only at the sides: 160x120 fits 320x180 as
    // 240x180, leaving 40 black columns on each side, and x = 2 lies in the left one.
    std::function<int(int frame)> edge;
  } cases[] = {
      {"main track from 5 s", Builder().VideoTrack("v").Piece("1", "n", "v", 5, 1, 0.5).Build(),
       [](int f) { return f < 50 ? kBlack : NumberedLumaAt(0.5 + (f - 50) / 10.0); },
       [](int f) { return f < 50 ? kBlack : NumberedLumaAt(0.5 + (f - 50) / 10.0); }},
      {"trimmed and split pieces",
       Builder().VideoTrack("v").Piece("1", "n", "v", 0, 0.5, 1).Piece("2", "n", "v", 0.5, 0.5, 0.2).Build(),
       [](int f) { return f < 5 ? NumberedLumaAt(1 + f / 10.0) : NumberedLumaAt(0.2 + (f - 5) / 10.0); },
       [](int f) { return f < 5 ? NumberedLumaAt(1 + f / 10.0) : NumberedLumaAt(0.2 + (f - 5) / 10.0); }},
      {"a 4:3 picture between bars",
       Builder().VideoTrack("v").Piece("1", "n", "v", 0, 0.5).Piece("2", "q", "v", 0.5, 0.5).Build(),
       [](int f) { return f < 5 ? NumberedLumaAt(f / 10.0) : 180; },
       [](int f) { return f < 5 ? NumberedLumaAt(f / 10.0) : kBlack; }},
      {"a transport stream from its first picture", Builder().VideoTrack("v").Piece("1", "ts", "v", 0, 0.5).Build(),
       [](int f) { return NumberedLumaAt(f / 10.0); }, [](int f) { return NumberedLumaAt(f / 10.0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name ends in .part, so the container format cannot be told from the extension.
    const std::filesystem::path output = *folder_ / "pictures.mp4.part";
    Export(c.project, output);
    const ExportedFrames frames = DecodeExport(output, 320, 180);
    // Timeline length in ticks times frames a second: the first case ends at 6 s, so it must give
    // 60 frames, of which the first 50 are black.
    const int count = int(std::lround(double(Timeline::Length(c.project).count()) * kExportRate / 1e7));
    // Stops the test on a mismatch, because the loop below indexes frames up to count.
    ASSERT_EQ(int(frames.Frames.size()), count);
    for (int f = 0; f < count; ++f) {
      // The tolerance of 3 allows for lossy encoding. Neighbouring exported frames of the numbered
      // clip differ by 6, so a frame taken from the wrong step still fails.
      EXPECT_NEAR(frames.Luma(std::size_t(f), 160, 90), c.centre(f), 3) << "frame " << f;
      EXPECT_NEAR(frames.Luma(std::size_t(f), 2, 90), c.edge(f), 3) << "frame " << f;
    }
    std::filesystem::remove(output);
  }
}

TEST_F(EditExportTest, AnUpperPictureIsBlendedInsideItsOddPlaceOnly) {
  const Project project = Builder()
                              .VideoTrack("v")
                              .VideoTrack("u")
                              .Piece("1", "n", "v", 0, 0.5)
                              .Piece("2", "w", "u", 0, 0.5)
                              .With([](Segment& s) {
                                // Odd position and size do not line up with the 2x2 chroma blocks.
                                // The picture covers x 33 to 83 and y 21 to 61.
                                s.Place = PixelRect{33, 21, 51, 41};
                                s.Opacity = 0.5;
                              })
                              .Build();
  const std::filesystem::path output = *folder_ / "upper.mp4";
  Export(project, output);
  const ExportedFrames frames = DecodeExport(output, 320, 180);
  ASSERT_EQ(frames.Frames.size(), 5u);
  for (std::size_t f = 0; f < frames.Frames.size(); ++f) {
    // Half opacity gives the rounded mean of the picture below and white: frame 0 has 16 below, so
    // (16 + 235 + 1) / 2 = 126.
    const int under = NumberedLumaAt(double(f) / 10.0);
    EXPECT_NEAR(frames.Luma(f, 58, 41), (under + 235 + 1) / 2, 3) << f;
    EXPECT_NEAR(frames.Luma(f, 38, 26), (under + 235 + 1) / 2, 3) << f;
    EXPECT_NEAR(frames.Luma(f, 200, 120), under, 3) << f;
    // This point and the next lie just beyond the top-left and bottom-right corners, so a place
    // that grew or shifted by a few pixels would fail.
    EXPECT_NEAR(frames.Luma(f, 31, 19), under, 3) << f;
    EXPECT_NEAR(frames.Luma(f, 86, 63), under, 3) << f;
  }
}

TEST_F(EditExportTest, OneColourFromACameraClipAndABt709FileDecodesAlike) {
  const Project project =
      Builder().VideoTrack("v").Piece("1", "c601", "v", 0, 0.3).Piece("2", "c709", "v", 0.3, 0.3).Build();
  const std::filesystem::path output = *folder_ / "colour.mp4";
  Export(project, output);
  const ExportedFrames frames = DecodeExport(output, 320, 180);
  // Each piece gives three frames, 0 to 2 from "c601" and 3 to 5 from "c709". Frames 1 and 4 are
  // compared because they are the middle ones, away from the cut.
  ASSERT_EQ(frames.Frames.size(), 6u);
  EXPECT_NEAR(frames.Luma(1, 160, 90), frames.Luma(4, 160, 90), 2);
  // Luma alone could agree by chance; a wrong matrix also moves U and V.
  for (const int plane : {0, 1}) EXPECT_NEAR(frames.Chroma(1, 160, 90, plane), frames.Chroma(4, 160, 90, plane), 2);
  // ffprobe prints fields in its own order, not the order asked for, so the range ("tv", meaning
  // limited) comes first.
  EXPECT_EQ(testing::RunFfprobe("-select_streams v -show_entries stream=color_space,color_range,color_primaries "
                                "-of csv=p=0 " +
                                testing::Quote(output)),
            "tv,bt709,bt709\n");
}

TEST_F(EditExportTest, SoundIsTrimmedDelayedScaledAndPaddedToTheTimeline) {
  // The picture ends at 0.5 s, where the tone begins and runs to 1.5 s, so the sound has to be
  // delayed and the pictures have to go on in black.
  const auto withTone = [](double volume, bool muted) {
    return Builder()
        .VideoTrack("v")
        .AudioTrack("a", muted)
        .Piece("1", "n", "v", 0, 0.5)
        .Piece("2", "s", "a", 0.5, 1.0, 0.5)
        .With([volume](Segment& s) { s.Volume = volume; })
        .Build();
  };
  // The windows passed in keep at least 0.05 s away from the tone's start and end, because AAC
  // smears an edge over neighbouring samples.
  const auto level = [](const Project& project, double from, double to) {
    const std::filesystem::path output = *folder_ / "sound.mp4";
    Export(project, output);
    const double measured = SoundLevel(output, from, to);
    std::filesystem::remove(output);
    return measured;
  };
  const double full = level(withTone(1.0, false), 0.7, 1.4);
  // The tone is steady, so a window well inside it gives the same level wherever it is taken, and
  // the source file can serve as the reference.
  EXPECT_NEAR(full, SoundLevel(Path("s.m4a"), 1.2, 1.9), 0.01);
  EXPECT_LT(level(withTone(1.0, false), 0.0, 0.45), 0.005);
  // Compared as a ratio to the full level, so the check does not depend on how loud the generated
  // tone is.
  EXPECT_NEAR(level(withTone(0.5, false), 0.7, 1.4) / full, 0.5, 0.05);
  // A muted track must still export, with silence over the whole timeline.
  EXPECT_LT(level(withTone(1.0, true), 0.0, 1.5), 0.005);
  // No video track: black pictures, the sound kept.
  const Project soundOnly = Builder().AudioTrack("a").Piece("1", "s", "a", 0, 1).Build();
  EXPECT_NEAR(level(soundOnly, 0.2, 0.9) / full, 1.0, 0.1);
  // A picture without sound on an audio track adds nothing.
  const Project silentPicture = Builder().AudioTrack("a").Piece("1", "n", "a", 0, 1).Build();
  EXPECT_LT(level(silentPicture, 0.0, 1.0), 0.005);
  // A picture with sound on an audio track is heard.
  const Project soundPicture = Builder().AudioTrack("a").Piece("1", "t", "a", 0, 1).Build();
  EXPECT_GT(level(soundPicture, 0.2, 0.9), 0.05);
}

// Without a plan, a project with no sound still gets an AAC stream; with a plan, that stream is
// left out. The plan also sets the frame size, here 160x90 instead of 320x180.
TEST_F(EditExportTest, StreamsFollowThePlan) {
  const Project withSound =
      Builder().VideoTrack("v").AudioTrack("a").Piece("1", "n", "v", 0, 1).Piece("2", "s", "a", 0, 1).Build();
  const Project withoutSound = Builder().VideoTrack("v").Piece("1", "n", "v", 0, 1).Build();
  const struct {
    const char* name;
    Project project;
    std::optional<ShrinkPlan> plan;
    std::string video;
    // An empty string expects ffprobe to find no audio stream at all.
    std::string audio;
  } cases[] = {
      {"no plan", withSound, std::nullopt, "h264,320,180,10/1\n", "aac,48000,2\n"},
      {"no plan, no sound", withoutSound, std::nullopt, "h264,320,180,10/1\n", "aac,48000,2\n"},
      {"a plan", withSound, ShrinkPlan{160, 90, 200'000}, "h264,160,90,10/1\n", "aac,48000,2\n"},
      {"a plan, no sound", withoutSound, ShrinkPlan{160, 90, 200'000}, "h264,160,90,10/1\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path output = *folder_ / "streams.mp4";
    Export(c.project, output, c.plan);
    const std::string quoted = testing::Quote(output);
    EXPECT_EQ(testing::RunFfprobe(
                  "-select_streams v -show_entries stream=codec_name,width,height,r_frame_rate -of csv=p=0 " + quoted),
              c.video);
    EXPECT_EQ(testing::RunFfprobe(
                  "-select_streams a -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 " + quoted),
              c.audio);
    // Silence takes far less than the rate asked for; a heard tone takes about that rate.
    if (c.project.Segments->size() > 1) {
      // stod stops at the newline that ends ffprobe's output.
      const double rate =
          std::stod(testing::RunFfprobe("-select_streams a -show_entries stream=bit_rate -of csv=p=0 " + quoted));
      EXPECT_NEAR(rate, c.plan ? 128'000 : 192'000, 40'000);
    }
    std::filesystem::remove(output);
  }
}

// The stop is requested from inside the first progress call, so the export must notice it before
// it reports again.
TEST_F(EditExportTest, CancellingFromTheProgressLeavesNoFile) {
  const Project project = Builder().VideoTrack("v").Piece("1", "n", "v", 0, 1).Build();
  const std::filesystem::path output = *folder_ / "cancelled.mp4.part";
  std::stop_source stop;
  std::vector<double> reported;
  EXPECT_THROW(Export(
                   project, output, std::nullopt,
                   [&](double fraction) {
                     reported.push_back(fraction);
                     stop.request_stop();
                   },
                   stop.get_token()),
               OperationCanceled);
  // The project is 1 s long, 10 frames, so the first report is 0.1 and a second one would show
  // that the export went on after the stop.
  EXPECT_EQ(reported, std::vector<double>{0.1});
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(EditExportTest, AMissingFootageFileFailsNamingItBeforeWriting) {
  Project project = Builder().VideoTrack("v").Piece("1", "n", "v", 0, 1).Build();
  // The paths are set here and ExportAsync is called directly, because Export would run Local
  // again and put the good path back.
  project = Local(project);
  // Entry 0 is "n", the first footage that Builder adds and the one the piece uses. Reordering
  // Builder would break this.
  auto footage = std::make_shared<std::vector<Footage>>(*project.Footage);
  (*footage)[0].Path = Path("gone.mp4").string();
  project.Footage = footage;
  const std::filesystem::path output = *folder_ / "missing.mp4";
  ThreadPool pool(1);
  SystemClock clock;
  try {
    SyncWait(EditEngine::ExportAsync(project, output, RecordingQuality::Balanced, kExportRate, {}, {}, std::nullopt,
                                     pool, clock));
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Could not open " + Path("gone.mp4").string() + ": No such file or directory");
  }
  // Footage has to be opened before the output is created, or a failed export would leave an empty
  // file.
  EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace pelmorant
