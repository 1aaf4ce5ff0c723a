#include "viewmodels/photo/PhotoColorChoice.h"
#include "viewmodels/photo/PhotoMarksTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelToolSettingsTest : public testing::PhotoMarksTestKit {
 protected:
  PhotoViewModelToolSettingsTest() {
    photo_->SetToolSettingsChanged([this](const PhotoToolSettings& settings) { reported_.push_back(settings); });
  }
  std::vector<PhotoToolSettings> reported_;
};

TEST_F(PhotoViewModelToolSettingsTest, StoredSettingsRestoreWithADefaultForEachBadValue) {
  struct Case {
    const char* Name;
    std::function<void(PhotoToolSettings&)> Store;
    std::function<void(PhotoViewModel&)> Check;
  };
  const auto colours = [](std::vector<std::string> texts) {
    return std::make_shared<const std::vector<std::string>>(std::move(texts));
  };
  const Case cases[] = {
      {"a text size too large", [](PhotoToolSettings& s) { s.TextSize = 500; },
       [](PhotoViewModel& p) { EXPECT_EQ(p.TextSize(), 24); }},
      {"a text size too small", [](PhotoToolSettings& s) { s.TextSize = 4; },
       [](PhotoViewModel& p) { EXPECT_EQ(p.TextSize(), 24); }},
      {"a text size in range", [](PhotoToolSettings& s) { s.TextSize = 40; },
       [](PhotoViewModel& p) { EXPECT_EQ(p.TextSize(), 40); }},
      {"a colour name and a short colour",
       [](PhotoToolSettings& s) {
         s.TextInk = "red";
         s.TextFill = "#abc";
       },
       [](PhotoViewModel& p) {
         EXPECT_EQ(p.TextInk().Hex(), "#E53E3E");
         EXPECT_EQ(p.TextFill().Hex(), "#AABBCC");
       }},
      {"recent colours with a repeat, a palette colour and a bad text",
       [&](PhotoToolSettings& s) {
         s.RecentColors = colours({"#12AB34", "#12ab34", "#0A6CFF", "nope", "#000001", "#000002", "#000003", "#000004",
                                   "#000005", "#000006"});
       },
       [](PhotoViewModel& p) {
         std::vector<std::string> hexes;
         for (const PhotoColor& c : p.RecentColors()) hexes.push_back(c.Hex());
         EXPECT_EQ(hexes, (std::vector<std::string>{"#12AB34", "#000001", "#000002", "#000003", "#000004", "#000005"}));
       }},
      {"an arrow style in the wrong case", [](PhotoToolSettings& s) { s.ArrowStyle = "curved"; },
       [](PhotoViewModel& p) {
         p.SetTool(PhotoTool::Arrow);
         EXPECT_EQ(p.ArrowStyle(), ArrowStyle::Straight);
       }},
      {"an arrow style by number", [](PhotoToolSettings& s) { s.ArrowStyle = "2"; },
       [](PhotoViewModel& p) {
         p.SetTool(PhotoTool::Arrow);
         EXPECT_EQ(p.ArrowStyle(), ArrowStyle::Curved);
       }},
      {"an arrow style by an unknown number", [](PhotoToolSettings& s) { s.ArrowStyle = "9"; },
       [](PhotoViewModel& p) {
         p.SetTool(PhotoTool::Arrow);
         EXPECT_EQ(p.ArrowStyle(), ArrowStyle::Straight);
       }},
      {"named members",
       [](PhotoToolSettings& s) {
         s.TextAlign = "Centre";
         s.TextEffect = "Shadow";
         s.CalloutShape = "Cloud";
         s.BlurStyle = "BlackBar";
         s.TextFont = "Impact";
         s.TextBold = true;
       },
       [](PhotoViewModel& p) {
         EXPECT_EQ(p.TextAlign(), TextAlign::Centre);
         EXPECT_EQ(p.TextEffect(), TextEffect::Shadow);
         EXPECT_EQ(p.CalloutShape(), CalloutShape::Cloud);
         EXPECT_EQ(p.BlurStyle(), PhotoBlurStyle::BlackBar);
         EXPECT_EQ(p.TextFont(), "Impact");
         EXPECT_TRUE(p.TextBold());
       }},
      {"an unknown font", [](PhotoToolSettings& s) { s.TextFont = "impact"; },
       [](PhotoViewModel& p) { EXPECT_EQ(p.TextFont(), "Segoe UI"); }},
      {"drawing styles",
       [](PhotoToolSettings& s) {
         s.Drawing = std::make_shared<const std::map<std::string, PhotoDrawSettings>>(
             std::map<std::string, PhotoDrawSettings>{{"Rectangle", {"#102030", 7, "#405060"}},
                                                      {"Pen", {"nope", 101, "nope"}},
                                                      {"pen", {"#111111", 5, std::nullopt}}});
       },
       [](PhotoViewModel& p) {
         p.SetTool(PhotoTool::Rectangle);
         EXPECT_EQ(p.ShapeInk().Hex(), "#102030");
         EXPECT_EQ(p.ShapeThickness(), 7);
         EXPECT_EQ(p.ShapeFill()->Hex(), "#405060");
         p.SetTool(PhotoTool::Pen);
         EXPECT_EQ(p.ShapeInk().Hex(), "#E53E3E");
         // Automatic: the least a pen has without a picture.
         EXPECT_EQ(p.ShapeThickness(), 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto photo = PhotoViewModel::Create(
        imaging_, [] { return std::nullopt; }, clock_, ui_, pool_);
    std::vector<PhotoToolSettings> reported;
    photo->SetToolSettingsChanged([&](const PhotoToolSettings& s) { reported.push_back(s); });
    PhotoToolSettings stored;
    c.Store(stored);
    photo->RestoreToolSettings(stored);
    c.Check(*photo);
    EXPECT_TRUE(reported.empty());
  }
}

TEST_F(PhotoViewModelToolSettingsTest, EachRealChangeIsReportedOnce) {
  photo_->SetNumberFill({1, 2, 3});
  ASSERT_EQ(reported_.size(), 1u);
  EXPECT_EQ(reported_.back().NumberFill, "#010203");
  photo_->SetNumberFill({1, 2, 3});
  EXPECT_EQ(reported_.size(), 1u);
  photo_->SetTool(PhotoTool::Arrow);
  EXPECT_EQ(reported_.size(), 1u);
  photo_->SetArrowStyle(ArrowStyle::DoubleHeaded);
  photo_->SetBlurStyle(PhotoBlurStyle::Pixelate);
  ASSERT_EQ(reported_.size(), 3u);
  EXPECT_EQ(reported_.back().ArrowStyle, "DoubleHeaded");
  EXPECT_EQ(reported_.back().BlurStyle, "Pixelate");
  EXPECT_EQ(reported_.back().Drawing->at("Highlighter").Ink, "#FFD60A");
  EXPECT_EQ(reported_.back().Drawing->at("Arrow").Thickness, std::nullopt);

  // Colours tried in an open choice are told once, when it closes; a choice that ends where it
  // began is not told.
  {
    PhotoColorChoice choice(
        photo_, [this](const std::optional<PhotoColor>& c) { photo_->SetTextInk(*c); }, photo_->TextInk());
    choice.Choose({10, 10, 10});
    choice.Choose({20, 20, 20});
    EXPECT_EQ(reported_.size(), 3u);
    choice.Close();
  }
  ASSERT_EQ(reported_.size(), 4u);
  EXPECT_EQ(reported_.back().TextInk, "#141414");
  EXPECT_EQ(*reported_.back().RecentColors, std::vector<std::string>{"#141414"});
  {
    PhotoColorChoice choice(
        photo_, [this](const std::optional<PhotoColor>& c) { photo_->SetTextInk(*c); }, photo_->TextInk());
    choice.Choose({30, 30, 30});
    choice.Cancel();
  }
  EXPECT_EQ(reported_.size(), 4u);
  EXPECT_TRUE(PhotoViewModel::SameSettings(reported_.back(), photo_->ToolSettings()));
}

}  // namespace
}  // namespace pelmorant
