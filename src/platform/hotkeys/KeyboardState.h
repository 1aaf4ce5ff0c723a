#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pelmorant {

class X11Keyboard;

// Which modifier keys (and the space bar) are down at this moment, whatever window has the focus: the X server's
// keymap, read on a display connection of our own. One thread at a time.
class KeyboardState {
 public:
  struct Held {
    // Alt 1 (Alt or Meta, either side), Ctrl 2, Shift 4, Super 8 (either side).
    std::int32_t Modifiers = 0;
    // The right Alt key or AltGr (ISO_Level3_Shift).
    bool RightAlt = false;
    bool Space = false;
    friend bool operator==(const Held&, const Held&) = default;
  };

  // Connects to DISPLAY; none when no display answers.
  static std::unique_ptr<KeyboardState> Open();
  ~KeyboardState();
  KeyboardState(const KeyboardState&) = delete;
  KeyboardState& operator=(const KeyboardState&) = delete;

  // The keys down now (nothing once the display went away). One round trip to the server.
  Held Read();

  struct Connection;

 private:
  explicit KeyboardState(std::unique_ptr<Connection> connection);

  const std::unique_ptr<Connection> connection_;
  // The keycodes of each modifier, of the right Alt keys and of the space bar.
  std::vector<std::uint8_t> alt_, ctrl_, shift_, super_, rightAlt_, space_;
};

}  // namespace pelmorant
