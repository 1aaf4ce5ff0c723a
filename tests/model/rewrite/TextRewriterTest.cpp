/*
 * Checks the way a text goes through the rewriter: length and blank checks first, then one
 * question to the engine, then the shaping of its answer. A recording engine takes the place of
 * the model, so tests can inspect what was asked and choose what comes back. The fixture's helpers
 * run the asynchronous calls to their end and return plain results. The static tests after them
 * cover the pieces used along the way, such as token estimates, instruction joining and bullet
 * marks, and need no engine.
 */
#include "model/rewrite/TextRewriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/core/ManualDispatcher.h"
#include "model/core/Task.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

// Keeps every question and gives one scripted answer.
class RecordingTextEngine final : public ITextEngine {
 public:
  // Only the question and busy text are kept; the status callback, executor and stop token are
  // ignored, so cancelling is simulated through a failed Reply.
  Task<Result<TextAnswer>> AskAsync(TextAsk ask, std::string busyText, TextStatus, IExecutor&,
                                    std::stop_token) override {
    Asks.push_back(std::move(ask));
    BusyTexts.push_back(std::move(busyText));
    co_return Reply;
  }
  std::vector<TextAsk> Asks;
  std::vector<std::string> BusyTexts;
  // Being a member, it is copied rather than moved by co_return, so the same answer serves later
  // questions until a test replaces it.
  Result<TextAnswer> Reply = Result<TextAnswer>::Success(TextAnswer{"Fixed.", false});
};

const std::string kRewriterEmoji = "\xF0\x9F\x98\x80";  // 😀, two UTF-16 units

class TextRewriterTest : public ::testing::Test {
 protected:
  Result<std::string> Rewrite(const std::string& text, const std::string& instruction = "") {
    // Waiting here means the question is already recorded in engine_ when a test goes on to look
    // at Asks.
    return SyncWait(rewriter_.RewriteAsync(text, instruction, ui_, {}));
  }
  Result<std::string> Explain(const std::string& original, const std::string& rewritten,
                              const std::string& instruction = "") {
    return SyncWait(rewriter_.ExplainAsync(original, rewritten, instruction, ui_, {}));
  }
  // Sets a successful reply only; a test that needs the engine to fail assigns engine_.Reply
  // itself.
  void Answer(std::string text, bool cutOff) { engine_.Reply = Result<TextAnswer>::Success({std::move(text), cutOff}); }

  // Must stay above rewriter_, which receives it on construction: members are built in the order
  // they are declared.
  RecordingTextEngine engine_;
  TextRewriter rewriter_{engine_};
  ManualDispatcher ui_;
};

TEST_F(TextRewriterTest, ARewriteAsksWithTheSystemTextAndTheTextInsideItsTags) {
  EXPECT_EQ(Rewrite("teh cat", "  Shorter ").Value(), "Fixed.");
  // An ASSERT rather than an EXPECT, since indexing an empty Asks on the next line would be
  // undefined behaviour.
  ASSERT_EQ(engine_.Asks.size(), 1u);
  EXPECT_EQ(engine_.Asks[0].System, TextRewriter::kRewriteSystemText);
  EXPECT_EQ(engine_.Asks[0].User, "<text>\nteh cat\n</text>\n\nRewrite the text above. Instruction: Shorter");
  EXPECT_EQ(engine_.Asks[0].Temperature, 0.3);
  EXPECT_EQ(engine_.BusyTexts[0], "Rewriting\u2026");
  // A blank instruction is replaced by the default one, so the model is still told what to do.
  Rewrite("x", " \t");
  EXPECT_EQ(engine_.Asks[1].User,
            "<text>\nx\n</text>\n\nRewrite the text above. Instruction: Fix spelling and grammar; keep the meaning.");
}

// The figures fit one and a half tokens per UTF-16 unit, rounded up, plus 512, with a cap of
// 8,000: 100 letters give 150 + 512 = 662. The time fits 60 seconds plus one for each full 30
// units, capped at 480: 12,000 letters give 60 + 400 = 460, while 14,000 would give 526 and are
// held at 480.
TEST_F(TextRewriterTest, TheAnswerLengthAndTimeLimitGrowWithTheText) {
  const struct {
    std::string Text;
    std::int32_t MaxTokens;
    std::int64_t LimitSeconds;
  } cases[] = {
      {std::string(100, 'a'), 662, 63},
      {std::string(12000, 'a'), 8000, 460},
      {std::string(14000, 'a'), 8000, 480},
      {kRewriterEmoji, 515, 60},  // 2 units: 3 + 512
      {"a", 514, 60},             // 1.5 rounded up
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Rewrite(c.Text).Ok()) << c.Text.size();
    EXPECT_EQ(engine_.Asks.back().MaxTokens, c.MaxTokens) << c.Text.size();
    EXPECT_EQ(engine_.Asks.back().Limit, TimeSpan(c.LimitSeconds * kTicksPerSecond)) << c.Text.size();
  }
}

// Blank text is reported first, then too long a text, then too long an instruction; rows breaking
// two rules show which wins. Lengths are UTF-16 units, not bytes: 19,998 letters and an emoji make
// 20,000 units and pass, although they take 20,002 bytes. The instruction is trimmed before it is
// measured, so 500 letters with four outer spaces pass.
TEST_F(TextRewriterTest, TheChecksRunInOrderBeforeAnythingIsAsked) {
  const std::string tooMuch = "That is too much text to rewrite at once (over 20,000 characters).";
  const std::string longInstruction = "Keep the instruction under 500 characters.";
  const struct {
    std::string Text, Instruction;
    std::optional<std::string> Failure;
  } cases[] = {
      {"", "", "There is no text to rewrite: select some text first."},
      {" \n\t\u3000", std::string(600, 'x'), "There is no text to rewrite: select some text first."},
      {std::string(20000, 'a'), "", std::nullopt},
      {std::string(20001, 'a'), std::string(600, 'x'), tooMuch},
      {std::string(19999, 'a') + kRewriterEmoji, "", tooMuch},  // the emoji straddles the limit
      {std::string(19998, 'a') + kRewriterEmoji, "", std::nullopt},
      {"a", "  " + std::string(500, 'x') + "  ", std::nullopt},
      {"a", std::string(501, 'x'), longInstruction},
      {"a", std::string(499, 'x') + kRewriterEmoji, longInstruction},
  };
  for (const auto& c : cases) {
    // The engine is shared by all rows, so the count is compared before and after: a refused row
    // must add no question.
    const std::size_t asked = engine_.Asks.size();
    const auto result = Rewrite(c.Text, c.Instruction);
    EXPECT_EQ(result.Error(), c.Failure) << c.Text.size() << " " << c.Instruction.size();
    EXPECT_EQ(engine_.Asks.size(), asked + (c.Failure ? 0 : 1)) << c.Text.size();
  }
}

// The answer is trimmed and then given the outer blanks of the original text, so a replaced
// selection keeps its indentation and final line break. A cut-off answer fails even though it has
// text, since pasting it would lose the rest of the original.
TEST_F(TextRewriterTest, TheAnswerDecidesTheOutcome) {
  const struct {
    std::string Text, Answer;
    bool CutOff;
    Result<std::string> Expected;
  } cases[] = {
      {"  teh cat\n", "\n The cat. \n", false, Result<std::string>::Success("  The cat.\n")},
      {"teh cat", "The cat.", true,
       Result<std::string>::Fail("The rewrite was too long. Try a shorter piece of text.")},
      {"teh cat", " \n\u00A0", false, Result<std::string>::Fail("The text model returned no text. Try again.")},
      {"teh cat", "", false, Result<std::string>::Fail("The text model returned no text. Try again.")},
  };
  for (const auto& c : cases) {
    Answer(c.Answer, c.CutOff);
    EXPECT_EQ(Rewrite(c.Text), c.Expected) << c.Answer;
  }
  // Failures of the engine reach the caller word for word, for rewriting and explaining alike.
  engine_.Reply = Result<TextAnswer>::Fail("Cancelled.");
  EXPECT_EQ(Rewrite("teh cat").Error(), "Cancelled.");
  EXPECT_EQ(Explain("a", "b").Error(), "Cancelled.");
}

// The final line break is trimmed and both kinds of list mark become the same bullet. The
// instruction is trimmed too, and an empty one falls back to the same default as a rewrite.
TEST_F(TextRewriterTest, AnExplanationAsksWithBothTextsAndTurnsItsMarksIntoBullets) {
  Answer("- Fixed \"teh\".\n* Added a stop.\n", false);
  EXPECT_EQ(Explain("teh cat", "The cat.", " Shorter ").Value(), "\u2022 Fixed \"teh\".\n\u2022 Added a stop.");
  ASSERT_EQ(engine_.Asks.size(), 1u);
  const TextAsk& ask = engine_.Asks[0];
  EXPECT_EQ(ask.System, TextRewriter::kExplainSystemText);
  EXPECT_EQ(ask.User,
            "<original>\nteh cat\n</original>\n\n<rewritten>\nThe cat.\n</rewritten>\n\nThe instruction was: Shorter");
  EXPECT_EQ(ask.MaxTokens, 600);
  EXPECT_EQ(ask.Temperature, 0.3);
  EXPECT_EQ(ask.Limit, TimeSpan(120 * kTicksPerSecond));
  EXPECT_EQ(engine_.BusyTexts[0], "Explaining the changes\u2026");
  Explain("a", "b", "");
  EXPECT_TRUE(engine_.Asks[1].User.ends_with("The instruction was: Fix spelling and grammar; keep the meaning."));
}

// Unlike a rewrite, a cut-off explanation is still useful, so it is kept and marked. The trailing
// space goes before the ellipsis is added, and a blank answer fails instead of showing a lone
// ellipsis.
TEST_F(TextRewriterTest, ACutOffExplanationEndsWithAnEllipsisAndABlankOneFails) {
  Answer("- One change ", true);
  EXPECT_EQ(Explain("a", "b").Value(), "\u2022 One change\u2026");
  Answer(" \n ", true);
  EXPECT_EQ(Explain("a", "b").Error(), "The text model gave no explanation. Try again.");
}

// 6,000 ASCII letters are estimated at 1,500 tokens, so the accepted pair comes to 3,000. One more
// letter on either side rounds up to 1,501 and tips the sum over.
TEST_F(TextRewriterTest, ExplainingIsLimitedByTheEstimatedTokensOfBothTexts) {
  const std::string refused = "This text is too long to explain: the model can only compare shorter pieces.";
  EXPECT_TRUE(Explain(std::string(6000, 'a'), std::string(6000, 'b')).Ok());
  EXPECT_EQ(Explain(std::string(6001, 'a'), std::string(6000, 'b')).Error(), refused);
  EXPECT_EQ(Explain(std::string(6000, 'a'), std::string(6001, 'b')).Error(), refused);
  // Only the accepted pair reached the engine; both refusals came before asking.
  EXPECT_EQ(engine_.Asks.size(), 1u);
}

// ASCII is counted together and rounded up, while other characters cost one token per UTF-16 unit.
// "ab" and an emoji give 1 + 2 = 3.
TEST(TextRewriterStaticTest, EstimateTokensCountsFourAsciiUnitsAsOneToken) {
  const struct {
    std::string Text;
    std::int64_t Tokens;
  } cases[] = {
      {"", 0},
      {"abcd", 1},
      {"abcde", 2},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5},  // five é
      {kRewriterEmoji, 2},
      {"ab" + kRewriterEmoji, 3},
      {std::string(6000, 'a'), 1500},
  };
  for (const auto& c : cases) EXPECT_EQ(TextRewriter::EstimateTokens(c.Text), c.Tokens) << c.Text;
}

// Empty parts are skipped, so no stray comma appears for an empty preset or blank typed text. With
// nothing left the result is "", which a rewrite turns into its default instruction.
TEST(TextRewriterStaticTest, InstructionJoinsTheChosenPresetsAndTheTrimmedTypedText) {
  const std::vector<std::string> two = {"Shorter", "Friendlier"};
  const struct {
    std::vector<std::string> Chosen;
    std::string Typed, Expected;
  } cases[] = {
      {two, "  in French \n", "Shorter, Friendlier, in French"},
      {two, "", "Shorter, Friendlier"},
      {two, " \t ", "Shorter, Friendlier"},
      {{}, " in French", "in French"},
      {{"Shorter", ""}, "x", "Shorter, x"},
      {{}, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TextRewriter::Instruction(c.Chosen, c.Typed), c.Expected) << c.Typed;
}

// A mark counts only if a space or tab follows it, which leaves "-5 degrees" and a lone "-" alone.
// Indentation before the mark is dropped, the blanks after it shrink to one space, and \r\n line
// ends survive.
TEST(TextRewriterStaticTest, BulletsReplaceTheMarkAtTheStartOfEachLine) {
  const struct {
    std::string Text, Expected;
  } cases[] = {
      {"- Fixed", "\u2022 Fixed"},
      {"  *\tFixed", "\u2022 Fixed"},
      {"\u2022  Fixed", "\u2022 Fixed"},
      {"-5 degrees", "-5 degrees"},
      {"a - b", "a - b"},
      {"-", "-"},
      {"- a\n- b\r\n  * c", "\u2022 a\n\u2022 b\r\n\u2022 c"},
      {"a\n\n- b", "a\n\n\u2022 b"},
      {"-\n x", "-\n x"},  // a line end is no blank
  };
  for (const auto& c : cases) EXPECT_EQ(TextRewriter::Bullets(c.Text), c.Expected) << c.Text;
}

// Part of a name is not enough: "Gnome-terminal" is refused although "gnome-terminal-server" is
// known, and one trailing space makes "xterm " miss. Callers should pass the class string
// unaltered.
TEST(TextRewriterStaticTest, TerminalsAreKnownByEitherWindowClassString) {
  const struct {
    std::string Class;
    bool Terminal;
  } cases[] = {
      {"xterm", true},
      {"XTerm", true},
      {"UXTerm", true},
      {"URxvt", true},
      {"gnome-terminal-server", true},
      {"Gnome-terminal", false},
      {"konsole", true},
      {"xfce4-terminal", true},
      {"Mate-terminal", true},
      {"lxterminal", true},
      {"Tilix", true},
      {"Terminator", true},
      {"Alacritty", true},
      {"kitty", true},
      {"org.wezfurlong.wezterm", true},
      {"st-256color", true},
      {"ConsoleWindowClass", false},
      {"mintty", false},
      {"gedit", false},
      {"", false},
      {"xterm ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TextRewriter::IsTerminal(c.Class), c.Terminal) << c.Class;
}

// The argument tells whether the model is present. With no block there is no message at all,
// rather than an empty one.
TEST(TextRewriterStaticTest, OnlyAMissingModelBlocksTheRewrite) {
  EXPECT_EQ(TextRewriter::Blocked(true), RewriteBlock::None);
  EXPECT_EQ(TextRewriter::Blocked(false), RewriteBlock::NeedsModel);
  EXPECT_EQ(TextRewriter::Message(RewriteBlock::None), std::nullopt);
  EXPECT_EQ(
      TextRewriter::Message(RewriteBlock::NeedsModel),
      "Rewrite text needs a text model downloaded to this computer. Open Settings \u203A System to download one.");
  // Order matters in this comparison, so moving a preset fails here just as renaming one does.
  EXPECT_EQ(TextRewriter::Presets(),
            (std::vector<std::string>{"Fix grammar", "Shorter", "Friendlier", "More professional", "Bullet points"}));
}

}  // namespace
}  // namespace pelmorant
