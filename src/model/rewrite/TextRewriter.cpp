/*
 * Turns a text and an instruction into one question for the engine and tidies the answer. Both
 * coroutines check their limits before asking, so a refused request never reaches the engine, and
 * pass an engine error on unchanged. They treat a cut-off answer differently: a rewrite fails, an
 * explanation is kept. The remaining functions are static helpers that prepare instructions,
 * estimate sizes and supply messages.
 */
#include "model/rewrite/TextRewriter.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "model/text/AsciiCase.h"
#include "model/text/RewritePresets.h"
#include "model/text/TextChecks.h"
#include "model/text/TextPatterns.h"
#include "model/text/Utf16Units.h"
#include "model/text/Utf8.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr std::string_view kNeedsModelText =
    "Rewrite text needs a text model downloaded to this computer. Open Settings \u203A System to download one.";

// X11 WM_CLASS strings of terminal emulators.
constexpr std::array<std::string_view, 14> kTerminalClasses = {"xterm",
                                                               "uxterm",
                                                               "urxvt",
                                                               "gnome-terminal-server",
                                                               "konsole",
                                                               "xfce4-terminal",
                                                               "mate-terminal",
                                                               "lxterminal",
                                                               "tilix",
                                                               "terminator",
                                                               "alacritty",
                                                               "kitty",
                                                               "org.wezfurlong.wezterm",
                                                               "st-256color"};

// A whole number with "," between groups of three digits, whatever the locale.
std::string GroupedNumber(std::size_t number) {
  std::string digits = std::to_string(number);
  // Works from the right so that an inserted comma never shifts a position still to come: 1234567
  // becomes 1234,567 and then 1,234,567. A number of three digits or fewer is left as it is.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string InstructionOrDefault(std::string_view trimmed) {
  // Expects an instruction that is already trimmed, since one made of spaces would not count as
  // empty here.
  return std::string(trimmed.empty() ? TextRewriter::kDefaultInstruction : trimmed);
}

}  // namespace

const std::vector<std::string>& TextRewriter::Presets() { return BuiltInRewritePresets(); }

std::string TextRewriter::TooMuchText() {
  return "That is too much text to rewrite at once (over " + GroupedNumber(kMaxTextCharacters) + " characters).";
}

TextAsk TextRewriter::RewriteAsk(std::string_view text, std::string_view trimmedInstruction) {
  const auto units = static_cast<std::int64_t>(Utf16Length(text));
  TextAsk ask;
  ask.System = std::string(kRewriteSystemText);
  ask.User = "<text>\n" + std::string(text) +
             "\n</text>\n\nRewrite the text above. Instruction: " + InstructionOrDefault(trimmedInstruction);
  // One and a half tokens per UTF-16 unit, rounded up, plus 512 so that short texts have room too.
  // 1000 units give 1500 + 512 = 2012 tokens; from 4992 units on the cap of 8000 applies. The sum
  // is done in 64 bits and narrowed only after the cap.
  ask.MaxTokens = static_cast<std::int32_t>(std::min<std::int64_t>((units * 3 + 1) / 2 + 512, kMaxRewriteTokens));
  ask.Temperature = kTemperature;
  // One minute plus a second for every 30 units, at most 480 seconds: 1000 units give 60 + 33 = 93
  // seconds, and the cap is reached at 12600 units.
  ask.Limit = TimeSpan(std::min<std::int64_t>(60 + units / 30, 480) * kTicksPerSecond);
  return ask;
}

Task<Result<std::string>> TextRewriter::RewriteAsync(std::string text, std::string instruction, IExecutor& resumeOn,
                                                     std::stop_token cancel, TextStatus status) {
  using Answer = Result<std::string>;
  if (IsBlank(text)) co_return Answer::Fail("There is no text to rewrite: select some text first.");
  if (Utf16Length(text) > kMaxTextCharacters) co_return Answer::Fail(TooMuchText());
  // A view into the coroutine's own copy of the instruction, so it stays valid for as long as the
  // coroutine runs.
  const std::string_view trimmedInstruction = TrimWhiteSpace(instruction);
  if (Utf16Length(trimmedInstruction) > kMaxInstructionCharacters) {
    co_return Answer::Fail(fmt::format("Keep the instruction under {} characters.", kMaxInstructionCharacters));
  }
  // RewriteAsk copies what it needs into the question, so `text` is still whole after the wait,
  // when its outer white space is read.
  const auto answer = co_await engine_.AskAsync(RewriteAsk(text, trimmedInstruction), "Rewriting\u2026",
                                                std::move(status), resumeOn, std::move(cancel));
  if (!answer.Ok()) co_return Answer::Fail(*answer.Error());
  // Half a rewrite would lose the end of the user's text, so a cut-off answer is dropped entirely.
  if (answer.Value().CutOff) co_return Answer::Fail("The rewrite was too long. Try a shorter piece of text.");
  const std::string_view trimmed = TrimWhiteSpace(answer.Value().Text);
  if (trimmed.empty()) co_return Answer::Fail("The text model returned no text. Try again.");
  const std::string_view core = TrimWhiteSpace(text);
  // Relies on TrimWhiteSpace returning a view into `text`, so the pointer difference is the number
  // of leading white space bytes. For two spaces, "Hi" and a line feed, before is 2 and after is
  // 1, and the trimmed answer goes between them. The blank check at the top ensures that core is
  // not empty.
  const std::size_t before = static_cast<std::size_t>(core.data() - text.data());
  const std::size_t after = text.size() - before - core.size();
  co_return Answer::Success(text.substr(0, before) + std::string(trimmed) + text.substr(text.size() - after));
}

Task<Result<std::string>> TextRewriter::ExplainAsync(std::string original, std::string rewritten,
                                                     std::string instruction, IExecutor& resumeOn,
                                                     std::stop_token cancel, TextStatus status) {
  using Answer = Result<std::string>;
  // Only the two texts count here, not the instruction or the fixed wording. Exactly 3000 still
  // passes: two texts of 6000 ASCII characters make 1500 each.
  if (EstimateTokens(original) + EstimateTokens(rewritten) > kMaxExplainTokens) {
    co_return Answer::Fail("This text is too long to explain: the model can only compare shorter pieces.");
  }
  TextAsk ask;
  ask.System = std::string(kExplainSystemText);
  ask.User = "<original>\n" + original + "\n</original>\n\n<rewritten>\n" + rewritten +
             "\n</rewritten>\n\nThe instruction was: " + InstructionOrDefault(TrimWhiteSpace(instruction));
  ask.MaxTokens = kExplainTokens;
  ask.Temperature = kTemperature;
  ask.Limit = TimeSpan(120 * kTicksPerSecond);
  const auto answer = co_await engine_.AskAsync(std::move(ask), "Explaining the changes\u2026", std::move(status),
                                                resumeOn, std::move(cancel));
  if (!answer.Ok()) co_return Answer::Fail(*answer.Error());
  std::string explanation(TrimWhiteSpace(answer.Value().Text));
  if (explanation.empty()) co_return Answer::Fail("The text model gave no explanation. Try again.");
  // An incomplete explanation is still of use, so it is kept and marked with an ellipsis.
  if (answer.Value().CutOff) explanation += "\u2026";
  co_return Answer::Success(Bullets(explanation));
}

std::int64_t TextRewriter::EstimateTokens(std::string_view text) {
  std::int64_t ascii = 0;
  std::int64_t others = 0;
  // DecodeUtf8 moves `pos` past the character it reads; the loop has no step of its own.
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = DecodeUtf8(text, pos);
    if (c < 0x80) {
      ++ascii;
    } else {
      // Code points above U+FFFF take two UTF-16 units and so count twice.
      others += c > 0xFFFF ? 2 : 1;
    }
  }
  // ASCII is rounded up to whole groups of four: five letters and one accented letter give (5 + 3)
  // / 4 + 1 = 3.
  return (ascii + 3) / 4 + others;
}

std::string TextRewriter::Instruction(const std::vector<std::string>& chosen, std::string_view typed) {
  std::string joined;
  const auto add = [&joined](std::string_view item) {
    if (item.empty()) return;
    if (!joined.empty()) joined += ", ";
    joined += item;
  };
  // Presets are joined exactly as given and only the typed text is trimmed, so typing just spaces
  // adds no trailing separator.
  for (const std::string& preset : chosen) add(preset);
  add(TrimWhiteSpace(typed));
  return joined;
}

RewriteBlock TextRewriter::Blocked(bool ready) { return ready ? RewriteBlock::None : RewriteBlock::NeedsModel; }

std::optional<std::string> TextRewriter::Message(RewriteBlock block) {
  if (block == RewriteBlock::None) return std::nullopt;
  return std::string(kNeedsModelText);
}

std::string TextRewriter::Bullets(std::string_view text) { return ReplaceBulletMarks(text, "\u2022 "); }

bool TextRewriter::IsTerminal(std::string_view windowClass) {
  // Compares whole names, so a class that merely contains a listed name does not match.
  return std::any_of(kTerminalClasses.begin(), kTerminalClasses.end(),
                     [windowClass](std::string_view name) { return EqualsIgnoringAsciiCase(name, windowClass); });
}

}  // namespace pelmorant
