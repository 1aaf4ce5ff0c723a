/*
 * Translates Qt key events into the stored key codes and modifier bits, without any state. Digits,
 * letters and function keys are mapped by their offset within a range, the remaining known keys by
 * a switch. Shift, Ctrl, Alt and Meta also consult the native key symbol to tell left from right.
 */
#include "Pelmorant.App/controls/HotkeyKeys.h"

#include "model/settings/Hotkey.h"

namespace pelmorant::HotkeyKeys {

namespace {

// The X key symbols that tell the two sides of a modifier apart.
constexpr quint32 kShiftL = 0xffe1, kShiftR = 0xffe2, kControlL = 0xffe3, kControlR = 0xffe4;
constexpr quint32 kMetaL = 0xffe7, kMetaR = 0xffe8, kAltL = 0xffe9, kAltR = 0xffea;

// Relies on each right-hand code being the left one plus 1: right Shift gives 160 + 1 = 161. A
// symbol that matches neither side gives `either`, which for Meta is kOtherKey.
std::int32_t Side(quint32 keysym, quint32 left, quint32 right, std::int32_t leftKey, std::int32_t either) {
  if (keysym == left) return leftKey;
  if (keysym == right) return leftKey + 1;
  return either;
}

}  // namespace

std::int32_t VirtualKeyOf(int qtKey, quint32 nativeKeysym) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  // Qt numbers these keys consecutively, so F5 gives 112 + 4 = 116.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab, so both must give the same code.
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Shift: return Side(nativeKeysym, kShiftL, kShiftR, 160, 16);
    case Qt::Key_Control: return Side(nativeKeysym, kControlL, kControlR, 162, 17);
    case Qt::Key_Alt: return Side(nativeKeysym, kAltL, kAltR, 164, 18);
    // The Alt keys type Meta with Shift held.
    case Qt::Key_Meta: return Side(nativeKeysym, kMetaL, kMetaR, 164, kOtherKey);
    case Qt::Key_AltGr: return 165;
    default: return kOtherKey;
  }
}

std::int32_t VirtualKeyOf(const QKeyEvent& event) { return VirtualKeyOf(event.key(), event.nativeVirtualKey()); }

std::int32_t ModifierBitsOf(Qt::KeyboardModifiers modifiers) {
  // Ctrl with Shift gives 2 | 4 = 6; other modifiers, such as Meta or the keypad's, leave no bit.
  std::int32_t bits = 0;
  if (modifiers & Qt::AltModifier) bits |= Hotkey::kAlt;
  if (modifiers & Qt::ControlModifier) bits |= Hotkey::kCtrl;
  if (modifiers & Qt::ShiftModifier) bits |= Hotkey::kShift;
  return bits;
}

}  // namespace pelmorant::HotkeyKeys
