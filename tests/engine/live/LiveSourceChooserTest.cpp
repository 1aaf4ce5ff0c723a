/*
 * Checks the camera-list rules as tables: which names count as virtual, how a listing is ordered
 * and which index a wish selects. Choose answers with an index into the names as given, Pelmorant
 * and duplicates included, so it does not fit the list from OrderForListing.
 */
#include "engine/live/LiveSourceChooser.h"

#include <gtest/gtest.h>

namespace pelmorant {
namespace {

using Names = std::vector<std::string>;

TEST(LiveSourceChooserTest, VirtualCamerasAreKnownByTheirMarkersInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"OBS Virtual Camera", true}, {"nvidia broadcast", true}, {"XSplit VCam", true}, {"vcam", true},
      {"USB Camera", false},        {"Virtua Camera", false},   {"NVIDIA Camera", false}, {"", false},
  };
  for (const auto& [name, isVirtual] : cases) EXPECT_EQ(LiveSourceChooser::IsVirtual(name), isVirtual) << name;
}

TEST(LiveSourceChooserTest, ListingLeavesOutPelmorantAndDuplicatesAndPutsVirtualCamerasLast) {
  // Order is kept inside each group: B, A, C, then the two virtual ones. Duplicates compare by
  // exact case, Pelmorant in any case.
  const std::pair<Names, Names> cases[] = {
      {{"Pelmorant", "NVIDIA Broadcast", "USB Camera", "USB Camera"}, {"USB Camera", "NVIDIA Broadcast"}},
      {{"OBS Virtual Camera", "B", "A", "XSplit VCam", "C"}, {"B", "A", "C", "OBS Virtual Camera", "XSplit VCam"}},
      {{"usb camera", "USB Camera", "PELMORANT camera"}, {"usb camera", "USB Camera"}},
      {{}, {}},
  };
  for (const auto& [names, listed] : cases) EXPECT_EQ(LiveSourceChooser::OrderForListing(names), listed);
}

TEST(LiveSourceChooserTest, ChoosesTheWantedOrTheFirstRealCamera) {
  struct Case {
    Names Devices;
    std::optional<std::string> Wanted;
    int Index;
  };
  // A blank wish counts as none. Otherwise it is trimmed and sought inside the name in any case,
  // so "camera" takes even the virtual camera at 0. A wish without a match gives -1, not a
  // fallback.
  const Case cases[] = {
      {{"Pelmorant", "NVIDIA Broadcast", "USB Camera", "USB Camera"}, std::nullopt, 2},
      {{"OBS Virtual Camera", "NVIDIA Broadcast"}, std::nullopt, 0},
      {{"OBS Virtual Camera", "USB Camera"}, " \t", 1},
      {{"Pelmorant"}, std::nullopt, -1},
      {{}, std::nullopt, -1},
      {{"Integrated Camera", "USB Camera"}, "  usb ", 1},
      {{"Integrated Camera", "USB Camera"}, "Studio", -1},
      {{"Pelmorant Camera", "USB Camera"}, "pelmorant", -1},
      {{"OBS Virtual Camera", "USB Camera"}, "camera", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LiveSourceChooser::Choose(c.Devices, c.Wanted), c.Index)
        << ::testing::PrintToString(c.Devices) << " " << c.Wanted.value_or("(none)");
  }
}

}  // namespace
}  // namespace pelmorant
