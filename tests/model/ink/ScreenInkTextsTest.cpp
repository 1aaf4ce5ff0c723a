#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/ink/ScreenInk.h"
#include "model/text/Utf8.h"

namespace pelmorant {
namespace {

// A drawing ink with an empty text of size 20 at (10, 10) being typed.
ScreenInk InkTypingText() {
  ScreenInk ink;
  ink.ToggleDraw();
  EXPECT_TRUE(ink.BeginText({10, 10}, InkColor::Yellow, 20));
  return ink;
}

void TypeAll(ScreenInk& ink, std::u32string_view characters) {
  for (const char32_t character : characters) ink.Type(character);
}

// True when `text` is valid UTF-8 (decoding meets no replacement the text did not hold).
bool IsValidUtf8(const std::string& text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (DecodeUtf8(text, pos) == kReplacementCharacter) return false;
  }
  return true;
}

TEST(ScreenInkTextsTest, BeginTextNeedsAModeAndThePointOnTheBoard) {
  const struct {
    std::string Name;
    ScreenInkMode Mode;
    InkPoint Point;
    bool Begins;
  } cases[] = {
      {"off", ScreenInkMode::Off, {150, 150}, false},
      {"draw", ScreenInkMode::Draw, {5, 5}, true},
      {"whiteboard, on it", ScreenInkMode::Whiteboard, {150, 150}, true},
      {"whiteboard, off it", ScreenInkMode::Whiteboard, {5, 5}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScreenInk ink;
    ink.Switch(c.Mode, InkRect{100, 100, 200, 100});
    ink.Holding = true;
    EXPECT_EQ(ink.BeginText(c.Point, InkColor::Purple, 24), c.Begins);
    ASSERT_EQ(ink.Texts.size(), c.Begins ? 1u : 0u);
    EXPECT_EQ(ink.CurrentText, c.Begins ? ink.Texts.front() : nullptr);
    if (!c.Begins) continue;
    EXPECT_EQ(ink.CurrentText->At(), c.Point);
    EXPECT_EQ(ink.CurrentText->Color(), InkColor::Purple);
    EXPECT_EQ(ink.CurrentText->Size(), 24);
    EXPECT_EQ(ink.CurrentText->Text(), "");
  }
}

TEST(ScreenInkTextsTest, BeginTextEndsTheTextBeingTyped) {
  ScreenInk ink = InkTypingText();
  const auto empty = ink.CurrentText;
  ASSERT_TRUE(ink.BeginText({50, 50}, InkColor::Red, 20));
  EXPECT_EQ(ink.Texts, std::vector{ink.CurrentText}) << "the empty text went";
  ink.Type(U'x');
  const auto typed = ink.CurrentText;
  ink.Mode = ScreenInkMode::Off;
  EXPECT_FALSE(ink.BeginText({60, 60}, InkColor::Red, 20));
  EXPECT_EQ(ink.CurrentText, nullptr);
  EXPECT_EQ(ink.Texts, std::vector{typed});
  EXPECT_NE(typed, empty);
}

TEST(ScreenInkTextsTest, Typing) {
  const struct {
    std::string Name;
    std::u32string Typed;
    std::string Expected;
  } cases[] = {
      {"letters, Enter, a letter", U"ab\ra", "ab\na"},
      {"line feed breaks the line too", U"a\nb", "a\nb"},
      {"tab and other control characters are ignored", U"a\tb\x1b\x7f\x85\x9f", "ab"},
      {"just past the control characters", U"\x20\x7e\xa0", " ~\xc2\xa0"},
      {"backspace removes the last character", U"abc\b", "ab"},
      {"backspace on an empty text does nothing", U"\b\ba", "a"},
      {"backspace removes a line break", U"a\r\b", "a"},
      {"backspace after an emoji removes all of it", U"a\U0001F600\b", "a"},
      {"backspace after a two-byte character", U"\u00e9\b", ""},
      {"backspace after a three-byte character", U"x\u20ac\b", "x"},
      {"an emoji stays whole", U"\U0001F600", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScreenInk ink = InkTypingText();
    TypeAll(ink, c.Typed);
    EXPECT_EQ(ink.CurrentText->Text(), c.Expected);
    EXPECT_TRUE(IsValidUtf8(ink.CurrentText->Text()));
  }

  ScreenInk nothing;
  nothing.ToggleDraw();
  nothing.Type(U'a');
  EXPECT_TRUE(nothing.Texts.empty());
}

TEST(ScreenInkTextsTest, EndTextRemovesAnEmptyTextOnly) {
  ScreenInk ink = InkTypingText();
  ink.Type(U'a');
  ink.Type(8);
  ink.EndText();
  EXPECT_TRUE(ink.Texts.empty());
  EXPECT_EQ(ink.CurrentText, nullptr);

  ScreenInk kept = InkTypingText();
  kept.Type(U'a');
  kept.EndText();
  EXPECT_EQ(kept.Texts.size(), 1u);
  EXPECT_EQ(kept.CurrentText, nullptr);
  kept.EndText();
  EXPECT_EQ(kept.Texts.size(), 1u);
}

TEST(ScreenInkTextsTest, RestyleChangesTheTextBeingTyped) {
  ScreenInk ink = InkTypingText();
  ink.Restyle(InkColor::Brown, 32);
  EXPECT_EQ(ink.CurrentText->Color(), InkColor::Brown);
  EXPECT_EQ(ink.CurrentText->Size(), 32);
  const auto text = ink.CurrentText;
  ink.Type(U'a');
  ink.EndText();
  ink.Restyle(InkColor::Red, 12);
  EXPECT_EQ(text->Color(), InkColor::Brown);
}

TEST(ScreenInkTextsTest, BoxIsEstimatedInUtf16UnitsUntilMeasured) {
  const struct {
    std::string Name;
    std::u32string Typed;
    InkRect Expected;
  } cases[] = {
      {"empty: one line of nothing", U"", {10, 10, 0, 26}},
      {"two letters", U"ab", {10, 10, 24, 26}},
      {"two letters, Enter, a letter: two lines", U"ab\ra", {10, 10, 24, 52}},
      {"an emoji counts two", U"\U0001F600", {10, 10, 24, 26}},
      {"the longest line counts", U"a\rabc\r", {10, 10, 36, 78}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScreenInk ink = InkTypingText();
    TypeAll(ink, c.Typed);
    const InkRect box = ScreenInk::Box(*ink.CurrentText);
    EXPECT_FLOAT_EQ(box.X, c.Expected.X);
    EXPECT_FLOAT_EQ(box.Y, c.Expected.Y);
    EXPECT_FLOAT_EQ(box.Width, c.Expected.Width);
    EXPECT_FLOAT_EQ(box.Height, c.Expected.Height);
  }
}

TEST(ScreenInkTextsTest, TheMeasuredBoxIsAtLeastHalfTheSizeWideAndTheSizeHigh) {
  const struct {
    float Width, Height;
    InkRect Expected;
  } cases[] = {{100, 30, {10, 10, 100, 30}}, {3, 4, {10, 10, 10, 20}}, {10, 20, {10, 10, 10, 20}}};
  for (const auto& c : cases) {
    ScreenInk ink = InkTypingText();
    ink.Type(U'a');
    ink.CurrentText->SetMeasured(c.Width, c.Height);
    EXPECT_EQ(ScreenInk::Box(*ink.CurrentText), c.Expected);
  }
}

TEST(ScreenInkTextsTest, TextAtFindsTheTopmostText) {
  ScreenInk ink;
  ink.ToggleDraw();
  ASSERT_TRUE(ink.BeginText({0, 0}, InkColor::Red, 10));
  TypeAll(ink, U"aaaa");  // 24 by 13
  const auto below = ink.CurrentText;
  ASSERT_TRUE(ink.BeginText({20, 0}, InkColor::Red, 10));
  TypeAll(ink, U"a");  // 6 by 13
  const auto above = ink.CurrentText;
  ink.EndText();
  EXPECT_EQ(ink.TextAt({22, 5}), above);
  EXPECT_EQ(ink.TextAt({10, 5}), below);
  EXPECT_EQ(ink.TextAt({27, 5}), nullptr);
  EXPECT_EQ(ink.TextAt({10, 13.01f}), nullptr);
}

TEST(ScreenInkTextsTest, BeginMoveTakesTheTextUnderThePointWhileAModeIsOn) {
  ScreenInk ink;
  ink.ToggleDraw();
  ASSERT_TRUE(ink.BeginText({10, 20}, InkColor::Red, 10));
  TypeAll(ink, U"abc");
  ink.EndText();
  EXPECT_TRUE(ink.BeginMove({12, 25}));
  EXPECT_EQ(ink.MovingText, ink.Texts.front());
  EXPECT_EQ(ink.MoveOffset, (InkPoint{2, 5}));
  EXPECT_FALSE(ink.BeginMove({100, 100}));
  EXPECT_EQ(ink.MovingText, nullptr);
  ink.Mode = ScreenInkMode::Off;
  EXPECT_FALSE(ink.BeginMove({12, 25}));
  EXPECT_EQ(ink.MovingText, nullptr);
}

TEST(ScreenInkTextsTest, MoveToKeepsTheBoxOnTheBoardOrWithinTheBounds) {
  const InkRect bounds{0, 0, 1000, 500};
  const InkRect board{100, 100, 200, 100};
  const struct {
    std::string Name;
    bool OnBoard;
    float Size;
    InkPoint To;
    InkPoint Expected;
  } cases[] = {
      {"inside the bounds", false, 10, {402, 305}, {400, 300}},
      {"past the left and top", false, 10, {-50, -50}, {0, 0}},
      {"past the right and bottom", false, 10, {2000, 2000}, {982, 487}},
      {"wider than the bounds sticks left", false, 1000, {500, 20}, {0, 0}},
      {"on the board", true, 10, {152, 125}, {150, 120}},
      {"past the board", true, 10, {0, 1000}, {100, 187}},
      {"beyond the board's right", true, 10, {1000, 0}, {282, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScreenInk ink;
    ink.Switch(c.OnBoard ? ScreenInkMode::Whiteboard : ScreenInkMode::Draw, board);
    ASSERT_TRUE(ink.BeginText({150, 150}, InkColor::Red, c.Size));
    TypeAll(ink, U"abc");  // 3 × 0.6 × size wide, 1.3 × size high
    ink.EndText();
    ASSERT_TRUE(ink.BeginMove({152, 155}));
    ink.MoveTo(c.To, bounds);
    EXPECT_FLOAT_EQ(ink.Texts.front()->At().X, c.Expected.X);
    EXPECT_FLOAT_EQ(ink.Texts.front()->At().Y, c.Expected.Y);
  }

  ScreenInk still;
  still.ToggleDraw();
  still.MoveTo({1, 1}, bounds);
  EXPECT_EQ(still.MovingText, nullptr);
}

TEST(ScreenInkTextsTest, ASelectionUnderFourByFourGivesNothing) {
  const struct {
    InkPoint From, To;
    std::optional<InkRect> Expected;
  } cases[] = {
      {{10, 10}, {13, 50}, std::nullopt},
      {{10, 10}, {50, 13}, std::nullopt},
      {{10, 10}, {14, 14}, InkRect{10, 10, 4, 4}},
      {{50, 40}, {10, 10}, InkRect{10, 10, 40, 30}},
  };
  for (const auto& c : cases) {
    ScreenInk ink;
    ink.Choosing = true;
    ink.PressSelection(c.From);
    ink.SelectionCorner = c.To;
    EXPECT_EQ(ink.Selection(), ScreenInk::Span(c.From, c.To));
    EXPECT_EQ(ink.FinishSelection(), c.Expected) << c.From << " " << c.To;
    EXPECT_FALSE(ink.Choosing);
    EXPECT_FALSE(ink.SelectionActive);
    EXPECT_EQ(ink.Selection(), std::nullopt);
  }

  ScreenInk notChoosing;
  notChoosing.PressSelection({1, 1});
  EXPECT_FALSE(notChoosing.SelectionActive);
  EXPECT_EQ(notChoosing.FinishSelection(), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
