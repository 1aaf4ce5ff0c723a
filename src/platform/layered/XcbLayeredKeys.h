#pragma once

#include <xkbcommon/xkbcommon-x11.h>

#include <optional>

#include "platform/hotkeys/AltMask.h"

namespace pelmorant {

// The keyboard of a layered window's connection: xkbcommon's map for turning keys into code
// points, and the Alt mask.
struct XcbLayeredKeys {
  xkb_context* Context = nullptr;
  xkb_keymap* Keymap = nullptr;
  xkb_state* State = nullptr;
  std::int32_t Device = -1;
  std::optional<AltMask> Alt;

  XcbLayeredKeys() = default;
  ~XcbLayeredKeys() { Forget(); if (Context) xkb_context_unref(Context); }
  XcbLayeredKeys(const XcbLayeredKeys&) = delete;
  XcbLayeredKeys& operator=(const XcbLayeredKeys&) = delete;

  void Forget() {
    if (State) xkb_state_unref(State);
    if (Keymap) xkb_keymap_unref(Keymap);
    State = nullptr;
    Keymap = nullptr;
  }
};

}  // namespace pelmorant
