/*
 * Checks the background effect from choosing a mode to the finished NV12 frame. SetMode starts the
 * loading of a segmenter through a factory, and Process then combines the frame with its blurred
 * copy or a picture according to the mask. Tests of the mask's geometry use a tiny real model, and
 * those of counts, failures and mask values use a scripted segmenter. Where the output depends on
 * the model, WaitLoaded must come between SetMode and Process.
 */
#include "engine/background/BackgroundEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/background/BackgroundImage.h"
#include "engine/background/BackgroundTestKit.h"
#include "engine/background/OnnxSegmenter.h"
#include "model/core/ArgumentError.h"
#include "model/core/FileNotFoundError.h"
#include "platform/onnx/OnnxRuntimeFiles.h"
#include "support/Files.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"
#include "support/TestModels.h"

namespace pelmorant {
namespace {

using namespace testing;
using Frame = std::vector<std::uint8_t>;

// Columns well inside the left (person) and the right (background) half of the test model's
// mask, away from where the enlarged mask passes from one to the other at x = 960.
constexpr int kLeftEnd = 940;
constexpr int kRightStart = 980;

// Whether `actual` equals `expected` in columns [from, to) of every luma and chroma row.
::testing::AssertionResult SameColumns(const Frame& actual, const Frame& expected, int from, int to) {
  // One loop serves both planes: a chroma row holds interleaved U and V at half the horizontal
  // resolution, so it is as many bytes wide as a luma row and covers the same columns.
  for (int row = 0; row < kNv12Rows; ++row) {
    const std::size_t start = std::size_t(row) * kNv12Pitch;
    for (int x = from; x < to; ++x) {
      if (actual[start + x] != expected[start + x]) {
        return ::testing::AssertionFailure() << "row " << row << " column " << x << ": " << int(actual[start + x])
                                             << " instead of " << int(expected[start + x]);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class BackgroundEffectTest : public ::testing::Test {
 protected:
  void SetUp() override { OnnxRuntimeFiles::LoadBeside(OnnxRuntimeFolder()); }

  std::shared_ptr<BackgroundEffect> Effect(BackgroundEffect::SegmenterFactory factory) {
    return BackgroundEffect::Create(std::move(factory), reports_.Callback(), pool_);
  }
  // An effect on the tiny portrait model, whose mask is the left half of the picture.
  std::shared_ptr<BackgroundEffect> PortraitEffect() {
    MakeTestModel("portrait", folder_ / "ai" / OnnxSegmenter::kModelFile);
    // The folder is captured by value, so the factory does not depend on the fixture when it runs
    // later.
    return Effect([folder = folder_ / "ai"] { return OnnxSegmenter::Load(folder); });
  }
  std::shared_ptr<BackgroundEffect> ScriptedEffect() {
    // The segmenter shares the script with the fixture, so a test can alter the mask value or the
    // failure between frames and read the number of runs.
    return Effect([script = script_] { return std::make_unique<ScriptedSegmenter>(script); });
  }
  // Throws when the loading failed, which the tests of broken models rely on.
  void WaitLoaded(BackgroundEffect& effect) { SyncWait(effect.Loaded(*pool_)); }
  Frame Process(BackgroundEffect& effect) {
    // A new zeroed buffer for each call keeps the result of an earlier frame from passing as this
    // one's.
    Frame output(kNv12FrameBytes);
    EXPECT_TRUE(effect.Process(Nv12View::FromFrame(frame_), output));
    return output;
  }
  // The frame blurred as the effect blurs it.
  Frame Blurred(std::int32_t strength) {
    // The expected picture comes from the compositor itself, so comparisons with it test where the
    // blur is applied and how strongly, not how the blur looks.
    Frame blurred(kNv12FrameBytes);
    BackgroundCompositor().Blur(Nv12View::FromFrame(frame_), blurred, strength);
    return blurred;
  }

  TempFolder folder_;
  // Before the pool, so that a loading the pool still ends can report.
  LogLines reports_;
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(1, "effect test");
  std::shared_ptr<ScriptedSegmenter::Script> script_ = std::make_shared<ScriptedSegmenter::Script>();
  Frame frame_ = StripedFrame();
};

TEST_F(BackgroundEffectTest, BlurKeepsThePersonSharpAndBlursTheRest) {
  const auto effect = PortraitEffect();
  effect->SetMode(BackgroundMode::Blur);
  WaitLoaded(*effect);
  const Frame output = Process(*effect);
  EXPECT_TRUE(SameColumns(output, frame_, 0, kLeftEnd));
  const Frame blurred = Blurred(100);
  EXPECT_TRUE(SameColumns(output, blurred, kRightStart, kNv12Width));
  // Guards the check above, which would prove nothing if blurring left these columns unchanged.
  EXPECT_FALSE(SameColumns(blurred, frame_, kRightStart, kNv12Width));
  EXPECT_TRUE(reports_.Lines().empty());
}

TEST_F(BackgroundEffectTest, APictureFillsTheBackgroundCroppedToTheFrameShape) {
  // 2000x1000: its centred 16:9 part is 1778x1000 from column 111, which is all blue; the 111
  // columns on either side are red and must not show.
  std::vector<std::uint8_t> bgra(2000 * 1000 * 4);
  for (int y = 0; y < 1000; ++y) {
    for (int x = 0; x < 2000; ++x) {
      std::uint8_t* p = &bgra[(std::size_t(y) * 2000 + x) * 4];
      // The right red edge starts at 111 + 1778 = 1889.
      const bool middle = x >= 111 && x < 1889;
      // Pixels are in B, G, R, A order; green keeps the 0 the vector was filled with.
      p[0] = middle ? 255 : 0;
      p[2] = middle ? 0 : 255;
      p[3] = 255;
    }
  }
  WritePng(folder_ / "wall.png", 2000, 1000, bgra);
  const Result<Frame> picture = BackgroundImage::Load(folder_ / "wall.png");
  ASSERT_TRUE(picture.Ok()) << *picture.Error();
  ASSERT_EQ(picture.Value().size(), kNv12FrameBytes);
  // Blue everywhere: BT.601 limited range of (0, 0, 255).
  EXPECT_TRUE(SameColumns(picture.Value(), PlainFrame(41, 240, 110), 0, kNv12Width));

  const auto effect = PortraitEffect();
  effect->SetMode(BackgroundMode::Image, picture.Value());
  WaitLoaded(*effect);
  const Frame output = Process(*effect);
  EXPECT_TRUE(SameColumns(output, frame_, 0, kLeftEnd));
  EXPECT_TRUE(SameColumns(output, picture.Value(), kRightStart, kNv12Width));
}

TEST_F(BackgroundEffectTest, OffLeavesTheFrameAlone) {
  const auto effect = ScriptedEffect();
  // The 7s are a marker: they must survive, as Process returns false without writing to the
  // output.
  Frame output(kNv12FrameBytes, 7);
  EXPECT_FALSE(effect->Process(Nv12View::FromFrame(frame_), output));
  EXPECT_EQ(output, Frame(kNv12FrameBytes, 7));
  // Without a wait in between, the loading may still be under way when the mode goes back to Off,
  // and frames must be left alone all the same.
  effect->SetMode(BackgroundMode::Blur);
  effect->SetMode(BackgroundMode::Off);
  EXPECT_FALSE(effect->Process(Nv12View::FromFrame(frame_), output));
  EXPECT_EQ(output, Frame(kNv12FrameBytes, 7));
}

TEST_F(BackgroundEffectTest, SegmentsTheFirstFrameThenEverySecondOne) {
  const auto effect = ScriptedEffect();
  effect->SetMode(BackgroundMode::Blur);
  WaitLoaded(*effect);
  for (int frame = 1; frame <= 5; ++frame) Process(*effect);
  // Frames 1, 3 and 5 run the model; 2 and 4 do not.
  EXPECT_EQ(script_->Runs, 3);
  // Turning the effect on again starts from no mask: the next frame is segmented.
  effect->SetMode(BackgroundMode::Off);
  effect->SetMode(BackgroundMode::Blur);
  // As the sixth frame in a row this one would have been skipped, so a fourth run shows that the
  // count began anew.
  Process(*effect);
  EXPECT_EQ(script_->Runs, 4);
}

TEST_F(BackgroundEffectTest, AModelFailingOnFramesSendsThemAllBackgroundAndIsReportedOnce) {
  const Frame picture = PlainFrame(100, 90, 160);
  script_->Throws = "bad tensor";
  const auto effect = ScriptedEffect();
  effect->SetMode(BackgroundMode::Image, picture);
  WaitLoaded(*effect);
  // Without a usable mask the whole output is the picture, so the person is hidden too.
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(Process(*effect), picture);
  const std::string failure =
      "Background effect: the model failed on a frame, which was sent all background: runtime_error: bad tensor";
  EXPECT_EQ(reports_.Lines(), std::vector<std::string>{failure});

  // A frame segmented without failure ends the repeat: the next failure is reported again.
  script_->Throws.clear();
  // A mask of 1 everywhere means all person, which makes the output equal to the frame.
  script_->Value = 1.0f;
  EXPECT_EQ(Process(*effect), frame_);
  script_->Throws = "bad tensor";
  // The frame before was segmented, so this one may still use its mask and its output is not
  // checked. The next one has to run the model and fails.
  Process(*effect);
  EXPECT_EQ(Process(*effect), picture);
  EXPECT_EQ(reports_.Lines(), (std::vector<std::string>{failure, failure}));
}

TEST_F(BackgroundEffectTest, AModelThatDoesNotLoadIsReportedOncePerTurningOnAndFramesShowTheBackground) {
  struct Case {
    const char* Name;
    std::string ModelBytes;  // none: no model file
  };
  for (const Case& c : {Case{"missing", ""}, Case{"damaged", "not a model"}}) {
    SCOPED_TRACE(c.Name);
    const std::filesystem::path folder = folder_ / c.Name;
    std::filesystem::create_directories(folder);
    // With no bytes given the file is left out, so the two cases fail differently: one finds no
    // model, the other cannot read it.
    if (!c.ModelBytes.empty()) WriteText(folder / OnnxSegmenter::kModelFile, c.ModelBytes);
    int attempts = 0;
    // The loading on the pool writes to attempts and reports, which belong to this round of the
    // loop, so each loading must be waited for before the round ends.
    LogLines reports;
    const auto effect = BackgroundEffect::Create(
        [&attempts, folder] {
          ++attempts;
          return OnnxSegmenter::Load(folder);
        },
        reports.Callback(), pool_);
    effect->SetMode(BackgroundMode::Blur);
    EXPECT_ANY_THROW(WaitLoaded(*effect));
    // No mask means no person, so the whole frame is blurred, at the default strength of 100.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(Process(*effect), Blurred(100));
    ASSERT_EQ(reports.Lines().size(), 1u);
    const std::string report = reports.Lines()[0];
    EXPECT_EQ(effect->Unavailability(), report);
    if (c.ModelBytes.empty()) {
      EXPECT_EQ(report, "Background effects are unavailable: " + *OnnxSegmenter::Missing(folder));
      EXPECT_EQ(*OnnxSegmenter::Missing(folder),
                "Needs the background model modnet.onnx in " + folder.string() +
                    " (download it from https://huggingface.co/Xenova/modnet/resolve/"
                    "0000000000000000000000000000000000000000/onnx/model.onnx).");
    } else {
      // Searching backwards from position 0 can match only at the start, which makes this a test
      // of the prefix. What follows it depends on how the loading failed.
      EXPECT_EQ(report.rfind("Background effects are unavailable: ", 0), 0u) << report;
    }

    // Turning it on again tries again.
    effect->SetMode(BackgroundMode::Image, PlainFrame(50, 128, 128));
    EXPECT_ANY_THROW(WaitLoaded(*effect));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(reports.Lines().size(), 2u);
  }
}

TEST_F(BackgroundEffectTest, WrongPicturesAndStrengthsAreRefusedAndStrengthZeroShowsTheFrame) {
  const auto effect = ScriptedEffect();
  try {
    // An NV12 frame takes 1920 x 1080 x 3/2 = 3,110,400 bytes, and one byte less is already
    // refused.
    effect->SetMode(BackgroundMode::Image, Frame(kNv12FrameBytes - 1));
    ADD_FAILURE() << "a short picture was taken";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.Message(), "A background image must be a 3110400-byte NV12 frame.");
  }
  EXPECT_THROW(effect->SetMode(BackgroundMode::Image), ArgumentError);
  EXPECT_EQ(effect->Mode(), BackgroundMode::Off);
  // These are the nearest values outside the range of 0 to 100; a refused one leaves the strength
  // at 100.
  for (const std::int32_t strength : {-1, 101}) {
    EXPECT_THROW(effect->SetBlurStrength(strength), ArgumentOutOfRangeError) << strength;
  }
  EXPECT_EQ(effect->BlurStrength(), 100);

  // Strength 0: the background is the frame, so the output is the frame whatever the mask.
  effect->SetBlurStrength(0);
  // A mask of 0 makes everything background, so any blur would show in the output.
  script_->Value = 0.0f;
  effect->SetMode(BackgroundMode::Blur);
  WaitLoaded(*effect);
  EXPECT_EQ(Process(*effect), frame_);
  // A new strength applies to the next frame without setting the mode again.
  effect->SetBlurStrength(50);
  EXPECT_EQ(Process(*effect), Blurred(50));
}

TEST_F(BackgroundEffectTest, ADisposedEffectRefusesWorkAndReleasesASegmenterStillLoading) {
  // Its destructor raises a flag, which lets the test see the release. The flag is atomic because
  // the destructor may run on the pool's thread.
  struct Tracked final : ISegmenter {
    explicit Tracked(std::atomic<bool>& released) : Released(released) {}
    ~Tracked() override { Released = true; }
    void Segment(std::span<const float>, std::span<float>) override {}
    std::atomic<bool>& Released;
  };
  std::atomic<bool> released{false};
  std::mutex gate;
  // Locked before the effect exists, so the factory blocks at the gate and the loading cannot
  // finish before Dispose.
  std::unique_lock hold(gate);
  const auto effect = Effect([&] {
    std::lock_guard wait(gate);
    return std::make_unique<Tracked>(released);
  });
  effect->SetMode(BackgroundMode::Blur);
  Task<> loaded = effect->Loaded(*pool_);
  effect->Dispose();
  // Disposing twice is allowed.
  effect->Dispose();
  // Must come before the wait: the factory needs the gate, so waiting while holding it would never
  // end.
  hold.unlock();
  SyncWait(std::move(loaded));
  // The segmenter is created only after Dispose, yet it is already destroyed when the wait
  // returns.
  EXPECT_TRUE(released);
  Frame output(kNv12FrameBytes);
  EXPECT_THROW(effect->SetMode(BackgroundMode::Blur), std::logic_error);
  EXPECT_THROW(effect->Process(Nv12View::FromFrame(frame_), output), std::logic_error);
}

}  // namespace
}  // namespace pelmorant
