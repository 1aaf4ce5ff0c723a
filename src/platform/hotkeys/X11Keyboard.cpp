/*
 * Translates stored key codes and modifier bits into X terms and searches a copy of the server's
 * keyboard mapping. The copy is one flat list of keysyms, a fixed number per keycode, starting at
 * the lowest keycode. The constructor fills it once, and the lookups then work on it without
 * asking the server again.
 */
#include "platform/hotkeys/X11Keyboard.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pelmorant {
std::optional<xcb_keysym_t> KeysymOfVirtualKey(std::int32_t key) {
  if (key >= '0' && key <= '9') return XK_0 + (key - '0');
  // Letters go to the lower-case keysyms: 'C' is XK_a + 2, XK_c. In the same way 116 is XK_F1 + 4,
  // F5.
  if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');
  if (key >= 112 && key <= 135) return XK_F1 + (key - 112);
  if (key == 13) return XK_Return;
  return std::nullopt;
}

std::uint16_t ModifierMaskOf(std::int32_t modifiers) {
  std::uint16_t mask = 0;
  if (modifiers & 1) mask |= XCB_MOD_MASK_1;
  if (modifiers & 2) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & 4) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & 8) mask |= XCB_MOD_MASK_4;
  return mask;
}

X11Keyboard::X11Keyboard(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  minKeycode_ = setup->min_keycode;
  const XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
      connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
      nullptr));
  // Without a reply keysymsPerKeycode_ stays 0, and the lookups take that as a keyboard with no
  // keys; it also keeps them from dividing by zero.
  if (mapping) {
    keysymsPerKeycode_ = mapping->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
  }
  const XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(
      xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
  // This search reads keysyms_, so it has to come after the mapping was copied.
  const std::vector<xcb_keycode_t> numLock = KeycodesOf(XK_Num_Lock);
  if (modifiers && !numLock.empty()) {
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int i = 0; i < perModifier; ++i) {
        // The reply has eight rows, one per modifier, of perModifier keycodes, with 0 filling
        // unused places. With four per row, index 17 is in row 4, so the mask is 1 << 4, Mod2.
        const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
        if (keycode != 0 && std::find(numLock.begin(), numLock.end(), keycode) != numLock.end()) {
          numLockMask_ = static_cast<std::uint16_t>(1u << modifier);
        }
      }
    }
  }
}

std::vector<xcb_keycode_t> X11Keyboard::KeycodesOf(xcb_keysym_t keysym) const {
  std::vector<xcb_keycode_t> found;
  if (keysymsPerKeycode_ == 0) return found;
  for (std::size_t i = 0; i < keysyms_.size(); ++i) {
    // With a lowest keycode of 8 and 7 keysyms each, index 30 belongs to keycode 8 + 30 / 7 = 12.
    // Entries of one keycode are neighbours, so comparing with the last one found is enough to
    // list a keycode once.
    const auto keycode = static_cast<xcb_keycode_t>(minKeycode_ + i / std::size_t(keysymsPerKeycode_));
    if (keysyms_[i] == keysym && (found.empty() || found.back() != keycode)) found.push_back(keycode);
  }
  return found;
}

std::optional<xcb_keycode_t> X11Keyboard::KeycodeOf(xcb_keysym_t keysym) const {
  const std::vector<xcb_keycode_t> found = KeycodesOf(keysym);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::optional<xcb_keycode_t> X11Keyboard::UnusedKeycode() const {
  if (keysymsPerKeycode_ == 0) return std::nullopt;
  const std::size_t per = std::size_t(keysymsPerKeycode_);
  for (std::size_t first = 0; first + per <= keysyms_.size(); first += per) {
    const auto begin = keysyms_.begin() + std::ptrdiff_t(first);
    if (std::all_of(begin, begin + std::ptrdiff_t(per), [](xcb_keysym_t k) { return k == XCB_NO_SYMBOL; })) {
      return static_cast<xcb_keycode_t>(minKeycode_ + first / per);
    }
  }
  return std::nullopt;
}

}  // namespace pelmorant
