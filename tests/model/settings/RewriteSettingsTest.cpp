#include "model/settings/RewriteSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/json/JsonContext.h"

namespace pelmorant {
namespace {

using Presets = std::vector<std::string>;

const std::string kEmoji = "\xF0\x9F\x98\x80";  // two UTF-16 units

RewriteSettings StoredRewrite(std::string_view document) {
  return AppJson.Describe<RewriteSettings>().Read(std::string(document)).value();
}

RewriteSettings WithPresets(Presets presets) {
  RewriteSettings settings;
  settings.Presets = std::make_shared<const Presets>(std::move(presets));
  return settings;
}

Presets Numbered(int count) {
  Presets presets;
  for (int i = 1; i <= count; ++i) presets.push_back("Preset " + std::to_string(i));
  return presets;
}

TEST(RewriteSettingsTest, CleanFoldsRunsOfUnicodeWhiteSpaceAndCutsOnWholeCharacters) {
  const struct {
    std::string Text;
    bool Cut;
    std::string Clean;
  } cases[] = {
      {"  Fix   grammar\t", true, "Fix grammar"},
      {"a\r\n\v\fb\xC2\xA0\xE2\x80\x83\xE3\x80\x80" "c\xC2\x85", false, "a b c"},
      {" \t\xE2\x80\xA8 ", true, ""},
      {"a\xE2\x80\x8B" "b", true, "a\xE2\x80\x8B" "b"},  // a zero-width space is no white space
      {std::string(150, 'x'), true, std::string(100, 'x')},
      {std::string(150, 'x'), false, std::string(150, 'x')},
      {std::string(99, 'x') + " " + std::string(50, 'y'), true, std::string(99, 'x')},
      {std::string(98, 'x') + kEmoji + "z", true, std::string(98, 'x') + kEmoji},
      {std::string(99, 'x') + kEmoji, true, std::string(99, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteSettings::Clean(c.Text, c.Cut), c.Clean) << c.Text;
}

TEST(RewriteSettingsTest, ValidTakesTheBuiltInPresetsOnlyWhenNoneAreStored) {
  for (const auto* document : {"{}", R"({"presets": null})"}) {
    EXPECT_EQ(*StoredRewrite(document).Valid().Presets,
              (Presets{"Fix grammar", "Shorter", "Friendlier", "More professional", "Bullet points"}));
  }
  EXPECT_TRUE(StoredRewrite(R"({"presets": []})").Valid().Presets->empty());
}

TEST(RewriteSettingsTest, ValidCleansDropsRepeatsAndLimitsTheList) {
  const auto valid =
      StoredRewrite(R"({"presets": ["  Fix   grammar\t", "fix GRAMMAR", "", "   ", null, "Shorter"]})").Valid();
  EXPECT_EQ(*valid.Presets, (Presets{"Fix grammar", "Shorter"}));
  EXPECT_EQ(*WithPresets({std::string(150, 'x')}).Valid().Presets, Presets{std::string(100, 'x')});
  EXPECT_EQ(*WithPresets(Numbered(15)).Valid().Presets, Numbered(12));
  // Letter case is folded beyond ASCII.
  EXPECT_EQ(WithPresets({"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"}).Valid().Presets->size(), 1u);
}

TEST(RewriteSettingsTest, ValidMatchesAutoIgnoringCase) {
  EXPECT_EQ(StoredRewrite(R"({"auto": "SHORTER"})").Valid().Auto, "Shorter");
  EXPECT_EQ(StoredRewrite(R"({"auto": "  shorter "})").Valid().Auto, "Shorter");
  EXPECT_EQ(StoredRewrite(R"({"auto": "Longer"})").Valid().Auto, std::nullopt);
  EXPECT_EQ(StoredRewrite(R"({"presets": [], "auto": "Shorter"})").Valid().Auto, std::nullopt);
  EXPECT_TRUE(StoredRewrite(R"({"explain": true})").Valid().Explain);
}

TEST(RewriteSettingsTest, ValidOfAValidRecordIsEqualToIt) {
  const RewriteSettings valid = StoredRewrite(R"({"presets": ["A", "B"], "auto": "b"})").Valid();
  EXPECT_EQ(valid.Auto, "B");
  EXPECT_EQ(valid.Valid(), valid);
  EXPECT_EQ(valid.WithExplain(false), valid);
  EXPECT_NE(valid.WithExplain(true), valid);
}

TEST(RewriteSettingsTest, AddProblemsInTheirOrder) {
  const RewriteSettings builtIn;
  const struct {
    RewriteSettings Settings;
    std::string Text;
    std::optional<std::string> Problem;
  } cases[] = {
      {builtIn, "  \t ", "Type the prompt first, then save it as a button."},
      {builtIn, std::string(101, 'x'), "Keep a button under 100 characters."},
      {builtIn, std::string(100, 'x'), std::nullopt},
      {builtIn, std::string(99, 'x') + kEmoji, "Keep a button under 100 characters."},
      {builtIn, "shorter \t", "There is already a button for that."},
      {WithPresets(Numbered(12)), "New one", "Up to 12 buttons: remove one first."},
      {WithPresets(Numbered(12)), "preset 3", "There is already a button for that."},
      {WithPresets(Numbered(11)), "New one", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Settings.AddProblem(c.Text), c.Problem) << c.Text;
    const RewriteSettings added = c.Settings.Add(c.Text);
    if (c.Problem) {
      EXPECT_EQ(*added.Presets, *c.Settings.Valid().Presets) << c.Text;
    } else {
      EXPECT_EQ(added.Presets->back(), RewriteSettings::Clean(c.Text, true)) << c.Text;
      EXPECT_EQ(added.Presets->size(), c.Settings.Valid().Presets->size() + 1) << c.Text;
    }
  }
  const RewriteSettings twelve = WithPresets(Numbered(12));
  EXPECT_EQ(twelve.Remove("Preset 4").AddProblem("New one"), std::nullopt);
}

TEST(RewriteSettingsTest, RemoveIsExactAndClearsAuto) {
  const RewriteSettings withAuto = RewriteSettings{}.WithAuto("Shorter");
  EXPECT_EQ(withAuto.Auto, "Shorter");
  const RewriteSettings kept = withAuto.Remove("shorter");
  EXPECT_EQ(*kept.Presets, *withAuto.Presets);
  EXPECT_EQ(kept.Auto, "Shorter");
  const RewriteSettings removed = withAuto.Remove("Shorter");
  EXPECT_EQ(*removed.Presets, (Presets{"Fix grammar", "Friendlier", "More professional", "Bullet points"}));
  EXPECT_EQ(removed.Auto, std::nullopt);
  // An emptied list stays empty.
  RewriteSettings one = WithPresets({"Only"});
  EXPECT_TRUE(one.Remove("Only").Presets->empty());
  EXPECT_TRUE(one.Remove("Only").Valid().Presets->empty());
}

TEST(RewriteSettingsTest, WithAutoTakesTheMatchingPresetsOwnText) {
  EXPECT_EQ(RewriteSettings{}.WithAuto("bullet POINTS").Auto, "Bullet points");
  EXPECT_EQ(RewriteSettings{}.WithAuto("Nothing like it").Auto, std::nullopt);
  EXPECT_EQ(RewriteSettings{}.WithAuto("Shorter").WithAuto(std::nullopt).Auto, std::nullopt);
}

TEST(RewriteSettingsTest, EqualityComparesPresetsByIdentity) {
  const RewriteSettings a = WithPresets({"A"});
  RewriteSettings b = a;
  EXPECT_EQ(a, b);
  b.Presets = std::make_shared<const Presets>(Presets{"A"});
  EXPECT_NE(a, b);
  EXPECT_EQ(RewriteSettings{}.ToString(), "RewriteSettings { Presets = , Auto = , Explain = False }");
  EXPECT_EQ(a.ToString(), "RewriteSettings { Presets = [A], Auto = , Explain = False }");
}

}  // namespace
}  // namespace pelmorant
