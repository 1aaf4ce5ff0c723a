/*
 * Checks how the photo tools' settings pass between the editor and "app.json": which stored values
 * are taken over when the preferences load, and which changes write the file back. The tests act
 * on the photo view model and then look at the file itself, treating its presence as the sign of a
 * save. Each look removes the file, so the order of looking and reading matters.
 */
#include <filesystem>

#include "engine/photo/PhotoImagingService.h"
#include "engine/photo/PhotoMarkPainter.h"
#include "support/EmptyClipboard.h"
#include "support/Files.h"
#include "viewmodels/main/MainViewModelTestKit.h"
#include "viewmodels/photo/PhotoColorChoice.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant::testing {
namespace {

// The photo editor's tool settings through the real "app.json" of the data folder.
class MainViewModelPhotoSettingsTest : public MainViewModelTest {
 protected:
  MainViewModelPhotoSettingsTest() {
    vm_->SetPhotoImaging(std::make_shared<PhotoImagingService>(*pool_, *ui_, clipboard_));
    vm_->SetPhotoMarkRenderer(std::make_shared<PhotoMarkPainter>());
  }

  std::filesystem::path File() const { return folder_ / "app.json"; }
  // Whether "app.json" was written since the last look; it is removed so that the next write shows.
  bool Saved() {
    // Looking uses up the evidence: after a call the file is gone, so Stored() has to be read
    // before Saved().
    const bool saved = std::filesystem::exists(File());
    std::filesystem::remove(File());
    return saved;
  }
  std::optional<PhotoToolSettings> Stored() const { return AppPreferences::TryLoad(folder_.Path()).Value().Photo; }

  EmptyClipboard clipboard_;
};

TEST_F(MainViewModelPhotoSettingsTest, StoredSettingsAreRestoredAtCreationAndOnceThePreferencesLoad) {
  // Covers values that need work: 500 comes back as 24, "#abc" widens to #AABBCC and the text "2"
  // becomes Curved. Of the four recent colours one remains, as the second repeats the first in
  // lower case and "x" is no colour.
  WriteText(File(), R"({"photo": {"textSize": 500, "textInk": "red", "numberFill": "#abc", "arrowStyle": "2",
                       "recentColors": ["#12AB34", "#12ab34", "#0A6CFF", "x"]}})");
  // Made before the preferences load: the defaults, then the stored settings.
  const std::shared_ptr<PhotoViewModel> photo = vm_->Photo();
  EXPECT_EQ(photo->NumberFill().Hex(), "#0A6CFF");
  Run(vm_->InitializeAsync());
  EXPECT_EQ(photo->NumberFill().Hex(), "#AABBCC");
  EXPECT_EQ(photo->TextInk().Hex(), "#E53E3E");
  EXPECT_EQ(photo->TextSize(), 24);
  ASSERT_EQ(photo->RecentColors().size(), 1u);
  EXPECT_EQ(photo->RecentColors()[0].Hex(), "#12AB34");
  photo->SetTool(PhotoTool::Arrow);
  EXPECT_EQ(photo->ArrowStyle(), ArrowStyle::Curved);
}

TEST_F(MainViewModelPhotoSettingsTest, OneSavePerChangeNoneForNoChangeAndOnePerColourChoice) {
  Run(vm_->InitializeAsync());
  const std::shared_ptr<PhotoViewModel> photo = vm_->Photo();
  // Clears whatever initialisation left, so the first look below sees the test's own change.
  Saved();

  photo->SetTextBold(true);
  EXPECT_TRUE(Saved());
  photo->SetTextBold(true);
  EXPECT_FALSE(Saved());
  photo->SetTool(PhotoTool::Highlighter);
  photo->SetShapeThickness(30);
  ASSERT_TRUE(Stored());
  EXPECT_TRUE(Stored()->TextBold);
  EXPECT_EQ(Stored()->Drawing->at("Highlighter").Thickness, 30);
  EXPECT_TRUE(Saved());

  {
    PhotoColorChoice choice(
        photo, [&](const std::optional<PhotoColor>& c) { photo->SetShapeInk(*c); }, photo->ShapeInk());
    // Three colours tried in one open choice write nothing; Close makes the single save, with the
    // last one, 120 being hex 78.
    for (const std::uint8_t level : {40, 80, 120}) {
      choice.Choose({level, level, level});
      EXPECT_FALSE(Saved());
    }
    choice.Close();
  }
  ASSERT_TRUE(std::filesystem::exists(File()));
  EXPECT_EQ(*Stored()->RecentColors, std::vector<std::string>{"#787878"});
  EXPECT_EQ(Stored()->Drawing->at("Highlighter").Ink, "#787878");
  EXPECT_TRUE(Saved());
  {
    PhotoColorChoice choice(
        photo, [&](const std::optional<PhotoColor>& c) { photo->SetShapeInk(*c); }, photo->ShapeInk());
    // The file was removed by the look above, so its absence afterwards covers both the try and
    // the cancel.
    choice.Choose({1, 1, 1});
    choice.Cancel();
  }
  EXPECT_FALSE(Saved());
}

}  // namespace
}  // namespace pelmorant::testing
