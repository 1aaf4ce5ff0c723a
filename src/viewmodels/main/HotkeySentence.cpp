/*
 * Turns an action's current hotkey into display text.
 */
#include "viewmodels/main/HotkeySentence.h"

namespace pelmorant {

// `what` is ignored when the hotkey is empty, and needs no leading space.
std::string HotkeySentence(const HotkeySettings& settings, HotkeyAction action, std::string_view what) {
  const Hotkey hotkey = settings.Get(action);
  return hotkey.IsEmpty() ? std::string(kNoHotkeyText) : hotkey.Describe() + " " + std::string(what);
}

}  // namespace pelmorant
