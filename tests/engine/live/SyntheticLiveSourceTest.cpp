/*
 * Checks the drawn test pattern in two ways: by reading its squares and bar back, and by comparing
 * all bytes with a plain reference drawing. ReferenceRender redraws the picture for a number,
 * while SyntheticPattern::Render may get a buffer that still holds an earlier number. The later
 * tests run SyntheticLiveSource itself, first with LiveFrames as the receiver, then with
 * RingLender, which lends buffers and compares at each commit.
 */
#include "engine/live/SyntheticLiveSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "engine/live/LiveFrames.h"
#include "engine/live/SyntheticPattern.h"
#include "engine/live/SyntheticPatternReading.h"
#include "model/frames/Nv12Frame.h"
#include "support/IsolatedFontSettings.h"

namespace pelmorant {
namespace {

using testing::BarColumn;
using testing::LiveFrames;
using testing::SquaresNumber;

class SyntheticLiveSourceTest : public ::testing::Test {
 protected:
  // A fixture member, so it exists before a test body makes its renderer and outlives it.
  testing::IsolatedFontSettings fonts_;
};

TEST_F(SyntheticLiveSourceTest, ThePatternCarriesItsNumberInSquaresAndAMovingBar) {
  Nv12TextRenderer renderer(96);
  std::vector<std::uint8_t> frame(kNv12FrameBytes);
  SyntheticPattern::Render(renderer, frame, 0);
  EXPECT_EQ(SquaresNumber(frame), 0);
  EXPECT_EQ(BarColumn(frame), 0);
  // Row 10 of the chroma plane lies within the 32 chroma rows under the squares, where 128 means
  // no colour.
  EXPECT_EQ(frame[kNv12LumaBytes + 10 * 1920 + 100], 128);
  SyntheticPattern::Render(renderer, frame, 3);
  EXPECT_EQ(SquaresNumber(frame), 3);
  // Column 133 is in square 2. The number 3 sets bits 0 and 1, so this square is dark.
  EXPECT_EQ(frame[10 * 1920 + 64 * 2 + 5], 16);
  SyntheticPattern::Render(renderer, frame, 1);
  EXPECT_EQ(BarColumn(frame), 16);
  // The bar has 117 places, 16 pixels apart, so 117 puts it back at column 0.
  SyntheticPattern::Render(renderer, frame, 117);
  EXPECT_EQ(BarColumn(frame), 0);
  SyntheticPattern::Render(renderer, frame, 0xABCDEF);
  EXPECT_EQ(SquaresNumber(frame), 0xABCDEF);
  EXPECT_EQ(testing::WholePatternNumber(frame), 0xABCDEF);
  // The top of one frame over the bottom of the next is no whole pattern.
  std::vector<std::uint8_t> next(kNv12FrameBytes);
  SyntheticPattern::Render(renderer, next, 0xABCDF0);
  // Copies the lower half of the luma and all chroma. The squares still say 0xABCDEF, which puts
  // the bar at 16 * 114 = 1824, but the bar now stands at 1840.
  std::copy(next.begin() + kNv12LumaBytes / 2, next.end(), frame.begin() + kNv12LumaBytes / 2);
  EXPECT_EQ(testing::WholePatternNumber(frame), std::nullopt);
  EXPECT_TRUE(testing::TornPattern(frame));
  // Dark squares read as a clear 0, yet there is no bar: BarColumn gives -1, which is neither the
  // place for 0 nor a misplaced bar.
  const std::vector<std::uint8_t> dark(kNv12FrameBytes, 16);
  EXPECT_EQ(testing::WholePatternNumber(dark), std::nullopt);
  EXPECT_FALSE(testing::TornPattern(dark));
}

// The pattern as it was first drawn, every frame whole: the reference for the kept-card drawing.
void ReferenceRender(Nv12TextRenderer& renderer, std::span<std::uint8_t> frame, std::uint64_t n) {
  constexpr RgbaColor kBackground{0.1f, 0.2f, 0.35f, 1};
  constexpr int kBarTop = 864, kBarWidth = 48, kBarStep = 16, kBarTravel = 1872, kSquare = 64, kBits = 24;
  constexpr std::uint8_t kLight = 235, kDark = 16, kNeutralChroma = 128;
  std::array<char, 64> text{};
  const auto end = fmt::format_to_n(text.data(), text.size(), "Pelmorant test pattern\nframe {}", n).out;
  // Text and background come first; the bar and the squares then overwrite their own areas.
  renderer.Render(std::string_view(text.data(), std::size_t(end - text.data())), kBackground, frame);
  // Runs from 0 to 116 * 16 = 1856, so the 48 pixels end at 1904, inside the row.
  const std::size_t bar = std::size_t(kBarStep) * std::size_t(n % (kBarTravel / kBarStep));
  for (int y = kBarTop; y < kNv12Height; ++y) {
    std::fill_n(frame.data() + std::size_t(y) * kNv12Pitch + bar, kBarWidth, kLight);
  }
  for (int j = 0; j < kBits; ++j) {
    // Bits from 24 up are not shown: 0x1000000 gives dark squares throughout, while the text and
    // the bar still use the whole number.
    const std::uint8_t luma = (n >> j) & 1 ? kLight : kDark;
    const std::size_t left = std::size_t(kSquare) * std::size_t(j);
    for (int y = 0; y < kSquare; ++y) std::fill_n(frame.data() + std::size_t(y) * kNv12Pitch + left, kSquare, luma);
    // NV12 has one chroma row for two luma rows, with U and V interleaved, so 32 rows of 64 bytes
    // cover a square. The bar keeps the chroma of the background.
    for (int y = 0; y < kSquare / 2; ++y) {
      std::fill_n(frame.data() + kNv12LumaBytes + std::size_t(y) * kNv12Pitch + left, kSquare, kNeutralChroma);
    }
  }
}

// Frames drawn one after another into one kept frame equal the whole drawing of each: runs of
// numbers (the bar wrapping round, the number growing a digit from 9 to 100000, the squares
// carrying) and random jumps.
TEST_F(SyntheticLiveSourceTest, KeptFramesEqualTheWholeDrawing) {
  std::vector<std::uint64_t> numbers;
  for (std::uint64_t n = 0; n < 12; ++n) numbers.push_back(n);
  for (std::uint64_t n = 95; n < 121; ++n) numbers.push_back(n);
  for (const std::uint64_t first : {996u, 9'996u, 99'996u}) {
    for (std::uint64_t n = first; n < first + 8; ++n) numbers.push_back(n);
  }
  for (const std::uint64_t n : {999'999u, 1'000'000u, 0xFFFFFFu, 0x1000000u, 7u}) numbers.push_back(n);
  std::mt19937_64 random(24);
  // The fixed seed repeats the same jumps on each run; the shift grows from 0 to 55, so the
  // numbers range from 64 bits down to 9.
  for (int i = 0; i < 12; ++i) numbers.push_back(random() >> (i * 5));
  // Two renderers, so that state held by one cannot affect the other's drawing.
  Nv12TextRenderer renderer(96), reference(96);
  std::vector<std::uint8_t> frame(kNv12FrameBytes), expected(kNv12FrameBytes);
  for (const std::uint64_t n : numbers) {
    SCOPED_TRACE(n);
    // The frame is not cleared between numbers: leftovers of the previous one would show up in the
    // comparison.
    SyntheticPattern::Render(renderer, frame, n);
    ReferenceRender(reference, expected, n);
    ASSERT_TRUE(frame == expected);
  }
}

TEST_F(SyntheticLiveSourceTest, DeliversNumberedFramesThatResumeAfterAStall) {
  LiveFrames frames(SquaresNumber);
  SyntheticLiveSource source;
  EXPECT_EQ(source.Name(), "Synthetic test pattern");
  EXPECT_EQ(source.SetSetting("Zoom", 1, false).Error(), "Synthetic test pattern has no settings to change.");
  EXPECT_EQ(source.CreateReplacement(), nullptr);
  ASSERT_TRUE(source.StartAsync(frames.Handler(), frames.FailureHandler()).Ok());
  ASSERT_TRUE(frames.WaitFrames(2));
  source.SetStalled(true);
  EXPECT_TRUE(source.Stalled());
  source.SetStalled(false);
  ASSERT_TRUE(frames.WaitFrames(4));
  source.DisposeAsync();
  const auto numbers = frames.Numbers();
  // The numbers start at 0 and the stall leaves no gap, so each equals its index.
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], int(i));
  EXPECT_TRUE(frames.Failures().empty());
}

// Lends three buffers in turn, as the engine's hand-off does, every fifth one written over by
// others first; each committed frame is checked against the whole drawing of its number.
class RingLender final : public ILiveFrameLender {
 public:
  // The kept flag says whether the buffer still holds the last pattern drawn into it. It is false
  // on a buffer's first lend and on every fifth lend, when the 0x11 fill would show wherever the
  // drawing left old bytes alone.
  LentFrame Lend() override {
    next_ = (next_ + 1) % buffers_.size();
    std::vector<std::uint8_t>& buffer = buffers_[next_];
    bool kept = drawn_[next_];
    if (++lends_ % 5 == 0) {
      std::fill(buffer.begin(), buffer.end(), 0x11);
      kept = false;
    }
    drawn_[next_] = true;
    return {buffer, kept};
  }
  void Commit() override {
    // Commits are counted from 0, so a skipped or repeated number fails the comparison. It looks
    // at the buffer of the latest Lend, so the two calls must alternate.
    ReferenceRender(reference_, expected_, committed_++);
    const bool same = buffers_[next_] == expected_;
    std::lock_guard lock(mutex_);
    same_.push_back(same);
    changed_.notify_all();
  }

  std::vector<bool> WaitCommits(std::size_t count) {
    std::unique_lock lock(mutex_);
    // A timeout is not reported apart: the list comes back shorter, which is why the caller checks
    // its size.
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return same_.size() >= count; });
    return same_;
  }

 private:
  std::array<std::vector<std::uint8_t>, 3> buffers_{std::vector<std::uint8_t>(kNv12FrameBytes),
                                                    std::vector<std::uint8_t>(kNv12FrameBytes),
                                                    std::vector<std::uint8_t>(kNv12FrameBytes)};
  std::array<bool, 3> drawn_{};
  std::size_t next_ = 0;
  int lends_ = 0;
  Nv12TextRenderer reference_{96};
  std::vector<std::uint8_t> expected_ = std::vector<std::uint8_t>(kNv12FrameBytes);
  std::uint64_t committed_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> same_;
};

TEST_F(SyntheticLiveSourceTest, DrawsStraightIntoLentBuffersTheBytesOfTheWholeDrawing) {
  const auto lender = std::make_shared<RingLender>();
  std::atomic<int> copied{0};
  SyntheticLiveSource source;
  ASSERT_TRUE(source.StartAsync(LiveFrameHandler([&](const Nv12View&) { ++copied; }, lender), nullptr).Ok());
  const std::vector<bool> same = lender->WaitCommits(12);
  source.DisposeAsync();
  ASSERT_GE(same.size(), 12u);
  for (std::size_t i = 0; i < same.size(); ++i) EXPECT_TRUE(same[i]) << "frame " << i;
  // With a lender given, the frame handler must not be called at all.
  EXPECT_EQ(copied.load(), 0);
}

}  // namespace
}  // namespace pelmorant
