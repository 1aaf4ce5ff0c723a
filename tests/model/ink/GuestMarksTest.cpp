#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/ink/GuestMarks.h"

namespace pelmorant {
namespace {

TEST(GuestMarksTest, ListsCompareByIdentityAndEmptyListsAreShared) {
  const auto points = std::make_shared<const std::vector<InkPoint>>(std::vector<InkPoint>{{0.1f, 0.2f}});
  const GuestStroke stroke{3, InkColor::Blue, 4, points, true};
  EXPECT_EQ(stroke, (GuestStroke{3, InkColor::Blue, 4, points, true}));
  EXPECT_EQ(std::hash<GuestStroke>{}(stroke),
            std::hash<GuestStroke>{}(GuestStroke{3, InkColor::Blue, 4, points, true}));
  const auto samePoints = std::make_shared<const std::vector<InkPoint>>(*points);
  EXPECT_NE(stroke, (GuestStroke{3, InkColor::Blue, 4, samePoints, true}));
  EXPECT_NE(stroke, (GuestStroke{3, InkColor::Blue, 4, points, false}));

  EXPECT_EQ(GuestStroke{}, GuestStroke{});
  EXPECT_TRUE(GuestStroke{}.Points->empty());
  EXPECT_EQ(GuestOverlay{}, GuestOverlay::Empty());
  EXPECT_EQ(&GuestOverlay::Empty(), &GuestOverlay::Empty());
  EXPECT_TRUE(GuestOverlay::Empty().Texts->empty());
  EXPECT_TRUE(GuestOverlay::Empty().Pointers->empty());
}

TEST(GuestMarksTest, MomentsAreEmptyOnlyWithoutWavesFadedStrokesAndClears) {
  EXPECT_TRUE(GuestMoments{}.IsEmpty());
  GuestMoments waves;
  waves.Waves = std::make_shared<const std::vector<GuestWave>>(std::vector<GuestWave>{{1, InkColor::Red, {}}});
  EXPECT_FALSE(waves.IsEmpty());
  GuestMoments faded;
  faded.Faded = std::make_shared<const std::vector<GuestStroke>>(std::vector<GuestStroke>{GuestStroke{}});
  EXPECT_FALSE(faded.IsEmpty());
  GuestMoments cleared;
  cleared.Cleared = std::make_shared<const std::vector<std::int32_t>>(std::vector<std::int32_t>{2});
  EXPECT_FALSE(cleared.IsEmpty());
}

TEST(GuestMarksTest, TextFormNamesEveryMember) {
  const auto points = std::make_shared<const std::vector<InkPoint>>(std::vector<InkPoint>{{0.5f, 1}});
  EXPECT_EQ(
      (GuestStroke{2, InkColor::Green, 6, points, true}).ToString(),
      "GuestStroke { Guest = 2, Color = Green, Width = 6, Points = [InkPoint { X = 0.5, Y = 1 }], Fading = True }");
  EXPECT_EQ((GuestText{1, InkColor::Cyan, {0.25f, 0}, 16, "Hi"}).ToString(),
            "GuestText { Guest = 1, Color = Cyan, At = InkPoint { X = 0.25, Y = 0 }, Size = 16, Text = Hi }");
  EXPECT_EQ((GuestPointer{4, InkColor::Pink, "Ann", {1, 1}}).ToString(),
            "GuestPointer { Guest = 4, Color = Pink, Name = Ann, At = InkPoint { X = 1, Y = 1 } }");
  EXPECT_EQ((GuestWave{5, InkColor::Grey, {0, 0.5f}}).ToString(),
            "GuestWave { Guest = 5, Color = Grey, At = InkPoint { X = 0, Y = 0.5 } }");
  EXPECT_EQ(GuestOverlay::Empty().ToString(), "GuestOverlay { Texts = [], Pointers = [] }");
  EXPECT_EQ(GuestMoments{}.ToString(), "GuestMoments { Waves = [], Faded = [], Cleared = [] }");
}

}  // namespace
}  // namespace pelmorant
