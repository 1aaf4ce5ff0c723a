/*
 * Lets the user write, restyle and move texts. BeginText puts a new text in Texts and keeps it as
 * CurrentText, Type edits it, and EndText lets go of it, dropping it if empty. BeginMove picks
 * MovingText and MoveTo shifts it. Box supplies the area for finding, erasing and limiting a text.
 */
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "model/ink/ScreenInk.h"
#include "model/text/Utf16Units.h"
#include "model/text/Utf8.h"

namespace pelmorant {
namespace {

// Removes the last whole code point of valid UTF-8, so that a character is never left in halves.
void RemoveLastCodePoint(std::string& text) {
  // Bytes of the form 10xxxxxx continue a character, so the loop steps back over them to its lead
  // byte, which resize then cuts: "aé" has 3 bytes, end stops at 2 and 1 byte stays.
  std::size_t end = text.size();
  while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
  text.resize(end > 0 ? end - 1 : 0);
}

}  // namespace

bool ScreenInk::BeginText(InkPoint point, InkColor color, float size) {
  // Runs even if the new text is then refused, so the previous one is closed in either case.
  EndText();
  if (Mode == ScreenInkMode::Off || (Board && !Board->Contains(point))) return false;
  CurrentText = std::shared_ptr<InkText>(new InkText(point, color, size));
  Texts.push_back(CurrentText);
  return true;
}

void ScreenInk::Type(char32_t character) {
  if (!CurrentText) return;
  auto& text = CurrentText->text_;
  // 8 is backspace. Other control characters, up to 31 and from 127 to 159, are ignored unless
  // they are line breaks.
  if (character == 8) {
    RemoveLastCodePoint(text);
  } else if (character == '\r' || character == '\n') {
    text += '\n';
  } else if (character > 31 && (character < 127 || character > 159)) {
    AppendUtf8(text, character);
  }
}

void ScreenInk::EndText() {
  // Must come before the reset, as the text is found by its pointer.
  if (CurrentText && CurrentText->Text().empty()) std::erase(Texts, CurrentText);
  CurrentText.reset();
}

void ScreenInk::Restyle(InkColor color, float size) {
  if (!CurrentText) return;
  CurrentText->color_ = color;
  CurrentText->size_ = size;
}

std::shared_ptr<InkText> ScreenInk::TextAt(InkPoint point) const {
  // Searching backwards lets the newest text win where boxes overlap.
  const auto found =
      std::find_if(Texts.rbegin(), Texts.rend(), [&](const auto& text) { return Box(*text).Contains(point); });
  return found == Texts.rend() ? nullptr : *found;
}

bool ScreenInk::BeginMove(InkPoint point) {
  MovingText = Mode != ScreenInkMode::Off ? TextAt(point) : nullptr;
  if (!MovingText) return false;
  // Remembers where the text was grabbed, so it doesn't jump its corner to the pointer.
  MoveOffset = {point.X - MovingText->At().X, point.Y - MovingText->At().Y};
  return true;
}

void ScreenInk::MoveTo(InkPoint point, InkRect bounds) {
  if (!MovingText) return;
  const InkRect limits = Board.value_or(bounds);
  const InkRect box = Box(*MovingText);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. A text larger than the limits stays at their left or top edge.
  MovingText->at_ = {
      std::clamp(point.X - MoveOffset.X, limits.X, std::max(limits.X, limits.X + limits.Width - box.Width)),
      std::clamp(point.Y - MoveOffset.Y, limits.Y, std::max(limits.Y, limits.Y + limits.Height - box.Height))};
}

InkRect ScreenInk::Box(const InkText& text) {
  if (const auto& measured = text.Measured()) return {text.At().X, text.At().Y, measured->first, measured->second};
  // Without measurements the size is estimated: "ab" over "cde" at size 20 has 3 units and 2
  // lines, giving 36 x 52. An empty text still counts as one line.
  std::size_t lines = 0, longest = 0;
  std::string_view rest = text.Text();
  while (true) {
    const auto end = rest.find('\n');
    longest = std::max(longest, Utf16Length(rest.substr(0, end)));
    ++lines;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return {text.At().X, text.At().Y, static_cast<float>(longest) * text.Size() * 0.6f,
          static_cast<float>(lines) * text.Size() * 1.3f};
}

bool ScreenInk::Touches(const InkText& text, InkPoint point, float radius) {
  const InkRect box = Box(text);
  return InkRect{box.X - radius, box.Y - radius, box.Width + 2 * radius, box.Height + 2 * radius}.Contains(point);
}

}  // namespace pelmorant
