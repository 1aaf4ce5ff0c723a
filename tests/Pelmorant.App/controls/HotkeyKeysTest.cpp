#include "Pelmorant.App/controls/HotkeyKeys.h"

#include <gtest/gtest.h>

#include <QInputDevice>

namespace pelmorant {
namespace {

// X key symbols as the display names them in key events.
// Key events name their keyboard; the default one would be made for the process and kept.
const QInputDevice& Keyboard() {
  static const QInputDevice keyboard("test keyboard", 1, QInputDevice::DeviceType::Keyboard);
  return keyboard;
}

// A key event as the display delivers it, for a Qt key and an X key symbol.
QKeyEvent KeyEvent(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, quint32 keysym) {
  return QKeyEvent(type, key, modifiers, 0, keysym, 0, QString(), false, 1, &Keyboard());
}

constexpr quint32 kShiftR = 0xffe2, kControlL = 0xffe3, kControlR = 0xffe4, kMetaL = 0xffe7, kAltL = 0xffe9,
                  kAltR = 0xffea, kLevel3 = 0xfe03;

TEST(HotkeyKeysTest, QtKeysBecomeTheStoredKeyCodes) {
  const struct {
    int Key;
    quint32 Keysym;
    std::int32_t Stored;
  } cases[] = {
      {Qt::Key_0, '0', '0'},           {Qt::Key_9, '9', '9'},
      {Qt::Key_A, 'a', 'A'},           {Qt::Key_Z, 'z', 'Z'},
      {Qt::Key_F1, 0xffbe, 112},       {Qt::Key_F24, 0xffd5, 135},
      {Qt::Key_Backspace, 0xff08, 8},  {Qt::Key_Tab, 0xff09, 9},
      {Qt::Key_Backtab, 0xfe20, 9},    {Qt::Key_Escape, 0xff1b, 27},
      {Qt::Key_Delete, 0xffff, 46},    {Qt::Key_Shift, 0xffe1, 160},
      {Qt::Key_Shift, kShiftR, 161},   {Qt::Key_Shift, 0, 16},
      {Qt::Key_Control, kControlL, 162}, {Qt::Key_Control, kControlR, 163},
      {Qt::Key_Control, 0, 17},        {Qt::Key_Alt, kAltL, 164},
      {Qt::Key_Alt, kAltR, 165},       {Qt::Key_Alt, 0, 18},
      {Qt::Key_Meta, kMetaL, 164},     {Qt::Key_AltGr, kLevel3, 165},
      {Qt::Key_Super_L, 0xffeb, HotkeyKeys::kOtherKey}, {Qt::Key_Space, ' ', HotkeyKeys::kOtherKey},
      {Qt::Key_Period, '.', HotkeyKeys::kOtherKey},
  };
  for (const auto& c : cases) {
    const QKeyEvent event = KeyEvent(QEvent::KeyPress, c.Key, Qt::NoModifier, c.Keysym);
    EXPECT_EQ(HotkeyKeys::VirtualKeyOf(event), c.Stored) << std::hex << c.Key << " " << c.Keysym;
  }
}

TEST(HotkeyKeysTest, ModifiersBecomeTheStoredBits) {
  EXPECT_EQ(HotkeyKeys::ModifierBitsOf(Qt::NoModifier), 0);
  EXPECT_EQ(HotkeyKeys::ModifierBitsOf(Qt::AltModifier), 1);
  EXPECT_EQ(HotkeyKeys::ModifierBitsOf(Qt::ControlModifier | Qt::ShiftModifier), 6);
  EXPECT_EQ(HotkeyKeys::ModifierBitsOf(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier),
            3);
}

// The display reports the modifiers held before the event; a modifier's own event then carries
// its bit when pressed and not when let go, as the page's capture of a hold expects.
TEST(HotkeyKeysTest, AModifiersOwnBitFollowsItsPressAndRelease) {
  const QKeyEvent press = KeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier, kShiftR);
  const QKeyEvent release =
      KeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier, kShiftR);
  EXPECT_EQ(HotkeyKeys::ModifierBitsOf(press.modifiers()), 6);
  EXPECT_EQ(HotkeyKeys::ModifierBitsOf(release.modifiers()), 2);
}

}  // namespace
}  // namespace pelmorant
