/*
 * Pins down how copied text becomes a rewrite session and what follows, mostly through tables of
 * inputs with the exact expected messages. FromCopy weighs the copied text against what is known
 * of the focused box, and Finish later reports each result and says whether to paste it. The box
 * and history tests cover the text comparisons underneath, where different kinds of line ending
 * count as equal. The closing test covers cutting an explanation after its first sentence.
 */
#include "model/rewrite/RewriteSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/rewrite/Explanation.h"
#include "model/rewrite/FocusedBox.h"
#include "model/rewrite/TextHistory.h"

namespace pelmorant {
namespace {

// Problem returns this text alone, while FromCopy adds a hint after it, so both tests build on one
// wording.
const std::string kSessionTooMuch = "That is too much text to rewrite at once (over 20,000 characters).";

// ReadOnly is given as false rather than left unset, because a box whose ReadOnly is unset does
// not count as editable.
FocusedBox EditableBox(std::optional<std::string> value) { return FocusedBox{false, std::move(value), false}; }

// An empty editable box with Whole set wins even over a clipboard problem. Otherwise a problem
// discards the copied "teh", and a blank problem does so too but shows the general message
// instead. Without Whole, blank copied text gets that general message even when the box is empty.
TEST(RewriteSessionTest, FromCopyTakesEachBranch) {
  const FocusedBox emptyBox = EditableBox("  \n");
  // The copied "teh cat" lacks this line break, yet with Whole set it still matches the box and
  // may be pasted back. "teh dog" does not match, so that result stays in the window.
  const FocusedBox fullBox = EditableBox("teh cat\r\n");
  const FocusedBox readOnly{true, "teh cat", false};
  // Unknown is not treated as read-only: selected text from such a box can still be pasted, though
  // the box itself is not Editable().
  const FocusedBox unknown{};
  const FocusedBox password{false, "", true};
  const std::string pick = "Pick any, type anything else, or just Rewrite to fix spelling and grammar.";
  const std::string nothing = "Nothing was selected, so type or paste the text here.";
  const struct {
    std::optional<std::string> Copied, Problem;
    bool Whole;
    FocusedBox Box;
    std::string Text, Status;
    bool CanPaste;
  } cases[] = {
      {std::nullopt, std::nullopt, true, emptyBox, "",
       "That box is empty: type or paste the text here, and the rewrite goes into it.", true},
      {"teh", "The clipboard was busy.", true, emptyBox, "",
       "That box is empty: type or paste the text here, and the rewrite goes into it.", true},
      {"teh", "The clipboard was busy.", false, fullBox, "", "The clipboard was busy.", false},
      {"teh", " ", false, fullBox, "", nothing, false},
      {" \t", std::nullopt, false, emptyBox, "", nothing, false},
      {std::nullopt, std::nullopt, true, password, "", nothing, false},
      {std::nullopt, std::nullopt, true, unknown, "", nothing, false},
      {std::string(20001, 'a'), std::nullopt, false, fullBox, "",
       kSessionTooMuch + " Type or paste a shorter piece here.", false},
      {"teh cat", std::nullopt, true, fullBox, "teh cat",
       "Nothing was selected, so this is all the text in that box. The rewrite replaces it there.", true},
      {"teh dog", std::nullopt, true, fullBox, "teh dog",
       "Nothing was selected, so this is all the text from that window. Edit it, then Rewrite; the result stays "
       "here to copy.",
       false},
      {"teh cat", std::nullopt, false, readOnly, "teh cat",
       "This came from a page that cannot be edited, so the rewrite stays here to copy.", false},
      {"teh cat", std::nullopt, false, unknown, "teh cat", pick, true},
      {std::string(20000, 'a'), std::nullopt, false, fullBox, std::string(20000, 'a'), pick, true},
  };
  for (const auto& c : cases) {
    const auto session = RewriteSession::FromCopy(c.Copied, c.Problem, c.Whole, c.Box);
    EXPECT_EQ(session.Text, c.Text) << c.Status;
    EXPECT_EQ(session.Status, c.Status);
    EXPECT_EQ(session.CanPaste, c.CanPaste) << c.Status;
    EXPECT_FALSE(session.Pasted);
  }
}

// Missing and blank text share one message, and U+2028 counts as blank. The limit is inclusive:
// 20,000 characters pass and 20,001 fail.
TEST(RewriteSessionTest, ProblemNamesBlankAndTooLongTexts) {
  const struct {
    std::optional<std::string> Text;
    std::optional<std::string> Problem;
  } cases[] = {
      {std::nullopt, "Type or paste some text first."},
      {" \u2028", "Type or paste some text first."},
      {"a", std::nullopt},
      {std::string(20000, 'a'), std::nullopt},
      {std::string(20001, 'a'), kSessionTooMuch},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteSession::Problem(c.Text), c.Problem);
}

// Finish changes the session. The first call on a pasteable one returns true and sets Pasted; the
// next sees that flag, returns false and points to the earlier paste.
TEST(RewriteSessionTest, FinishPastesOnlyTheFirstResult) {
  auto session = RewriteSession::FromCopy("teh cat", std::nullopt, false, FocusedBox{});
  const auto first = session.Finish();
  EXPECT_EQ(first.first,
            "Pasted into the app. Ctrl+Z there undoes it; this window stays to copy from or rewrite again.");
  EXPECT_TRUE(first.second);
  EXPECT_TRUE(session.Pasted);
  const auto second = session.Finish();
  EXPECT_EQ(second.first, "Done. The first rewrite was pasted into the app; copy this one to use it.");
  EXPECT_FALSE(second.second);
  auto readOnly = RewriteSession::FromCopy("teh cat", std::nullopt, false, FocusedBox{true, "teh cat", false});
  // Two rounds show that a session without CanPaste gives the same answer each time, with no
  // mention of an earlier paste.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(readOnly.Finish(), std::make_pair(std::string("Done. Copy it, or change it and rewrite again."), false));
  }
}

// Running unasked needs both text in the session and an Auto value that names a preset. "shorter"
// is accepted although the preset is spelled "Shorter", while "In French" is no preset and is
// refused.
TEST(RewriteSessionTest, AutoRunsWithAnAutomaticPresetAndText) {
  RewriteSettings automatic;
  automatic.Auto = "shorter";
  const auto withText = RewriteSession::FromCopy("teh cat", std::nullopt, false, FocusedBox{});
  const auto withoutText = RewriteSession::FromCopy(std::nullopt, std::nullopt, false, FocusedBox{});
  RewriteSettings unknownAuto;
  unknownAuto.Auto = "In French";
  EXPECT_TRUE(withText.AutoRuns(automatic));
  EXPECT_FALSE(withoutText.AutoRuns(automatic));
  EXPECT_FALSE(withText.AutoRuns(RewriteSettings{}));
  EXPECT_FALSE(withText.AutoRuns(unknownAuto));
}

// Only outer blanks and the kind of line ending are forgiven; inner spaces and letter case still
// count. A box with no known value holds nothing, not even "", whereas a known empty value holds "
// \n".
TEST(FocusedBoxTest, HoldsComparesNormalisedTrimmedTexts) {
  const struct {
    std::optional<std::string> Value;
    std::string Text;
    bool Holds;
  } cases[] = {
      {"a\r\nb", "a\nb", true}, {"  a\rb\n", "a\u2029b", true},
      {"a b", "a  b", false},   {std::nullopt, "", false},
      {"", " \n", true},        {"A", "a", false},
  };
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  for (const auto& c : cases) EXPECT_EQ((FocusedBox{false, c.Value, false}.Holds(c.Text)), c.Holds) << c.Text;
  EXPECT_TRUE(EditableBox("").Editable());
  EXPECT_TRUE(EditableBox("\t").IsEmpty());
  EXPECT_FALSE(EditableBox(std::nullopt).IsEmpty());
  EXPECT_FALSE((FocusedBox{std::nullopt, "", false}.Editable()));
  EXPECT_FALSE((FocusedBox{false, "", true}.Editable()));
  EXPECT_EQ(EditableBox("x").ToString(),
            "FocusedBox { ReadOnly = False, Value = x, Password = False, Editable = True, IsEmpty = False }");
}

// Undo and Redo are given the text now in the box and answer only if it matches the recorded step,
// so a box edited by hand is not overwritten with an unrelated text.
TEST(TextHistoryTest, UndoAndRedoFollowTheBoxText) {
  TextHistory history;
  EXPECT_EQ(history.Undo("A"), std::nullopt);
  history.Replaced("A", "B");
  EXPECT_EQ(history.Redo("A"), std::nullopt);
  // A mismatch leaves the step in place: the next call, with "B", still gets "A" back.
  EXPECT_EQ(history.Undo("C"), std::nullopt);
  EXPECT_EQ(history.Undo("B"), "A");
  EXPECT_EQ(history.Undo("A"), std::nullopt);
  EXPECT_EQ(history.Redo("B"), std::nullopt);
  EXPECT_EQ(history.Redo("A"), "B");
  EXPECT_EQ(history.Undo("B"), "A");
  history.Replaced("A", "D");  // forgets the redo of B
  EXPECT_EQ(history.Redo("A"), std::nullopt);
  EXPECT_EQ(history.Undo("D"), "A");
}

// Matching ignores the kind of line ending, but the stored text comes back as it was recorded, so
// Redo returns "two\r\nlines" with its \r\n.
TEST(TextHistoryTest, LineEndingsDoNotMakeTextsDiffer) {
  TextHistory history;
  history.Replaced("a\r\nb", "a\nb");  // the same: nothing recorded
  EXPECT_EQ(history.Undo("a\nb"), std::nullopt);
  history.Replaced("one", "two\r\nlines");
  EXPECT_EQ(history.Undo("two\nlines"), "one");
  EXPECT_EQ(history.Redo("one"), "two\r\nlines");
  // \r\n is one line end, so it differs from \n\n. A form feed counts as a line end, but a
  // vertical tab does not.
  const struct {
    std::string A, B;
    bool Same;
  } cases[] = {
      {"a\r\nb", "a\nb", true},    {"a\rb", "a\nb", true},     {"a\u0085b", "a\nb", true},
      {"a\fb", "a\nb", true},      {"a\u2028b", "a\nb", true}, {"a\u2029b", "a\r\nb", true},
      {"a\n\nb", "a\r\nb", false}, {"a\vb", "a\nb", false},    {"a b", "a  b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TextHistory::Same(c.A, c.B), c.Same) << c.A;
}

// The cut needs a full stop, then plain spaces, then something other than a lower-case letter,
// such as a capital, digit or quote. So "e.g. this. 2 more" is cut before the 2, not after "e.g.".
// The spaces at the cut are dropped. With no cut, the whole text is returned untouched as First,
// trailing spaces included.
TEST(ExplanationTest, SplitTakesTheFirstSentence) {
  const struct {
    std::string Text, First, Rest;
  } cases[] = {
      {"", "", ""},
      {"Fixed a typo. Added a comma.", "Fixed a typo.", "Added a comma."},
      {"Fixed a typo.   Added", "Fixed a typo.", "Added"},
      {"Fin. \xC3\xA9t\xC3\xA9", "Fin. \xC3\xA9t\xC3\xA9", ""},  // été: lower case
      {"Fin. \xC3\x89t\xC3\xA9", "Fin.", "\xC3\x89t\xC3\xA9"},   // Été
      {"Ends here.  ", "Ends here.  ", ""},
      {"No stop", "No stop", ""},
      {"e.g. this. 2 more", "e.g. this.", "2 more"},
      {"One.\tTwo", "One.\tTwo", ""},
      {"One. \tTwo", "One. \tTwo", ""},
      {"One. \u00A0Two", "One. \u00A0Two", ""},
      {"One. \"Two\"", "One.", "\"Two\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Explanation::Split(c.Text), std::make_pair(c.First, c.Rest)) << c.Text;
  }
}

}  // namespace
}  // namespace pelmorant
