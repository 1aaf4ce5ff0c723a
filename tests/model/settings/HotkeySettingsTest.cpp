/*
 * Checks hotkeys from the single combination up to the stored set of a user's choices. Hotkey
 * describes itself and says whether it can be a press; HotkeySettings adds which action may use
 * it, what the default is and who else holds it. Stored choices are only differences from the
 * defaults, held in a map that may be null. Valid brings such a map into order, Get reads one
 * action with its default as fallback, and With makes changed settings without touching the old
 * ones.
 */
#include "model/settings/HotkeySettings.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/json/JsonContext.h"

namespace pelmorant {
namespace {

using A = HotkeyAction;
// The JSON in the tests below gives modifiers as numbers: 2 is Ctrl, 3 Ctrl+Alt, 6 Ctrl+Shift and
// 7 all three.
constexpr std::int32_t kAlt = Hotkey::kAlt, kCtrl = Hotkey::kCtrl, kShift = Hotkey::kShift, kWin = Hotkey::kWindows;

// The keys are pasted in as raw JSON, so a test can pass null or odd entries as well as a proper
// object.
HotkeySettings StoredHotkeys(std::string_view keys) {
  return AppJson.Describe<HotkeySettings>().Read("{\"keys\": " + std::string(keys) + "}").value();
}

// The modifiers print in the fixed order Ctrl, Alt, Shift, however they were combined, and the
// Windows key does not print. Function keys run from 112 for F1 to 135 for F24. The caps are the
// text split at each plus, so "Ctrl+Alt++" ends in two empty caps, while an empty text gives no
// caps at all.
TEST(HotkeyTest, DescribeAndCaps) {
  const struct {
    Hotkey Key;
    std::string Text;
    std::vector<std::string> Caps;
  } cases[] = {
      {{kCtrl | kAlt, 'D'}, "Ctrl+Alt+D", {"Ctrl", "Alt", "D"}},
      {{kCtrl | kShift, 'R'}, "Ctrl+Shift+R", {"Ctrl", "Shift", "R"}},
      {{kCtrl | kAlt, 0}, "Ctrl+Alt", {"Ctrl", "Alt"}},
      {{kAlt | kCtrl | kShift, 0}, "Ctrl+Alt+Shift", {"Ctrl", "Alt", "Shift"}},
      {{0, 112}, "F1", {"F1"}},
      {{0, 123}, "F12", {"F12"}},
      {{kShift, 135}, "Shift+F24", {"Shift", "F24"}},
      {{kWin, 'A'}, "A", {"A"}},
      {{kCtrl | kAlt, '+'}, "Ctrl+Alt++", {"Ctrl", "Alt", "", ""}},
      {{}, "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Key.Describe(), c.Text) << c.Key.ToString();
    EXPECT_EQ(c.Key.Caps(), c.Caps) << c.Key.ToString();
  }
  EXPECT_EQ((Hotkey{3, 66}).ToString(), "Hotkey { Modifiers = 3, Key = 66 }");
}

// A letter or digit needs two of Ctrl, Alt and Shift, while a function key can stand alone unless
// the combination is reserved. Ctrl+Alt is refused with F1 to F12 and allowed from F13, key 124.
// Alt with one letter or digit is kept apart as an Alt press, so that only some actions accept it.
// 136 is one past F24.
TEST(HotkeyTest, WhichCombinationsArePresses) {
  const struct {
    Hotkey Key;
    bool Press, AltPress;
  } cases[] = {
      {{0, 120}, true, false},                  // F9 alone
      {{kAlt, 115}, false, false},              // Alt+F4
      {{kShift, 121}, false, false},            // Shift+F10
      {{kCtrl | kAlt, 115}, false, false},      // Ctrl+Alt+F4: a console switch
      {{kCtrl | kAlt, 112}, false, false},      // Ctrl+Alt+F1
      {{kCtrl | kAlt, 123}, false, false},      // Ctrl+Alt+F12
      {{kCtrl | kAlt, 124}, true, false},       // Ctrl+Alt+F13
      {{kCtrl | kAlt | kShift, 114}, true, false},  // Ctrl+Alt+Shift+F3
      {{kCtrl, 114}, true, false},              // Ctrl+F3
      {{kCtrl, 'D'}, false, false},             // one modifier with a letter
      {{kCtrl | kAlt, 'D'}, true, false},
      {{kAlt, 'T'}, false, true},
      {{kAlt, '5'}, false, true},
      {{kAlt | kShift, 'T'}, true, false},
      {{kCtrl | kAlt | kWin, 'D'}, false, false},  // the Windows key
      {{kWin | kAlt, 'T'}, false, false},
      {{kCtrl | kAlt, 0}, false, false},
      {{kCtrl | kAlt, 32}, false, false},        // a key that is neither letter, digit nor F-key
      {{kCtrl | kAlt, 136}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Key.IsValidPress(), c.Press) << c.Key.Describe();
    EXPECT_EQ(c.Key.IsValidAltPress(), c.AltPress) << c.Key.Describe();
  }
}

// Three kinds of action show here. WriteText takes a normal press or an Alt press, Draw only a
// normal one. FadingDraw is held, so it wants at least two modifiers and no key, and the wheels
// are content with one modifier. Having no hotkey at all is fine for Draw but not for Switch or
// Pet4, whose combinations are fixed.
TEST(HotkeySettingsTest, IsValidForEachKindOfAction) {
  const struct {
    A Action;
    Hotkey Key;
    bool Valid;
  } cases[] = {
      {A::WriteText, {kAlt, 'T'}, true},
      {A::WriteText, {kAlt, '5'}, true},
      {A::Draw, {kAlt, 'T'}, false},
      {A::Draw, {kAlt | kShift, 'T'}, true},
      {A::WriteText, {kAlt | kShift, 'T'}, true},
      {A::FadingDraw, {kCtrl | kShift, 0}, true},
      {A::FadingDraw, {kCtrl, 0}, false},
      {A::FadingDraw, {kCtrl | kShift | kWin, 0}, false},
      {A::FadingDraw, {kCtrl | kShift, 'A'}, false},
      {A::ColorWheel, {kShift, 0}, true},
      {A::ColorWheel, {kShift | kWin, 0}, false},
      {A::SizeWheel, {kWin, 0}, false},
      {A::SizeWheel, {kCtrl | kAlt, 'A'}, false},
      {A::RewriteText, {}, true},
      {A::Draw, {}, true},
      {A::Switch, {}, false},
      {A::Pet4, {}, false},
      {A::Switch, {kCtrl | kAlt, 'S'}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HotkeySettings::IsValidFor(c.Action, c.Key), c.Valid) << *EnumName(c.Action) << " " << c.Key.Describe();
  }
}

TEST(HotkeySettingsTest, DefaultsMatchTheirDescriptions) {
  const std::map<A, std::string> expected = {
      {A::RecordScreen, "Ctrl+Shift+R"}, {A::Draw, "Ctrl+Alt+D"},      {A::FadingDraw, "Ctrl+Alt"},
      {A::WriteText, "Alt+T"},           {A::ColorWheel, "Alt"},       {A::SizeWheel, "Ctrl"},
      {A::Text9, "Ctrl+Shift+9"},        {A::Text10, "Ctrl+Shift+0"},  {A::RewriteText, "Ctrl+Shift+E"},
      {A::Switch, "Ctrl+Alt+S"},         {A::Pet1, "Ctrl+Alt+Shift+1"}, {A::Pet4, "Ctrl+Alt+Shift+4"}};
  for (const auto& [action, text] : expected) EXPECT_EQ(HotkeySettings::Default(action).Describe(), text);
  // A number without an action gives the empty hotkey, not an error.
  EXPECT_EQ(HotkeySettings::Default(static_cast<A>(29)), Hotkey{});
  // Every default suits its action, and the defaults never conflict.
  const HotkeySettings none;
  // The loop casts every number below the count to an action, so the enumeration must stay free of
  // gaps. A newly added action is tested here without further work, provided the count grows with
  // it.
  for (std::int32_t i = 0; i < kHotkeyActionCount; ++i) {
    const auto action = static_cast<A>(i);
    EXPECT_TRUE(HotkeySettings::IsValidFor(action, HotkeySettings::Default(action))) << i;
    EXPECT_EQ(none.Get(action), HotkeySettings::Default(action)) << i;
  }
  // Valid returns a map even when the settings hold none, so its Keys can be dereferenced without
  // a check.
  EXPECT_TRUE(none.Valid().Keys->empty());
  EXPECT_TRUE(StoredHotkeys("null").Valid().Keys->empty());
}

// The keys are character codes: 65 is A, 66 B, 68 D and 83 S. An entry with an empty hotkey is a
// choice too and means no hotkey, unlike a missing entry, which means the default. In the case of
// two equal choices Fade wins although the text names Snapshot first, so the order in the text
// does not decide.
TEST(HotkeySettingsTest, ValidResolvesConflictsAndKeepsOnlyChanges) {
  const struct {
    std::string Keys;
    std::map<std::string, Hotkey> Valid;
    std::map<A, std::string> Shown;
  } cases[] = {
      // A stored choice wins over another action's default, which is left with no hotkey.
      {R"({"Draw": {"modifiers": 3, "key": 66}})",
       {{"Draw", {3, 66}}, {"Whiteboard", {}}},
       {{A::Draw, "Ctrl+Alt+B"}, {A::Whiteboard, ""}}},
      // A fixed action's combination cannot be taken: Draw falls back to its default.
      {R"({"Draw": {"modifiers": 3, "key": 83}})", {}, {{A::Draw, "Ctrl+Alt+D"}, {A::Switch, "Ctrl+Alt+S"}}},
      // Entries for fixed actions are ignored and removed; other spellings survive, ignored.
      {R"({"Switch": {"modifiers": 2, "key": 65}, "draw": {"modifiers": 7, "key": 65}, "Nope": {}})",
       {{"draw", {7, 65}}, {"Nope", {}}},
       {{A::Switch, "Ctrl+Alt+S"}, {A::Draw, "Ctrl+Alt+D"}}},
      // A choice that does not suit its action is not in force.
      {R"({"Draw": {"modifiers": 2, "key": 68}})", {}, {{A::Draw, "Ctrl+Alt+D"}}},
      // Two stored choices on one combination: the first action keeps it, the second its default.
      {R"({"Snapshot": {"modifiers": 6, "key": 65}, "Fade": {"modifiers": 6, "key": 65}})",
       {{"Fade", {6, 65}}},
       {{A::Fade, "Ctrl+Shift+A"}, {A::Snapshot, "Ctrl+Alt+W"}}},
      // The classes are apart: a wheel may share a hold's combination.
      {R"({"ColorWheel": {"modifiers": 3, "key": 0}})",
       {{"ColorWheel", {3, 0}}},
       {{A::ColorWheel, "Ctrl+Alt"}, {A::FadingDraw, "Ctrl+Alt"}}},
      // A stored default and a stored empty hotkey.
      {R"({"Draw": {"modifiers": 3, "key": 68}, "Fade": {"modifiers": 0, "key": 0}})",
       {{"Fade", {}}},
       {{A::Fade, ""}, {A::Draw, "Ctrl+Alt+D"}}},
  };
  for (const auto& c : cases) {
    const HotkeySettings valid = StoredHotkeys(c.Keys).Valid();
    // The whole map is compared, so an entry that should have been dropped fails the test as
    // surely as one that is missing.
    EXPECT_EQ(*valid.Keys, c.Valid) << c.Keys;
    for (const auto& [action, text] : c.Shown) EXPECT_EQ(valid.Get(action).Describe(), text) << c.Keys;
    // Cleaning twice must change nothing more. Otherwise settings that are saved and loaded again
    // could drift, for example if the empty Whiteboard entry were taken out on the second pass.
    EXPECT_EQ(*valid.Valid().Keys, *valid.Keys) << c.Keys;
  }
}

TEST(HotkeySettingsTest, ConflictWithNamesTheFirstOtherActionOfTheSameClass) {
  const HotkeySettings none;
  // Ctrl alone is the default of SizeWheel, so defaults take part in the search even though
  // nothing is stored.
  EXPECT_EQ(none.ConflictWith(A::ColorWheel, {kCtrl, 0}), A::SizeWheel);
  EXPECT_EQ(none.ConflictWith(A::ColorWheel, {kCtrl | kAlt, 0}), std::nullopt);  // FadingDraw is of the other class
  EXPECT_EQ(none.ConflictWith(A::FadingDraw, {kCtrl | kAlt, 0}), std::nullopt);
  EXPECT_EQ(none.ConflictWith(A::Draw, {kCtrl | kAlt, 'S'}), A::Switch);
  EXPECT_EQ(none.ConflictWith(A::Draw, {kCtrl | kAlt | kShift, '1'}), A::Pet1);
  EXPECT_EQ(none.ConflictWith(A::Draw, {kCtrl | kAlt, 'D'}), std::nullopt);  // its own
  EXPECT_EQ(none.ConflictWith(A::Fade, {kCtrl | kAlt, 'D'}), A::Draw);
  // The empty hotkey clashes with nothing, so several actions can be without one at the same time.
  EXPECT_EQ(none.ConflictWith(A::Fade, {}), std::nullopt);
  const HotkeySettings moved = none.With(A::Draw, {kCtrl | kAlt, 'Q'});
  // The search looks at what is in force: once Draw has moved to Q, its default D is free for
  // others.
  EXPECT_EQ(moved.ConflictWith(A::Fade, {kCtrl | kAlt, 'D'}), std::nullopt);
  EXPECT_EQ(moved.ConflictWith(A::Fade, {kCtrl | kAlt, 'Q'}), A::Draw);
}

TEST(HotkeySettingsTest, WithSetsChangeableActionsInANewMap) {
  const HotkeySettings none;
  const HotkeySettings draw = none.With(A::Draw, {kCtrl | kAlt, 'Q'});
  EXPECT_EQ(draw.Get(A::Draw).Describe(), "Ctrl+Alt+Q");
  // The settings that With was called on still have their null map, so the change went into a new
  // one.
  EXPECT_EQ(none.Keys, nullptr);
  // Switch is a fixed action, so the request is dropped without an error and the settings come
  // back equal, even though the combination already belongs to Draw.
  const HotkeySettings same = draw.With(A::Switch, {kCtrl | kAlt, 'Q'});
  EXPECT_EQ(same, draw);  // the same map
  const HotkeySettings reset = draw.With(A::Draw, HotkeySettings::Default(A::Draw));
  EXPECT_NE(reset, draw);
  EXPECT_EQ(reset.Keys->size(), 1u);  // With leaves an entry equal to the default
  // The entry goes only here: removing choices that equal the default is the work of Valid, so
  // settings compared or counted before it can still hold them.
  EXPECT_TRUE(reset.Valid().Keys->empty());
  EXPECT_EQ(draw.ToString(), "HotkeySettings { Keys = { [Draw, Hotkey { Modifiers = 3, Key = 81 }] } }");
}

}  // namespace
}  // namespace pelmorant
