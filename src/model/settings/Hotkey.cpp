#include "model/settings/Hotkey.h"

#include <bit>

#include "model/json/JsonRecord.h"
#include "model/text/Utf8.h"

namespace pelmorant {
namespace {

constexpr std::int32_t kPressModifiers = Hotkey::kAlt | Hotkey::kCtrl | Hotkey::kShift;

bool IsDigitOrLetter(std::int32_t key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }
bool IsFunctionKey(std::int32_t key) { return key >= 112 && key <= 135; }

}  // namespace

std::string Hotkey::Describe() const {
  std::string text;
  if (Modifiers & kCtrl) text += "Ctrl+";
  if (Modifiers & kAlt) text += "Alt+";
  if (Modifiers & kShift) text += "Shift+";
  if (Key == 0) {
    if (!text.empty()) text.pop_back();
  } else if (IsFunctionKey(Key)) {
    text += "F" + std::to_string(Key - 111);
  } else {
    AppendUtf8(text, static_cast<char32_t>(Key));
  }
  return text;
}

std::vector<std::string> Hotkey::Caps() const {
  if (IsEmpty()) return {};
  std::vector<std::string> caps(1);
  for (const char c : Describe()) {
    if (c == '+') {
      caps.emplace_back();
    } else {
      caps.back() += c;
    }
  }
  return caps;
}

bool Hotkey::IsWindowsKey() const {
  // The X server itself switches to a text console on Ctrl+Alt+F1 to F12, before any program
  // sees the press.
  const bool consoleSwitch = Modifiers == (kCtrl | kAlt) && Key >= 112 && Key <= 123;
  return (Modifiers == kAlt && Key == 115) || (Modifiers == kShift && Key == 121) || consoleSwitch;
}

bool Hotkey::IsValidPress() const {
  if ((Modifiers & ~kPressModifiers) != 0 || IsWindowsKey()) return false;
  if (IsDigitOrLetter(Key)) return std::popcount(static_cast<std::uint32_t>(Modifiers)) >= 2;
  return IsFunctionKey(Key);
}

bool Hotkey::IsValidAltPress() const { return Modifiers == kAlt && IsDigitOrLetter(Key); }

const JsonRecord<Hotkey>& DescribeJson(JsonTag<Hotkey>) {
  static const auto record = JsonRecord<Hotkey>().Member("modifiers", &Hotkey::Modifiers).Member("key", &Hotkey::Key);
  return record;
}

}  // namespace pelmorant
