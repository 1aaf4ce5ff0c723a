#pragma once

#include <cstdint>
#include <memory>

namespace pelmorant {

// Shortcuts typed into whatever window has the keyboard focus, through XTest on a display
// connection of our own. One thread at a time.
class KeyboardInput {
 public:
  // Connects to DISPLAY; none when no display answers.
  static std::unique_ptr<KeyboardInput> Open();
  ~KeyboardInput();
  KeyboardInput(const KeyboardInput&) = delete;
  KeyboardInput& operator=(const KeyboardInput&) = delete;

  // Presses Ctrl, then the key of `keysym` (found in the keymap as it is now, so a switched
  // layout or group still finds it), and releases both: how many of the four inputs the server
  // took. Each one is checked; the first refused ends the sequence, and a held Ctrl is let go.
  int SendCtrl(std::uint32_t keysym);
  // The X error code of the last refused input (0 when none was refused).
  int LastError() const { return lastError_; }

  struct Connection;

 private:
  explicit KeyboardInput(std::unique_ptr<Connection> connection);

  const std::unique_ptr<Connection> connection_;
  int lastError_ = 0;
};

}  // namespace pelmorant
