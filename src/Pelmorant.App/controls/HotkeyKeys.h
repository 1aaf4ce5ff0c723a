#pragma once

#include <QKeyEvent>
#include <cstdint>

namespace pelmorant {

// The key codes "app.json" stores for hotkeys, taken from Qt key events: digits 48-57, letters
// 65-90, F1-F24 112-135, Backspace 8, Tab 9, Escape 27, Delete 46, the modifiers by side (left
// and right Shift 160/161, Ctrl 162/163, Alt (and Meta) 164/165, AltGr as right Alt; 16, 17 and 18 when the
// side is unknown) and kOtherKey for any other key.
namespace HotkeyKeys {

// A key that no hotkey takes, so that it is refused rather than read as no key.
inline constexpr std::int32_t kOtherKey = 255;

// The key of `event`; the side of a modifier comes from the event's native key symbol.
std::int32_t VirtualKeyOf(const QKeyEvent& event);
std::int32_t VirtualKeyOf(int qtKey, quint32 nativeKeysym);
// The stored modifier bits of Qt's modifiers: Alt 1, Ctrl 2, Shift 4.
std::int32_t ModifierBitsOf(Qt::KeyboardModifiers modifiers);

}  // namespace HotkeyKeys

}  // namespace pelmorant
