#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace pelmorant {

// Frees what xcb hands back: replies, errors and events.
struct XcbFree {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// The keysym a stored virtual-key code types: '0'-'9' and 'A'-'Z' (their lower-case keysyms),
// F1-F24 (112-135), Return (13); none for any other code.
std::optional<xcb_keysym_t> KeysymOfVirtualKey(std::int32_t key);

// The X modifier mask of the stored modifier bits: Alt Mod1, Ctrl Control, Shift Shift,
// Windows key Mod4 (Super).
std::uint16_t ModifierMaskOf(std::int32_t modifiers);

// The display's keyboard as its keycodes, read once.
class X11Keyboard {
 public:
  explicit X11Keyboard(xcb_connection_t* connection);

  // The first keycode that types `keysym` at any level.
  std::optional<xcb_keycode_t> KeycodeOf(xcb_keysym_t keysym) const;
  // Every keycode that types `keysym`.
  std::vector<xcb_keycode_t> KeycodesOf(xcb_keysym_t keysym) const;
  // The first keycode that types nothing, for a key press no application takes as input.
  std::optional<xcb_keycode_t> UnusedKeycode() const;
  // The modifier Num Lock sets (0 when no modifier has it).
  std::uint16_t NumLockMask() const { return numLockMask_; }

 private:
  xcb_keycode_t minKeycode_ = 0;
  int keysymsPerKeycode_ = 0;
  std::vector<xcb_keysym_t> keysyms_;
  std::uint16_t numLockMask_ = 0;
};

}  // namespace pelmorant
