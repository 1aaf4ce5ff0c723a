/*
 * Checks the small value items of the edit view: their clock text, accessible names, equality,
 * hashes and printed forms. Items are built by hand with positional initialisers, so the order of
 * their fields matters here, and no view model is created. Names and end times are worked out from
 * the stored fields when asked for, which lets a test change a field and read the new text from
 * the same item. Lists and image bytes are held by shared pointer and compared by that pointer,
 * not by content.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "viewmodels/edit/EditClock.h"
#include "viewmodels/edit/EditDropTarget.h"
#include "viewmodels/edit/EditFootageItem.h"
#include "viewmodels/edit/EditOverlayItem.h"
#include "viewmodels/edit/EditProjectItem.h"
#include "viewmodels/edit/EditSegmentItem.h"
#include "viewmodels/edit/EditTrackItem.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

constexpr TimeSpan EditItemsTicks(std::int64_t ticks) { return TimeSpan(ticks); }
// Ten million ticks make a second, so one tick is 100 nanoseconds and a tenth of a second is
// 1,000,000 ticks.
constexpr std::int64_t kEditItemsSecond = 10'000'000;

// Digits after the tenths are cut off, not rounded: 12,345,678 ticks are 1.2345678 s and read
// 0:01.2, and one tick short of an hour reads 59:59.9. The hours field appears from 3600 s on and
// widens as needed, up to the largest tick count. Negative times read as zero.
TEST(EditItemsTest, EditClockTruncatesToTenthsAndNeverGoesBelowZero) {
  struct Row {
    std::int64_t Ticks;
    const char* Text;
  };
  const Row rows[] = {
      {0, "0:00.0"},
      {-5 * kEditItemsSecond, "0:00.0"},
      {-1, "0:00.0"},
      {999'999, "0:00.0"},
      {1'253'000'000, "2:05.3"},
      {12'345'678, "0:01.2"},
      {3600 * kEditItemsSecond - 1, "59:59.9"},
      {3600 * kEditItemsSecond, "1:00:00.0"},
      {3723 * kEditItemsSecond + 4'000'000, "1:02:03.4"},
      {100 * 3600 * kEditItemsSecond, "100:00:00.0"},
      {std::numeric_limits<std::int64_t>::max(), "256204778:48:05.4"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(EditClock(EditItemsTicks(row.Ticks)), row.Text) << row.Ticks;
    // The static member of the view model must give the same text as the free function for every
    // row.
    EXPECT_EQ(MainViewModel::EditClock(EditItemsTicks(row.Ticks)), row.Text) << row.Ticks;
  }
}

// The flags follow in a fixed order, Linked, silence, selected, and a flag that is off leaves no
// empty place. The start of 123,400,000 ticks is 12.34 s and is spoken as 0:12.3, cut like the
// clock text.
TEST(EditItemsTest, SegmentAccessibleNamesListTheirFlags) {
  struct Row {
    bool Linked;
    bool Silence;
    bool Selected;
    const char* Name;
  };
  const Row rows[] = {
      {true, false, true, "Intro, Video 1, starts at 0:12.3, 0:05.0 long, Linked, selected"},
      {false, false, false, "Intro, Video 1, starts at 0:12.3, 0:05.0 long"},
      {true, true, true, "Intro, Video 1, starts at 0:12.3, 0:05.0 long, Linked, silence, selected"},
      {false, true, false, "Intro, Video 1, starts at 0:12.3, 0:05.0 long, silence"},
  };
  for (const Row& row : rows) {
    // The positional booleans all start as false; the three under test are set by name below, so a
    // row cannot mix them up.
    EditSegmentItem item{
        "s",   "f",   "Video 1", "Intro", EditItemsTicks(123'400'000), EditItemsTicks(5 * kEditItemsSecond),
        false, false, nullptr,   false};
    item.IsLinked = row.Linked;
    item.IsSilence = row.Silence;
    item.IsSelected = row.Selected;
    EXPECT_EQ(item.AccessibleName(), row.Name);
  }
}

TEST(EditItemsTest, FootageAndProjectAccessibleNames) {
  EditFootageItem footage{"f", "talk.mp4", "/v/talk.mp4", FootageKind::Video, "1:05.5", false, nullptr};
  EXPECT_EQ(footage.AccessibleName(), "talk.mp4, video, 1:05.5");
  footage.Kind = FootageKind::Sound;
  EXPECT_EQ(footage.AccessibleName(), "talk.mp4, sound, 1:05.5");
  // Missing replaces both the kind and the duration, although the item still holds them.
  footage.IsMissing = true;
  EXPECT_EQ(footage.AccessibleName(), "talk.mp4, missing");
  // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
  // inside the braces.
  EXPECT_EQ((EditProjectItem{"p", "Trip", true}).AccessibleName(), "Trip, open");
  EXPECT_EQ((EditProjectItem{"p", "Trip", false}).AccessibleName(), "Trip");
}

TEST(EditItemsTest, ListsAndBytesCompareByIdentityAndComputedMembersStayOutOfEquality) {
  const EditSegmentItem segment{
      "s",   "f",   "Video 1", "Intro", EditItemsTicks(kEditItemsSecond), EditItemsTicks(2 * kEditItemsSecond),
      false, false, nullptr,   false};
  EXPECT_EQ(segment.End(), EditItemsTicks(3 * kEditItemsSecond));
  const auto segments = std::make_shared<const std::vector<EditSegmentItem>>(std::vector{segment});
  // Equal elements in a second allocation, which is what tells comparison by pointer from
  // comparison by content.
  const auto sameContent = std::make_shared<const std::vector<EditSegmentItem>>(std::vector{segment});
  const EditTrackItem row{"t", TrackKind::Video, "Video 1", segments, false};
  EXPECT_EQ(row, (EditTrackItem{"t", TrackKind::Video, "Video 1", segments, false}));
  EXPECT_NE(row, (EditTrackItem{"t", TrackKind::Video, "Video 1", sameContent, false}));
  // The copy shares the segments pointer, so it is equal to the row and must hash the same.
  EXPECT_EQ(std::hash<EditTrackItem>{}(row), std::hash<EditTrackItem>{}(EditTrackItem{row}));

  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2});
  EditFootageItem footage{"f", "a", "/a", FootageKind::Video, "0:01.0", false, bytes};
  EditFootageItem copy = footage;
  EXPECT_EQ(footage, copy);
  // The same two bytes at a new address make the items unequal.
  copy.Thumbnail = std::make_shared<const std::vector<std::uint8_t>>(*bytes);
  EXPECT_NE(footage, copy);

  const EditOverlayItem overlay{"s", PixelRect{10, 20, 300, 200}, 50, PixelSize{1920, 1080}};
  EXPECT_EQ(overlay.X(), 10.0);
  EXPECT_EQ(overlay.Height(), 200.0);
  // Stored members are printed first, then the computed X, Y, Width and Height, which repeat the
  // values of Place.
  EXPECT_EQ(overlay.ToString(),
            "EditOverlayItem { SegmentId = s, Place = PixelRect { X = 10, Y = 20, Width = 300, Height = 200 }, "
            "OpacityPercent = 50, Frame = PixelSize { Width = 1920, Height = 1080 }, X = 10, Y = 20, Width = 300, "
            "Height = 200 }");
}

TEST(EditItemsTest, TextFormsPrintBooleansAndTimesAndComputedMembersLast) {
  EXPECT_EQ((EditProjectItem{"p", "Trip", true}).ToString(),
            "EditProjectItem { Id = p, Name = Trip, IsOpen = True, AccessibleName = Trip, open }");
  // An absent track prints as nothing after the equals sign. 15,000,000 ticks print with seven
  // decimals, a whole second with none.
  const EditDropPlace place{std::nullopt, EditItemsTicks(15'000'000), EditItemsTicks(kEditItemsSecond)};
  EXPECT_EQ(place.ToString(), "EditDropPlace { TrackId = , Start = 00:00:01.5000000, Length = 00:00:01 }");
  const EditDropTarget target{true, EditItemsTicks(0),
                              std::make_shared<const std::vector<EditDropPlace>>(std::vector{place})};
  // Equal because `Places` is the same pointer; the target with a null list below differs.
  EXPECT_EQ(target, (EditDropTarget{true, EditItemsTicks(0), target.Places}));
  EXPECT_NE(target, (EditDropTarget{true, EditItemsTicks(0), nullptr}));
}

}  // namespace
}  // namespace pelmorant
