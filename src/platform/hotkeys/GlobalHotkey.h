#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Threads.h"

namespace pelmorant {

// One system-wide key combination that works whatever application has the focus: a thread
// "Pelmorant hotkey" with its own connection to the X display grabs the combination on the root
// window (also with Num Lock and Caps Lock on) and hands each press to `post`, which runs the
// callback elsewhere (a thread pool), never on the hotkey's thread. A held key fires once.
class GlobalHotkey {
 public:
  // The modifier bits of a stored hotkey.
  static constexpr std::int32_t kAlt = 1;
  static constexpr std::int32_t kCtrl = 2;
  static constexpr std::int32_t kShift = 4;
  static constexpr std::int32_t kWindows = 8;

  using Callback = std::function<void()>;
  using Post = std::function<void(std::function<void()>)>;

  struct Registration {
    std::unique_ptr<GlobalHotkey> Hotkey;  // none when refused
    std::optional<std::string> Error;      // why it was refused
  };

  // Grabs `modifiers` + `key` (a stored virtual-key code: '0'-'9', 'A'-'Z', F1-F24 as 112-135),
  // named `description` in its texts ("Ctrl+Alt+S"). Blocks until the hotkey's thread has tried;
  // a refusal is a text, never an exception, and leaves no thread behind.
  static Registration Register(std::int32_t modifiers, std::int32_t key, std::string description, Callback callback,
                               Post post);

  // Disposes, ignoring a failure to stop.
  ~GlobalHotkey();
  GlobalHotkey(const GlobalHotkey&) = delete;
  GlobalHotkey& operator=(const GlobalHotkey&) = delete;

  // Stops the thread, which first hands over the presses made before, then lets the combination
  // go; waits for it at most 2 s. Throws PlatformError "Could not stop the hotkey thread." when
  // the thread cannot be woken. A second call does nothing.
  void Dispose();

  const std::string& Description() const { return description_; }

  struct Wake;  // the wake-up the thread's event loop waits on, shared with the thread

 private:
  GlobalHotkey(std::string description, std::shared_ptr<Wake> wake)
      : description_(std::move(description)), wake_(std::move(wake)) {}

  const std::string description_;
  const std::shared_ptr<Wake> wake_;
  BoundedThread thread_;
};

}  // namespace pelmorant
