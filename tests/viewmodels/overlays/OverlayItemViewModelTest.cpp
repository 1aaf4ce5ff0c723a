/*
 * Covers one row of the overlay list: the title worked out from an overlay's kind and picture
 * path, and the show switch that asks a callback before it changes. The titles come from a static
 * function given the overlay and the drawings folder. The switch is tested on a live row whose
 * callback and property announcements are recorded.
 */
#include "viewmodels/overlays/OverlayItemViewModel.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/TempFolder.h"

namespace pelmorant {
namespace {

Overlay OverlayPicture(const std::filesystem::path& path) {
  return Overlay::CreateImage("1", path.string(), 0, 0, 10, 10, 1.0);
}

// None of these pictures is written to disk, so the title must come from the path alone. A drawing
// has to sit directly in the drawings folder once "." parts are resolved; a subfolder does not
// count. A pet is known by the file name pet.json in any case, and takes its title from the parent
// folder with the first letter raised.
TEST(OverlayItemViewModelTest, TitlesNameTheKindOfOverlay) {
  testing::TempFolder folder;
  const std::filesystem::path drawings = folder / "Pelmorant" / "Drawings";
  struct Case {
    Overlay Shown;
    std::string Title;
  } cases[] = {
      {Overlay::CreateText("1", "Hello", 0, 0, 10, 10, 48, 1.0), "Text: Hello"},
      {OverlayPicture(drawings / "drawing-1.png"), "Drawing"},
      {OverlayPicture(folder / "Pelmorant" / "." / "Drawings" / "drawing-2.png"), "Drawing"},
      // On Linux a folder that differs only in case is another folder: the user's picture.
      {OverlayPicture(folder / "Pelmorant" / "drawings" / "drawing-1.png"), "Image: drawing-1.png"},
      {OverlayPicture(drawings / "sub" / "drawing-1.png"), "Image: drawing-1.png"},
      {OverlayPicture(folder / "logo.webp"), "Image: logo.webp"},
      {OverlayPicture(folder / "Pets" / "walkingCat" / "pet.json"), "Pet: WalkingCat"},
      {OverlayPicture(folder / "Pets" / "cat" / "PET.JSON"), "Pet: Cat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OverlayItemViewModel::TitleOf(c.Shown, drawings), c.Title) << c.Shown.ImagePath.value_or("");
  }
  // Without a drawings folder nothing can be a drawing, so the same path falls back to its file
  // name.
  EXPECT_EQ(OverlayItemViewModel::TitleOf(OverlayPicture(drawings / "drawing-1.png"), std::nullopt),
            "Image: drawing-1.png");
  // Appending "" gives the folder a trailing separator, which must not spoil the comparison.
  EXPECT_EQ(OverlayItemViewModel::TitleOf(OverlayPicture(drawings / "x.png"), drawings / ""), "Drawing");
}

// A refused change leaves the row visible but is still announced, so a bound switch that has
// already flipped can read the old value back. Setting the value it already has announces too,
// without asking the callback: three calls give two questions and three announcements.
TEST(OverlayItemViewModelTest, TheShowSwitchKeepsOnlyWhatTheCallbackAccepts) {
  std::vector<std::pair<std::string, bool>> asked;
  bool accept = false;
  OverlayItemViewModel row("7", "Text: Hi", true, [&](const std::string& id, bool visible) {
    asked.emplace_back(id, visible);
    return accept;
  });
  std::vector<std::string> announced;
  row.SubscribePropertyChanged(
      [&](Observable&, const PropertyChangedEventArgs& args) { announced.emplace_back(args.PropertyName); });

  row.SetVisible(false);
  EXPECT_TRUE(row.Visible());
  accept = true;
  row.SetVisible(true);
  row.SetVisible(false);
  EXPECT_FALSE(row.Visible());
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, bool>>{{"7", false}, {"7", false}}));
  EXPECT_EQ(announced, (std::vector<std::string>{"Visible", "Visible", "Visible"}));
}

}  // namespace
}  // namespace pelmorant
