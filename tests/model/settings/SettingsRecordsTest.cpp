#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/json/JsonContext.h"
#include "model/settings/AppearanceSettings.h"
#include "model/settings/BubbleSettings.h"
#include "model/settings/CameraSettingChoice.h"
#include "model/settings/PhotoToolSettings.h"
#include "model/settings/SavedTextSettings.h"
#include "model/settings/ScreenInkSettings.h"
#include "model/settings/ScreenRecordingSettings.h"

namespace pelmorant {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A default record changed by `edit`.
template <typename T, typename Edit>
T Edited(Edit edit) {
  T record;
  edit(record);
  return record;
}

template <typename T>
T Read(std::string_view document) {
  return AppJson.Describe<T>().Read(std::string(document)).value();
}

TEST(SettingsRecordsTest, DefaultsAreThoseOfAMissingRecord) {
  EXPECT_EQ(Read<BubbleSettings>("{}"), BubbleSettings{});
  const BubbleSettings bubble;
  EXPECT_EQ(bubble.ToString(),
            "BubbleSettings { Shape = Circle, Size = 200, X = , Y = , Crop = Center, Mirror = False, Zoom = 1, "
            "PanX = 0.5, PanY = 0.5, SnapToCorner = True }");
  EXPECT_EQ(ScreenRecordingSettings{}.ToString(),
            "ScreenRecordingSettings { Microphone = True, SystemSound = True, MicrophoneId = , Quality = Balanced, "
            "FramesPerSecond = 30, ShowAudioLevel = True, Target = , Folder =  }");
  EXPECT_EQ(ScreenInkSettings{}.ToString(),
            "ScreenInkSettings { PenColor = Red, PenWidth = 4, FadeSeconds = 4, WhiteboardPercent = 70, "
            "WaveColor = Yellow, Fade = False, TextSize = 32 }");
  EXPECT_EQ(AppearanceSettings{}.ToString(), "AppearanceSettings { Style = Solid, Mode = System }");
  EXPECT_EQ(CameraSettingChoice{}.ToString(),
            "CameraSettingChoice { Value = 0, Auto = False, OriginalValue = 0, OriginalAuto = False }");
}

TEST(SettingsRecordsTest, AppearanceNamingNoMemberBecomesTheFirst) {
  EXPECT_EQ(Read<AppearanceSettings>(R"({"style": 9, "mode": -1})").Valid(), AppearanceSettings{});
  const AppearanceSettings dark{AppearanceStyle::Frost, AppearanceMode::Dark};
  EXPECT_EQ(dark.Valid(), dark);
}

TEST(SettingsRecordsTest, BubbleValuesAreClampedOrReplaced) {
  const struct {
    std::string Document;
    BubbleSettings Valid;
  } cases[] = {
      {R"({"size": 1000, "zoom": 0.2, "panX": 7})", Edited<BubbleSettings>([](auto& b) {
         b.Size = 480;
         b.PanX = 1;
       })},
      {R"({"size": 50, "zoom": 4.5, "panY": -3})", Edited<BubbleSettings>([](auto& b) {
         b.Size = 120;
         b.Zoom = 4;
         b.PanY = 0;
       })},
      {R"({"size": 120, "zoom": 4, "panX": 0, "panY": 1})", Edited<BubbleSettings>([](auto& b) {
         b.Size = 120;
         b.Zoom = 4;
         b.PanX = 0;
         b.PanY = 1;
       })},
      {R"({"crop": 9, "shape": 5})", {}},
      {R"({"crop": 2, "shape": 1, "x": -5, "y": 7, "mirror": true, "snapToCorner": false})",
       Edited<BubbleSettings>([](auto& b) {
         b.Shape = BubbleShape::RoundedSquare;
         b.X = -5;
         b.Y = 7;
         b.Crop = BubbleCrop::FollowFace;
         b.Mirror = true;
         b.SnapToCorner = false;
       })},
  };
  for (const auto& c : cases) {
    const BubbleSettings valid = Read<BubbleSettings>(c.Document).Valid();
    EXPECT_EQ(valid, c.Valid) << c.Document << " gave " << valid.ToString();
    EXPECT_EQ(valid.Valid(), valid) << c.Document;
  }
  BubbleSettings notANumber;
  notANumber.Zoom = notANumber.PanX = notANumber.PanY = kNaN;
  EXPECT_EQ(notANumber.Valid(), BubbleSettings{});
}

TEST(SettingsRecordsTest, ScreenInkValuesOutOfRangeBecomeTheirDefaultsNotTheBounds) {
  const struct {
    std::string Document;
    ScreenInkSettings Valid;
  } cases[] = {
      {R"({"penWidth": 25})", {}},
      {R"({"penWidth": 1, "fadeSeconds": 0, "textSize": 121})", {}},
      {R"({"whiteboardPercent": 96})", {}},
      {R"({"whiteboardPercent": 95, "penWidth": 20, "fadeSeconds": 30, "textSize": 12})",
       {.PenWidth = 20, .FadeSeconds = 30, .WhiteboardPercent = 95, .TextSize = 12}},
      {R"({"whiteboardPercent": 39, "fadeSeconds": 31, "textSize": 11})", {}},
      {R"({"waveColor": 12, "penColor": -1})", {}},
      {R"({"waveColor": 11, "penColor": 5, "fade": true})",
       {.PenColor = InkColor::White, .WaveColor = InkColor::Grey, .Fade = true}},
  };
  for (const auto& c : cases) {
    const ScreenInkSettings valid = Read<ScreenInkSettings>(c.Document).Valid();
    EXPECT_EQ(valid, c.Valid) << c.Document << " gave " << valid.ToString();
  }
}

TEST(SettingsRecordsTest, ScreenRecordingKeepsOnlyConsistentChoices) {
  const std::string display = R"({"name": "Display", "monitor": "DP-1", "width": 1920, "height": 1080})";
  const struct {
    std::string Document;
    std::int32_t FramesPerSecond;
    ScreenQuality Quality;
    bool HasTarget;
    std::optional<std::string> Folder;
  } cases[] = {
      {R"({"framesPerSecond": 45, "quality": 3})", 30, ScreenQuality::Balanced, false, std::nullopt},
      {R"({"framesPerSecond": 60, "quality": 2})", 60, ScreenQuality::High, false, std::nullopt},
      {R"({"framesPerSecond": 61, "quality": 0})", 30, ScreenQuality::Small, false, std::nullopt},
      {R"({"folder": "Videos"})", 30, ScreenQuality::Balanced, false, std::nullopt},
      {R"({"folder": "  "})", 30, ScreenQuality::Balanced, false, std::nullopt},
      {R"({"folder": "/home/ana/Videos"})", 30, ScreenQuality::Balanced, false, "/home/ana/Videos"},
      {R"({"target": )" + display + "}", 30, ScreenQuality::Balanced, true, std::nullopt},
      {R"({"target": {"name": "Display", "monitor": "DP-1"}})", 30, ScreenQuality::Balanced, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const ScreenRecordingSettings valid = Read<ScreenRecordingSettings>(c.Document).Valid();
    EXPECT_EQ(valid.FramesPerSecond, c.FramesPerSecond) << c.Document;
    EXPECT_EQ(valid.Quality, c.Quality) << c.Document;
    EXPECT_EQ(valid.Target.has_value(), c.HasTarget) << c.Document;
    EXPECT_EQ(valid.Folder, c.Folder) << c.Document;
    EXPECT_EQ(valid.Valid(), valid) << c.Document;
  }
  // A folder that became none is then left out of the file.
  const auto description = AppJson.Describe<ScreenRecordingSettings>();
  EXPECT_EQ(description.Write(Read<ScreenRecordingSettings>(R"({"folder": "Videos"})").Valid()).find("folder"),
            std::string::npos);
}

TEST(SettingsRecordsTest, SavedTextsComeOutAsTenCutTexts) {
  const auto three = Read<SavedTextSettings>(R"({"texts": ["a", null, "c"]})").Valid();
  EXPECT_EQ(*three.Texts, (std::vector<std::string>{"a", "", "c", "", "", "", "", "", "", ""}));
  const auto twelve = Read<SavedTextSettings>(R"({"texts": ["1","2","3","4","5","6","7","8","9","10","11","12"]})");
  EXPECT_EQ(*twelve.Valid().Texts, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(SavedTextSettings{}.Valid().Texts->size(), 10u);
  EXPECT_NE(three.Valid(), three.Valid());  // a new list each time
}

TEST(SettingsRecordsTest, SavedTextCutCountsUtf16UnitsAndNeverSplitsAPair) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const struct {
    std::string Case, Text, Cut;
  } cases[] = {
      {"10,000 characters stay", std::string(10'000, 'a'), std::string(10'000, 'a')},
      {"10,001 characters are cut to 10,000", std::string(10'001, 'a'), std::string(10'000, 'a')},
      {"an emoji at 9,999 and 10,000 stays", std::string(9'998, 'a') + emoji + "b", std::string(9'998, 'a') + emoji},
      {"an emoji at 10,000 and 10,001 goes", std::string(9'999, 'a') + emoji, std::string(9'999, 'a')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SavedTextSettings::Cut(c.Text), c.Cut) << c.Case;
  }
  // Letters of two bytes in UTF-8 count one character each.
  std::string accented;
  for (int i = 0; i < 10'001; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(SavedTextSettings::Cut(accented), accented.substr(0, 20'000));
  EXPECT_EQ(SavedTextSettings::Cut(std::nullopt), "");
}

TEST(SettingsRecordsTest, MapsAndListsCompareByIdentityAndNaNEqualsNaN) {
  CameraSettingChoice choice{kNaN, true, 1, false};
  EXPECT_EQ(choice, (CameraSettingChoice{kNaN, true, 1, false}));
  EXPECT_EQ(std::hash<CameraSettingChoice>{}(choice), std::hash<CameraSettingChoice>{}(CameraSettingChoice{
                                                          -kNaN, true, 1, false}));
  PhotoToolSettings photo;
  photo.RecentColors = std::make_shared<const std::vector<std::string>>(1, "#FF0000");
  PhotoToolSettings copy = photo;
  EXPECT_EQ(copy, photo);
  copy.RecentColors = std::make_shared<const std::vector<std::string>>(1, "#FF0000");
  EXPECT_NE(copy, photo);
  copy = photo;
  copy.TextSize = kNaN;
  photo.TextSize = kNaN;
  EXPECT_EQ(copy, photo);
  EXPECT_EQ(Edited<PhotoDrawSettings>([](auto& d) { d.Ink = "#FFFFFF"; }).ToString(),
            "PhotoDrawSettings { Ink = #FFFFFF, Thickness = , Fill =  }");
}

}  // namespace
}  // namespace pelmorant
