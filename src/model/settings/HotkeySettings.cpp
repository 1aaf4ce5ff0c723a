#include "model/settings/HotkeySettings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "model/json/JsonRecord.h"

namespace pelmorant {
namespace {

using A = HotkeyAction;
constexpr std::int32_t kAlt = Hotkey::kAlt;
constexpr std::int32_t kCtrl = Hotkey::kCtrl;
constexpr std::int32_t kShift = Hotkey::kShift;
constexpr std::int32_t kHoldModifiers = kAlt | kCtrl | kShift;

// The built-in combinations, by action number.
constexpr std::array<Hotkey, kHotkeyActionCount> kDefaults = {{
    {kCtrl | kShift, 'R'},          // RecordScreen
    {kCtrl | kAlt, 'D'},            // Draw
    {kCtrl | kAlt, 0},              // FadingDraw
    {kCtrl | kAlt, 'B'},            // Whiteboard
    {kCtrl | kAlt, 'C'},            // ClickWave
    {kAlt, 'T'},                    // WriteText
    {kCtrl | kAlt, 'F'},            // Fade
    {kAlt, 0},                      // ColorWheel
    {kCtrl, 0},                     // SizeWheel
    {kCtrl | kAlt, 'R'},            // CaptureText
    {kCtrl | kAlt, 'W'},            // Snapshot
    {kCtrl | kAlt, 'X'},            // StopMarkup
    {kCtrl | kAlt, 'N'},            // NextText
    {kCtrl | kShift, '1'},          // Text1
    {kCtrl | kShift, '2'},          // Text2
    {kCtrl | kShift, '3'},          // Text3
    {kCtrl | kShift, '4'},          // Text4
    {kCtrl | kShift, '5'},          // Text5
    {kCtrl | kShift, '6'},          // Text6
    {kCtrl | kShift, '7'},          // Text7
    {kCtrl | kShift, '8'},          // Text8
    {kCtrl | kShift, '9'},          // Text9
    {kCtrl | kShift, '0'},          // Text10
    {kCtrl | kShift, 'E'},          // RewriteText
    {kCtrl | kAlt, 'S'},            // Switch
    {kCtrl | kAlt | kShift, '1'},   // Pet1
    {kCtrl | kAlt | kShift, '2'},   // Pet2
    {kCtrl | kAlt | kShift, '3'},   // Pet3
    {kCtrl | kAlt | kShift, '4'},   // Pet4
}};

bool IsChangeable(HotkeyAction action) {
  return static_cast<std::int32_t>(action) >= 0 && action < kFirstFixedHotkeyAction;
}

bool IsWheel(HotkeyAction action) { return action == A::ColorWheel || action == A::SizeWheel; }

bool OnlyHoldModifiers(Hotkey hotkey) { return (hotkey.Modifiers & ~kHoldModifiers) == 0; }

int HoldModifierCount(Hotkey hotkey) {
  return std::popcount(static_cast<std::uint32_t>(hotkey.Modifiers & kHoldModifiers));
}

std::string NameOf(HotkeyAction action) { return std::string(*EnumName(action)); }

using KeyMap = std::map<std::string, Hotkey>;

// A new map to edit: a copy of `keys`, or empty when there are none.
std::shared_ptr<KeyMap> EditableCopy(const std::shared_ptr<const KeyMap>& keys) {
  return keys ? std::make_shared<KeyMap>(*keys) : std::make_shared<KeyMap>();
}

// Every action, in enumeration order.
std::vector<HotkeyAction> AllActions() {
  std::vector<HotkeyAction> actions;
  for (std::int32_t i = 0; i < kHotkeyActionCount; ++i) actions.push_back(static_cast<HotkeyAction>(i));
  return actions;
}

}  // namespace

Hotkey HotkeySettings::Default(HotkeyAction action) {
  const auto index = static_cast<std::int32_t>(action);
  return index >= 0 && index < kHotkeyActionCount ? kDefaults[static_cast<std::size_t>(index)] : Hotkey{};
}

bool HotkeySettings::IsValidFor(HotkeyAction action, Hotkey hotkey) {
  if (hotkey.IsEmpty()) return IsChangeable(action);
  if (action == A::FadingDraw) return hotkey.Key == 0 && OnlyHoldModifiers(hotkey) && HoldModifierCount(hotkey) >= 2;
  if (IsWheel(action)) return hotkey.Key == 0 && OnlyHoldModifiers(hotkey) && HoldModifierCount(hotkey) >= 1;
  return hotkey.IsValidPress() || (action == A::WriteText && hotkey.IsValidAltPress());
}

Hotkey HotkeySettings::Get(HotkeyAction action) const {
  if (IsChangeable(action) && Keys) {
    const auto entry = Keys->find(NameOf(action));
    if (entry != Keys->end() && IsValidFor(action, entry->second)) return entry->second;
  }
  return Default(action);
}

HotkeySettings HotkeySettings::With(HotkeyAction action, Hotkey hotkey) const {
  if (!IsChangeable(action)) return *this;
  auto keys = EditableCopy(Keys);
  (*keys)[NameOf(action)] = hotkey;
  return {std::move(keys)};
}

std::optional<HotkeyAction> HotkeySettings::ConflictWith(HotkeyAction action, Hotkey hotkey) const {
  if (hotkey.IsEmpty()) return std::nullopt;
  for (const HotkeyAction other : AllActions()) {
    if (other != action && IsWheel(other) == IsWheel(action) && Get(other) == hotkey) return other;
  }
  return std::nullopt;
}

HotkeySettings HotkeySettings::Valid() const {
  auto keys = EditableCopy(Keys);
  const auto group = [&](HotkeyAction action) {
    if (!IsChangeable(action)) return 0;
    return Keys && Keys->contains(NameOf(action)) ? 1 : 2;
  };
  std::vector<HotkeyAction> order = AllActions();
  std::stable_sort(order.begin(), order.end(), [&](HotkeyAction a, HotkeyAction b) { return group(a) < group(b); });

  std::set<std::tuple<bool, std::int32_t, std::int32_t>> taken;  // (wheel class, modifiers, key)
  const auto take = [&](HotkeyAction action, Hotkey hotkey) {
    return taken.emplace(IsWheel(action), hotkey.Modifiers, hotkey.Key).second;
  };
  for (const HotkeyAction action : order) {
    Hotkey hotkey = Get(action);
    if (!hotkey.IsEmpty() && !take(action, hotkey)) {
      hotkey = take(action, Default(action)) ? Default(action) : Hotkey{};
    }
    if (hotkey == Default(action)) {
      keys->erase(NameOf(action));
    } else {
      (*keys)[NameOf(action)] = hotkey;
    }
  }
  return {std::move(keys)};
}

const JsonRecord<HotkeySettings>& DescribeJson(JsonTag<HotkeySettings>) {
  static const auto record = JsonRecord<HotkeySettings>().Member("keys", &HotkeySettings::Keys);
  return record;
}

}  // namespace pelmorant
