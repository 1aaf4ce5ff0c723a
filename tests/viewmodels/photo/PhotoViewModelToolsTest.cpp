#include <algorithm>

#include "viewmodels/photo/PhotoColorChoice.h"
#include "viewmodels/photo/PhotoMarksTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelToolsTest : public testing::PhotoMarksTestKit {
 protected:
  static std::vector<std::string> Hexes(const std::vector<PhotoColor>& colours) {
    std::vector<std::string> texts;
    for (const PhotoColor& colour : colours) texts.push_back(colour.Hex());
    return texts;
  }
  static PhotoColor Grey(std::uint8_t level) { return {level, level, level}; }
};

TEST_F(PhotoViewModelToolsTest, ToolKeysSwitchToolsOnlyWithAPictureShown) {
  EXPECT_FALSE(photo_->PressToolKey(U'p'));
  EXPECT_EQ(photo_->Tool(), PhotoTool::None);
  OpenPicture();
  struct Case {
    PhotoTool Before;
    char32_t Key;
    bool Used;
    PhotoTool After;
    bool Eyedropper;
  };
  const Case cases[] = {
      {PhotoTool::Text, U'V', true, PhotoTool::None, false},   {PhotoTool::Text, U'v', true, PhotoTool::None, false},
      {PhotoTool::None, U'x', true, PhotoTool::Eraser, false}, {PhotoTool::None, U'n', true, PhotoTool::Number, false},
      {PhotoTool::Pen, U'i', true, PhotoTool::Pen, true},      {PhotoTool::Blur, U'I', false, PhotoTool::Blur, false},
      {PhotoTool::Text, U'I', true, PhotoTool::Text, true},    {PhotoTool::Pen, U'q', false, PhotoTool::Pen, false},
      {PhotoTool::Pen, U'é', false, PhotoTool::Pen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(EnumName(c.Before).value()) + " " + std::to_string(std::uint32_t(c.Key)));
    photo_->SetTool(c.Before);
    photo_->CancelEyedropper();
    EXPECT_EQ(photo_->PressToolKey(c.Key), c.Used);
    EXPECT_EQ(photo_->Tool(), c.After);
    EXPECT_EQ(photo_->IsEyedropperOn(), c.Eyedropper);
  }
  EXPECT_EQ(PhotoViewModel::ToolButtonName(PhotoTool::RemoveArea), "Select");
  EXPECT_EQ(PhotoViewModel::ToolButtonName(PhotoTool::Callout), "Callout");
  EXPECT_EQ(PhotoViewModel::Tools()[3].ToString(),
            "PhotoToolChoice { Tool = Highlighter, Name = Highlighter, Key = H }");
  // Only a plain first press on a shown canvas is a tool key.
  EXPECT_TRUE(PhotoViewModel::ToolKeyIsOurs(true, true, false, false, false, false));
  for (int flag = 0; flag < 6; ++flag) {
    bool f[6] = {true, true, false, false, false, false};
    f[flag] = !f[flag];
    EXPECT_FALSE(PhotoViewModel::ToolKeyIsOurs(f[0], f[1], f[2], f[3], f[4], f[5])) << flag;
  }
}

TEST_F(PhotoViewModelToolsTest, ADrawingToolDeselectsADrawnMarkButNotANumber) {
  OpenPicture();
  photo_->SetTool(PhotoTool::Arrow);
  ASSERT_TRUE(photo_->PlaceShape({{50, 50}, {150, 120}}, false));
  EXPECT_TRUE(photo_->HasSelectedPastedImage());
  photo_->SetTool(PhotoTool::Pen);
  EXPECT_FALSE(photo_->HasSelection());

  photo_->SetTool(PhotoTool::Number);
  ASSERT_TRUE(photo_->PlaceNumberAt(300, 200));
  photo_->SetTool(PhotoTool::Pen);
  EXPECT_TRUE(photo_->HasSelectedPastedImage());
}

TEST_F(PhotoViewModelToolsTest, ChoosingAToolUnfoldsTheMarkingSectionExceptForTheAreaBrush) {
  OpenPicture();
  photo_->SetIsAnnotateOpen(false);
  photo_->SetTool(PhotoTool::RemoveArea);
  EXPECT_FALSE(photo_->IsAnnotateOpen());
  notices_.clear();
  photo_->SetTool(PhotoTool::Ellipse);
  EXPECT_TRUE(photo_->IsAnnotateOpen());
  const std::vector<std::string> expected = {"Tool",        "IsAnnotateOpen",  "IsSelectOn",    "IsBrushOn",
                                             "IsBlurOn",    "IsNumberOn",      "IsCalloutOn",   "IsTextOn",
                                             "IsPenOn",     "IsHighlighterOn", "IsArrowOn",     "IsRectangleOn",
                                             "IsEllipseOn", "IsEraserOn",      "NextNumberText"};
  ASSERT_GE(notices_.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(notices_.begin(), notices_.begin() + std::ptrdiff_t(expected.size())), expected);
  EXPECT_EQ(notices_.back(), "ArrowStyle");
}

TEST_F(PhotoViewModelToolsTest, EscapeUndoesOneThingAtATime) {
  OpenPicture();
  photo_->SetTool(PhotoTool::Number);
  ASSERT_TRUE(photo_->PlaceNumberAt(100, 100));
  photo_->SetTool(PhotoTool::Pen);
  ASSERT_TRUE(photo_->StartToolEyedropper());
  ASSERT_TRUE(photo_->HasSelection());

  EXPECT_TRUE(photo_->Escape());
  EXPECT_FALSE(photo_->IsEyedropperOn());
  EXPECT_EQ(photo_->Tool(), PhotoTool::Pen);
  EXPECT_TRUE(photo_->Escape());
  EXPECT_EQ(photo_->Tool(), PhotoTool::None);
  EXPECT_TRUE(photo_->HasSelection());
  EXPECT_TRUE(photo_->Escape());
  EXPECT_FALSE(photo_->HasSelection());
  EXPECT_FALSE(photo_->Escape());
}

TEST_F(PhotoViewModelToolsTest, TheEyedropperGivesThePicturesColourToTheToolAndRemembersIt) {
  photo_->StartEyedropper([](PhotoColor) { FAIL() << "no picture"; });
  EXPECT_FALSE(photo_->IsEyedropperOn());
  OpenPicture();
  photo_->SetTool(PhotoTool::Pen);
  ASSERT_TRUE(photo_->PressToolKey(U'i'));
  EXPECT_TRUE(photo_->PickColorAt(10, 10));
  EXPECT_FALSE(photo_->IsEyedropperOn());
  EXPECT_EQ(photo_->ShapeInk().Hex(), "#C86432");
  EXPECT_EQ(Hexes(photo_->RecentColors()), std::vector<std::string>{"#C86432"});

  // A click outside the picture ends the eyedropper without a colour.
  photo_->SetTool(PhotoTool::Text);
  ASSERT_TRUE(photo_->StartToolEyedropper());
  EXPECT_FALSE(photo_->PickColorAt(-5, 10));
  EXPECT_FALSE(photo_->IsEyedropperOn());
  EXPECT_EQ(photo_->TextInk().Hex(), "#E53E3E");
  EXPECT_FALSE(photo_->PickColorAt(10, 10));
}

TEST_F(PhotoViewModelToolsTest, RecentColoursKeepTheSixNewestWithoutPaletteColoursOrRepeats) {
  photo_->RememberColor({0x1A, 0x1A, 0x1A});
  EXPECT_TRUE(photo_->RecentColors().empty());
  for (std::uint8_t level = 1; level <= 7; ++level) photo_->RememberColor(Grey(level));
  EXPECT_EQ(Hexes(photo_->RecentColors()),
            (std::vector<std::string>{"#070707", "#060606", "#050505", "#040404", "#030303", "#020202"}));
  notices_.clear();
  photo_->RememberColor(Grey(7));
  EXPECT_TRUE(notices_.empty());
  photo_->RememberColor(Grey(4));
  EXPECT_EQ(Hexes(photo_->RecentColors()),
            (std::vector<std::string>{"#040404", "#070707", "#060606", "#050505", "#030303", "#020202"}));
}

TEST_F(PhotoViewModelToolsTest, ACancelledColourChoicePutsBackWhatWasThereAlsoNoFill) {
  OpenPicture();
  photo_->SetTool(PhotoTool::Rectangle);
  ASSERT_TRUE(photo_->PlaceShape({{50, 50}, {150, 120}}, false));
  ASSERT_EQ(photo_->ShapeFill(), std::nullopt);
  const int steps = Steps();
  {
    PhotoColorChoice choice(
        photo_, [this](const std::optional<PhotoColor>& c) { photo_->SetShapeFill(c); }, photo_->ShapeFill());
    choice.Choose(Grey(10));
    choice.Choose(Grey(20));
    EXPECT_EQ(TopMark().ShapeFill, Grey(20));
    choice.Cancel();
  }
  EXPECT_EQ(photo_->ShapeFill(), std::nullopt);
  EXPECT_EQ(TopMark().ShapeFill, std::nullopt);
  EXPECT_EQ(Steps(), steps);
  EXPECT_TRUE(photo_->RecentColors().empty());

  // Cancelling without trying a colour changes nothing; keeping one remembers it.
  PhotoColorChoice untried(
      photo_, [](const std::optional<PhotoColor>&) { FAIL() << "applied"; }, std::nullopt);
  untried.Cancel();
  PhotoColorChoice kept(
      photo_, [this](const std::optional<PhotoColor>& c) { photo_->SetShapeFill(c); }, photo_->ShapeFill());
  kept.Choose(Grey(30));
  kept.Close();
  EXPECT_EQ(photo_->ShapeFill(), Grey(30));
  EXPECT_EQ(Hexes(photo_->RecentColors()), std::vector<std::string>{"#1E1E1E"});
}

}  // namespace
}  // namespace pelmorant
