#pragma once

#include <string>
#include <string_view>

#include "model/settings/HotkeySettings.h"

namespace pelmorant {

// What a tool's hotkey text says while its action has no hotkey.
inline constexpr std::string_view kNoHotkeyText = "No hotkey: set one in Settings \u203a Hotkeys.";

// The action's combination, a space and `what`; the no-hotkey text while it has none.
std::string HotkeySentence(const HotkeySettings& settings, HotkeyAction action, std::string_view what);

}  // namespace pelmorant
