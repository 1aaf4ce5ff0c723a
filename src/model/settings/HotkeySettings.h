#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/json/JsonRecordFwd.h"
#include "model/settings/Hotkey.h"
#include "model/settings/HotkeyAction.h"

namespace pelmorant {

// The user's hotkeys ("hotkeys" in "app.json"): which combination is in force for each action,
// which combinations suit an action, and which other action already uses one. Combinations are
// unique only within a class: the wheel holds (ColorWheel, SizeWheel) and all other actions.
struct HotkeySettings {
  // The user's combinations keyed by HotkeyAction member names exactly as declared; an empty
  // hotkey means no hotkey. Entries naming no action are carried along and otherwise ignored.
  std::shared_ptr<const std::map<std::string, Hotkey>> Keys;

  // The action's built-in combination; the empty hotkey for a number that names no action.
  static Hotkey Default(HotkeyAction action);
  // Whether `hotkey` suits `action`: the empty hotkey suits every changeable action; FadingDraw
  // takes two or three of Alt, Ctrl and Shift without a key; the wheels take at least one of
  // them without a key; the others take a valid press, and WriteText also Alt with a letter or
  // digit.
  static bool IsValidFor(HotkeyAction action, Hotkey hotkey);

  // The combination in force: a changeable action's stored entry when it suits the action,
  // otherwise the default.
  Hotkey Get(HotkeyAction action) const;
  // New settings with the action's entry set (fixed actions: these settings unchanged). It
  // checks nothing: callers ask IsValidFor and ConflictWith first.
  HotkeySettings With(HotkeyAction action, Hotkey hotkey) const;
  // The first other action of the same class, in enumeration order, whose Get is `hotkey`;
  // none for the empty hotkey.
  std::optional<HotkeyAction> ConflictWith(HotkeyAction action, Hotkey hotkey) const;
  // The cleaned settings: fixed actions keep their defaults, then stored choices win over other
  // actions' defaults; an action whose combination is taken gets its default when that is free,
  // else no hotkey. The map then holds only changeable actions that differ from their default,
  // besides entries naming no action.
  HotkeySettings Valid() const;

  static constexpr std::string_view kRecordName = "HotkeySettings";
  static constexpr std::string_view kMemberNames[] = {"Keys"};
  auto Members() const { return std::tie(Keys); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const HotkeySettings& a, const HotkeySettings& b) { return RecordEquals(a, b); }
};

const JsonRecord<HotkeySettings>& DescribeJson(JsonTag<HotkeySettings>);

}  // namespace pelmorant
