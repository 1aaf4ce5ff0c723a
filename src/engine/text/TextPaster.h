#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/core/Executor.h"
#include "model/core/Result.h"
#include "model/core/Task.h"
#include "model/core/ThreadPool.h"

namespace pelmorant {

class ActiveWindow;
class KeyboardInput;
class KeyboardState;
class X11Clipboard;
struct ClipboardSnapshot;
struct FrontWindow;

// Copies the selection of the app in front and pastes text into it by typing Ctrl+C, Ctrl+A,
// Ctrl+V and Ctrl+Z there, putting the user's clipboard back after each. Copies, pastes and undos
// run one at a time in the order they are awaited, on a thread of their own ("Pelmorant paster");
// their callbacks run there too. The log and show-error callbacks must be callable from any thread.
class TextPaster {
 public:
  using Line = std::function<void(const std::string&)>;

  // The selection copied, or the sentence saying why not; `Whole` when the paster pressed Ctrl+A.
  struct Copied {
    Result<std::string> Text;
    bool Whole = false;
  };

  // Results continue on `back`.
  TextPaster(IExecutor& back, Line log, Line showError);
  ~TextPaster();
  TextPaster(const TextPaster&) = delete;
  TextPaster& operator=(const TextPaster&) = delete;

  // Copies the selection; `canSelectAll` is asked only when Ctrl+C copied nothing, and
  // `stillInFront` (when given; else whether the window in front at the start still is) before
  // each shortcut.
  Task<Copied> CopySelectionAsync(std::function<bool()> canSelectAll, std::function<bool()> stillInFront = {});
  // Pastes `text`: true once the app in front fetched it. `onFailed` runs after any failure;
  // `stillInFront` is asked right before Ctrl+V.
  Task<bool> Paste(std::string text, std::function<void()> onFailed = {}, std::function<bool()> stillInFront = {});
  // Presses Ctrl+Z once when `stillInFront` says the app is still in front.
  Task<bool> UndoAsync(std::function<bool()> stillInFront);
  // Puts `text` on the clipboard for the user, on the calling thread; false when it could not.
  bool Copy(const std::string& text);

 private:
  Copied CopySelectionNow(const std::function<bool()>& canSelectAll, const std::function<bool()>& stillInFront);
  bool PasteNow(const std::string& text, const std::function<void()>& onFailed,
                const std::function<bool()>& stillInFront);
  bool UndoNow(const std::function<bool()>& stillInFront);
  // Waits up to 2 s for Ctrl, Alt, Shift and Super to be up.
  bool KeysUp();
  // Puts the user's clipboard back as it was; false when the server refused.
  bool Restore(const ClipboardSnapshot& saved, const std::string& context);
  void Fail(const std::string& reason, const std::function<void()>& onFailed);

  IExecutor& back_;
  const Line log_, showError_;
  std::unique_ptr<KeyboardState> keys_;
  std::unique_ptr<KeyboardInput> input_;
  std::unique_ptr<ActiveWindow> front_;
  std::unique_ptr<X11Clipboard> clipboard_;
  ThreadPool thread_{1, "Pelmorant paster"};
};

}  // namespace pelmorant
