/*
 * Checks how ScreenInk takes in what guests do and how waves, notes and fading strokes run out
 * over time. A guest target is placed first, moments then add waves and fading strokes stamped
 * with the current time, and Prune later removes what has expired. Rings and Alpha work out how a
 * wave or note looks at a given moment. Times are passed in as ticks, so no test waits on a clock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/ink/ScreenInk.h"

namespace pelmorant {
namespace {

// One second in ticks of 100 ns, the unit of TimeSpan and of the times passed to ScreenInk.
constexpr std::int64_t kGuestsSecond = 10'000'000;

template <typename T>
GuestList<T> GuestsListOf(std::vector<T> items) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

// Strokes built here have the same values apart from the guest number, so that number tells them
// apart in comparisons.
GuestStroke GuestsStrokeOf(std::int32_t guest) {
  return {guest, InkColor::Green, 3, GuestsListOf<InkPoint>({{0.5f, 0.5f}}), true};
}

// Clearing acts on what was held before the moment. Guest 1 is both cleared and among the faded,
// so its two old strokes go while its new one is added and stamped with 7 s.
TEST(ScreenInkGuestsTest, MomentsClearFadeAndPlaceWaves) {
  ScreenInk ink;
  // Must come before the moments: a wave's fractions are turned into a surface point as it is
  // added. Here (0.5, 0.25) becomes (100 + 0.5 * 400, 50 + 0.25 * 200) = (300, 100).
  ink.PlaceGuestTarget(InkRect{100, 50, 400, 200});
  const GuestStroke kept = GuestsStrokeOf(2);
  ink.FadingGuestStrokes = {{GuestsStrokeOf(1), TimeSpan(0)}, {kept, TimeSpan(0)}, {GuestsStrokeOf(1), TimeSpan(0)}};
  GuestMoments moments;
  moments.Cleared = GuestsListOf<std::int32_t>({1});
  moments.Faded = GuestsListOf<GuestStroke>({GuestsStrokeOf(3), GuestsStrokeOf(1)});
  moments.Waves = GuestsListOf<GuestWave>({{4, InkColor::Cyan, {0.5f, 0.25f}}, {5, InkColor::Pink, {0, 1}}});
  ink.AddGuestMoments(moments, 7 * kGuestsSecond);

  EXPECT_EQ(ink.FadingGuestStrokes,
            (std::vector<ScreenInk::FadingGuestStroke>{{kept, TimeSpan(0)},
                                                       {(*moments.Faded)[0], TimeSpan(7 * kGuestsSecond)},
                                                       {(*moments.Faded)[1], TimeSpan(7 * kGuestsSecond)}}))
      << "the cleared guest's earlier fading strokes went; this moment's faded strokes were added after";
  ASSERT_EQ(ink.Waves.size(), 2u);
  EXPECT_EQ(*ink.Waves[0], (ClickWave{{300, 100}, InkColor::Cyan, TimeSpan(7 * kGuestsSecond)}));
  EXPECT_EQ(*ink.Waves[1], (ClickWave{{100, 250}, InkColor::Pink, TimeSpan(7 * kGuestsSecond)}));
  EXPECT_EQ(ink.GuestWaves.size(), 2u);
  // GuestWaves marks entries of Waves by the same pointers, so both collections have to be filled
  // and pruned together.
  EXPECT_TRUE(ink.GuestWaves.contains(ink.Waves[0]));
  EXPECT_TRUE(ink.GuestWaves.contains(ink.Waves[1]));
}

// With no target a wave has no surface point to go to, so it is dropped for good and does not wait
// for the guests to return.
TEST(ScreenInkGuestsTest, WavesAreDroppedWhileGuestsAreHidden) {
  ScreenInk ink;
  ink.PlaceGuestTarget(std::nullopt);
  EXPECT_FALSE(ink.ShowsGuests);
  GuestMoments moments;
  moments.Waves = GuestsListOf<GuestWave>({{4, InkColor::Cyan, {0.5f, 0.25f}}});
  moments.Faded = GuestsListOf<GuestStroke>({GuestsStrokeOf(3)});
  ink.AddGuestMoments(moments, 0);
  EXPECT_TRUE(ink.Waves.empty());
  EXPECT_TRUE(ink.GuestWaves.empty());
  EXPECT_EQ(ink.FadingGuestStrokes.size(), 1u) << "fading strokes are kept, to show once the guests are back";

  ink.PlaceGuestTarget(InkRect{1, 2, 3, 4});
  EXPECT_TRUE(ink.ShowsGuests);
  EXPECT_EQ(ink.GuestArea, (InkRect{1, 2, 3, 4}));
}

// An overlay replaces the former lists as a whole; nothing is merged. The empty overlay still
// holds lists that can be dereferenced, as the last two checks do.
TEST(ScreenInkGuestsTest, TheOverlayReplacesGuestTextsAndPointers) {
  ScreenInk ink;
  GuestOverlay overlay;
  overlay.Texts = GuestsListOf<GuestText>({{1, InkColor::Red, {0.1f, 0.1f}, 16, "Hi"}});
  overlay.Pointers = GuestsListOf<GuestPointer>({{1, InkColor::Red, "Ann", {0.2f, 0.2f}}});
  ink.ShowGuestOverlay(overlay);
  EXPECT_EQ(ink.GuestTexts, overlay.Texts);
  EXPECT_EQ(ink.GuestPointers, overlay.Pointers);
  ink.ShowGuestOverlay(GuestOverlay::Empty());
  EXPECT_TRUE(ink.GuestTexts->empty());
  EXPECT_TRUE(ink.GuestPointers->empty());
}

// The first ring runs for 6,000,000 ticks, with alpha falling evenly from 1 to 0 and the radius
// being reach * (1 - alpha * alpha). The second starts at 1,500,000, reaches 60 percent as far and
// ends at the same tick. At 3,000,000 the first has alpha 0.5 and radius 100 * 0.75 = 75; the
// second is a third through its 4,500,000 ticks, so its alpha is 2/3.
TEST(ScreenInkGuestsTest, RingsOfAWave) {
  const ClickWave wave{{0, 0}, InkColor::Red, TimeSpan(0)};
  const struct {
    std::int64_t Age;
    std::vector<WaveRing> Expected;
  } cases[] = {
      {0, {{0, 1}}},
      {1'000'000, {{100 * (1 - (5.0f / 6) * (5.0f / 6)), 5.0f / 6}}},
      {1'499'999, {{100 * (1 - 0.75000017f * 0.75000017f), 0.75000017f}}},
      {1'500'000, {{43.75f, 0.75f}, {0, 1}}},
      {3'000'000, {{75, 0.5f}, {60 * (1 - (2.0f / 3) * (2.0f / 3)), 2.0f / 3}}},
      {5'999'999, {{100, 1.6666666e-7f}, {60, 2.2222222e-7f}}},
      {6'000'000, {}},
      {60'000'000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Age);
    const auto rings = ScreenInk::Rings(wave, c.Age, 100);
    // Fatal, because the loop indexes both lists by the same number.
    ASSERT_EQ(rings.size(), c.Expected.size());
    for (std::size_t i = 0; i < rings.size(); ++i) {
      EXPECT_NEAR(rings[i].Radius, c.Expected[i].Radius, 1e-4);
      EXPECT_NEAR(rings[i].Alpha, c.Expected[i].Alpha, 1e-6);
    }
  }
}

// Progress below 0 counts as 0 and above 1 as 1. Halfway, the radius is 46 * (1 - 0.25) = 34.5, so
// a ring grows fast at first and then slows.
TEST(ScreenInkGuestsTest, RingProgressIsClamped) {
  EXPECT_EQ(ScreenInk::Ring(-1, 46), (WaveRing{0, 1}));
  EXPECT_EQ(ScreenInk::Ring(0.5f, 46), (WaveRing{34.5f, 0.5f}));
  EXPECT_EQ(ScreenInk::Ring(2, 46), (WaveRing{46, 0}));
}

// The note is shown at 1 s, stays opaque up to 2.3 s and is gone at 2.8 s. At 2.55 s half of the
// last 0.5 s is left, hence 0.5. A time before it was shown also gives 1.
TEST(ScreenInkGuestsTest, NoteAlpha) {
  const InkNote note{{0, 0}, "No text found there", TimeSpan(kGuestsSecond)};
  const struct {
    std::int64_t Now;
    float Alpha;
  } cases[] = {{0, 1},
               {kGuestsSecond, 1},
               {23 * kGuestsSecond / 10, 1},
               {255 * kGuestsSecond / 100, 0.5f},
               {28 * kGuestsSecond / 10, 0},
               {5 * kGuestsSecond, 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ScreenInk::Alpha(note, c.Now), c.Alpha) << c.Now;
}

// A wave lasts 0.6 s, a note 1.8 s and a guest's fading stroke 4 s, and each goes on the exact
// tick its time is up, not one earlier. Prune returns true only when it removed something, so the
// last call, with nothing left, gives false.
TEST(ScreenInkGuestsTest, PruneRemovesWhatRanOut) {
  ScreenInk ink;
  auto wave = std::make_shared<const ClickWave>(ClickWave{{0, 0}, InkColor::Red, TimeSpan(0)});
  ink.Waves.push_back(wave);
  ink.GuestWaves.insert(wave);
  ink.Notes.push_back({{0, 0}, "note", TimeSpan(0)});
  ink.FadingGuestStrokes.push_back({GuestsStrokeOf(1), TimeSpan(0)});

  EXPECT_FALSE(ink.Prune(5'999'999));
  EXPECT_TRUE(ink.Prune(6'000'000));
  EXPECT_TRUE(ink.Waves.empty());
  EXPECT_TRUE(ink.GuestWaves.empty());
  EXPECT_FALSE(ink.Prune(17'999'999));
  EXPECT_TRUE(ink.Prune(18'000'000));
  EXPECT_TRUE(ink.Notes.empty());
  EXPECT_FALSE(ink.Prune(39'999'999));
  EXPECT_TRUE(ink.Prune(40'000'000));
  EXPECT_TRUE(ink.FadingGuestStrokes.empty());
  EXPECT_FALSE(ink.Prune(40'000'000));
}

TEST(ScreenInkGuestsTest, PruneAndNeedsAnimationAgree) {
  // Everything that animates, started or ended at 1 s, and what does not (a stroke that does
  // not fade, one still being drawn).
  const auto make = [] {
    ScreenInk ink;
    ink.ToggleDraw();
    EXPECT_TRUE(ink.BeginStroke({0, 0}, InkColor::Red, 2));
    ink.EndStroke(kGuestsSecond);
    // Turned on after the first stroke has ended, so that stroke stays for good while the next one
    // fades.
    ink.Fade = true;
    EXPECT_TRUE(ink.BeginStroke({0, 0}, InkColor::Red, 2));
    ink.EndStroke(kGuestsSecond);
    EXPECT_TRUE(ink.BeginStroke({1, 1}, InkColor::Red, 2));
    ink.Waves.push_back(std::make_shared<const ClickWave>(ClickWave{{0, 0}, InkColor::Red, TimeSpan(kGuestsSecond)}));
    ink.Notes.push_back({{0, 0}, "note", TimeSpan(kGuestsSecond)});
    ink.FadingGuestStrokes.push_back({GuestsStrokeOf(1), TimeSpan(kGuestsSecond)});
    return ink;
  };
  // Works out from the contents alone whether something still animates. A fading stroke counts
  // only once it has ended, so the one still being drawn does not.
  const auto animatedHeld = [](const ScreenInk& ink) {
    bool held = !ink.Waves.empty() || !ink.Notes.empty() || !ink.FadingGuestStrokes.empty();
    for (const auto& stroke : ink.Strokes) held = held || (stroke->Fading() && stroke->EndedAt());
    return held;
  };
  // Everything ended or started at 10,000,000, so the limits are 16,000,000 for the wave,
  // 28,000,000 for the note and 50,000,000 for the strokes, each tried on the tick and one before
  // it.
  for (const std::int64_t now : std::vector<std::int64_t>{0, kGuestsSecond, 15'999'999, 16'000'000, 27'999'999,
                                                          28'000'000, 49'999'999, 50'000'000, 1'000 * kGuestsSecond}) {
    ScreenInk ink = make();
    ink.Prune(now);
    // If the two disagreed, frames would go on with nothing to animate, or stop while something
    // was still waiting to be removed.
    EXPECT_EQ(ink.NeedsAnimation(now), animatedHeld(ink)) << now;
    // Only the ended fading stroke goes, at 10,000,000 + 40,000,000; the plain one and the one
    // being drawn remain.
    EXPECT_EQ(ink.Strokes.size(), now < 50'000'000 ? 3u : 2u) << now;
  }
  ScreenInk still;
  EXPECT_FALSE(still.NeedsAnimation(0));
}

}  // namespace
}  // namespace pelmorant
