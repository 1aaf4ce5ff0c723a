/*
 * Checks the small ink value types on their own: whether a rectangle contains a point, which ARGB
 * value a colour number gives, and how the records compare, hash and print. Values are built in
 * place and the tests share only a NaN constant, so they can run in any order. NaN has two roles
 * here: it has to equal itself when records are compared, yet make containment fail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "model/ink/ClickWave.h"
#include "model/ink/InkColor.h"
#include "model/ink/InkNote.h"
#include "model/ink/InkPoint.h"
#include "model/ink/InkRect.h"
#include "model/ink/ScreenInk.h"
#include "model/ink/WaveRing.h"

namespace pelmorant {
namespace {

// NaN is unequal to itself under the built-in ==, so a type that fell back to plain float
// comparison would fail the equality tests that use this.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The bounds are closed: with a side from 0 to 10, 10 is inside and 10.001 is not. A rectangle of
// no size still contains its own corner, and NaN in either the point or the rectangle gives false.
TEST(InkRectTest, ContainsItsEdgesAndNothingBeyondThem) {
  const struct {
    InkRect Rect;
    InkPoint Point;
    bool Expected;
  } cases[] = {
      {{0, 0, 10, 10}, {0, 0}, true},        {{0, 0, 10, 10}, {10, 10}, true},
      {{0, 0, 10, 10}, {10, 0}, true},       {{0, 0, 10, 10}, {5, 5}, true},
      {{0, 0, 10, 10}, {10.001f, 5}, false}, {{0, 0, 10, 10}, {-0.001f, 5}, false},
      {{0, 0, 10, 10}, {5, 10.001f}, false}, {{0, 0, 10, 10}, {kNaN, 5}, false},
      {{0, 0, 10, 10}, {5, kNaN}, false},    {{kNaN, 0, 10, 10}, {5, 5}, false},
      {{0, 0, 10, kNaN}, {5, 5}, false},     {{3, 4, 0, 0}, {3, 4}, true},
      {{3, 4, 0, 0}, {3, 4.001f}, false},    {{3, 4, 0, 0}, {2.999f, 4}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Rect.Contains(c.Point), c.Expected) << c.Rect << " " << c.Point;
}

// Numbers outside 0 to 11 give the same red as colour 0, here tried with -1, 12 and the smallest
// int32.
TEST(ScreenInkTest, ArgbGivesThePaletteAndRedOutsideIt) {
  const struct {
    std::int32_t Color;
    std::uint32_t Expected;
  } cases[] = {
      {-1, 0xFFFF1E1E}, {0, 0xFFFF1E1E},  {1, 0xFFFFD60A},
      {2, 0xFF00C853},  {3, 0xFF0A6CFF},  {4, 0xFF000000},
      {5, 0xFFFFFFFF},  {6, 0xFFFF8C00},  {7, 0xFF8E44EC},
      {8, 0xFFFF4FA3},  {9, 0xFF00C8E6},  {10, 0xFF8B5A2B},
      {11, 0xFF8C8C8C}, {12, 0xFFFF1E1E}, {std::numeric_limits<std::int32_t>::min(), 0xFFFF1E1E},
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenInk::Argb(static_cast<InkColor>(c.Color)), c.Expected) << c.Color;
}

// Equal values must also hash alike, or a hashed container could not find them again.
TEST(InkValuesTest, NaNMembersAreEqualAndHashAlike) {
  const InkPoint a{kNaN, 2}, b{kNaN, 2};
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<InkPoint>{}(a), std::hash<InkPoint>{}(b));
  // NaN matches NaN alone: it neither hides a difference in Y nor equals a number.
  EXPECT_NE(a, (InkPoint{kNaN, 3}));
  EXPECT_NE(a, (InkPoint{1, 2}));
  EXPECT_EQ((InkRect{kNaN, 0, 1, kNaN}), (InkRect{kNaN, 0, 1, kNaN}));
  EXPECT_EQ((WaveRing{kNaN, 0.5f}), (WaveRing{kNaN, 0.5f}));
  EXPECT_EQ(std::hash<WaveRing>{}(WaveRing{kNaN, 0.5f}), std::hash<WaveRing>{}(WaveRing{kNaN, 0.5f}));
}

// Each unequal pair differs in one member, so a comparison that skipped that member would fail
// here. Text is compared with its case.
TEST(InkValuesTest, RecordsCompareEveryMember) {
  const InkNote note{{1, 2}, "No text found there", TimeSpan(5)};
  EXPECT_EQ(note, (InkNote{{1, 2}, "No text found there", TimeSpan(5)}));
  EXPECT_EQ(std::hash<InkNote>{}(note), std::hash<InkNote>{}(InkNote{{1, 2}, "No text found there", TimeSpan(5)}));
  EXPECT_NE(note, (InkNote{{1, 3}, "No text found there", TimeSpan(5)}));
  EXPECT_NE(note, (InkNote{{1, 2}, "no text found there", TimeSpan(5)}));
  EXPECT_NE(note, (InkNote{{1, 2}, "No text found there", TimeSpan(6)}));

  const ClickWave wave{{kNaN, 1}, InkColor::Cyan, TimeSpan(7)};
  EXPECT_EQ(wave, (ClickWave{{kNaN, 1}, InkColor::Cyan, TimeSpan(7)}));
  EXPECT_NE(wave, (ClickWave{{kNaN, 1}, InkColor::Blue, TimeSpan(7)}));
  EXPECT_NE(wave, (ClickWave{{kNaN, 1}, InkColor::Cyan, TimeSpan(8)}));
}

// TimeSpan counts ticks of 100 ns, so 18'000'000 prints as 1.8 seconds with seven decimals.
TEST(InkValuesTest, TextFormNamesTheTypeAndEveryMemberInOrder) {
  const struct {
    std::string Text, Expected;
  } cases[] = {
      {InkPoint{1.5f, -2}.ToString(), "InkPoint { X = 1.5, Y = -2 }"},
      {InkPoint{kNaN, 0.1f}.ToString(), "InkPoint { X = NaN, Y = 0.1 }"},
      {InkRect{0, 0, 10, 2.25f}.ToString(), "InkRect { X = 0, Y = 0, Width = 10, Height = 2.25 }"},
      {WaveRing{23, 0.75f}.ToString(), "WaveRing { Radius = 23, Alpha = 0.75 }"},
      {InkNote{{1, 2}, "Hi", TimeSpan(18'000'000)}.ToString(),
       "InkNote { At = InkPoint { X = 1, Y = 2 }, Text = Hi, Shown = 00:00:01.8000000 }"},
      {ClickWave{{3, 4}, InkColor::Grey, TimeSpan(6'000'000)}.ToString(),
       "ClickWave { Center = InkPoint { X = 3, Y = 4 }, Color = Grey, Started = 00:00:00.6000000 }"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Text, c.Expected);
}

}  // namespace
}  // namespace pelmorant
