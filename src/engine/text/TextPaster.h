#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/core/Executor.h"
#include "model/core/Result.h"
#include "model/core/Task.h"
#include "model/core/ThreadPool.h"

namespace pelmorant {

class ActiveWindow;
class FocusedText;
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

  // What an undo in the app did. `ChangedSince`: the field no longer holds what the paste left, so
  // no key was pressed; `NotUndone`: Ctrl+Z was not sent, or the field did not come back within
  // kUndoWait. A field that cannot be read counts as `Undone` once Ctrl+Z was sent.
  enum class UndoOutcome { Undone, NotInFront, ChangedSince, NotUndone };
  static constexpr std::chrono::milliseconds kUndoWait{500};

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
  // `stillInFront` is asked right before Ctrl+V. `undoable` keeps the focused field's text before
  // and after the paste, for UndoAsync to check against.
  Task<bool> Paste(std::string text, std::function<void()> onFailed = {}, std::function<bool()> stillInFront = {},
                   bool undoable = false);
  // Presses Ctrl+Z once when `stillInFront` says the app is still in front and the field still
  // holds what the last undoable paste left there.
  Task<UndoOutcome> UndoAsync(std::function<bool()> stillInFront);
  // Puts `text` on the clipboard for the user, on the calling thread; false when it could not.
  bool Copy(const std::string& text);

 private:
  Copied CopySelectionNow(const std::function<bool()>& canSelectAll, const std::function<bool()>& stillInFront);
  bool PasteNow(const std::string& text, const std::function<void()>& onFailed,
                const std::function<bool()>& stillInFront, bool undoable);
  UndoOutcome UndoNow(const std::function<bool()>& stillInFront);
  // The text of the focused field of the window's app; none when it cannot be read or is a password.
  std::optional<std::string> FieldText(const FrontWindow& front);
  // Reads the field until `wanted` holds for its text, at most kUndoWait; that text.
  std::optional<std::string> WaitForField(const FrontWindow& front, const std::function<bool(const std::string&)>& wanted);
  // Waits up to 2 s for Ctrl, Alt, Shift and Super to be up.
  bool KeysUp();
  // Puts the user's clipboard back as it was; false when the server refused.
  bool Restore(const ClipboardSnapshot& saved, const std::string& context);
  void Fail(const std::string& reason, const std::function<void()>& onFailed);

  // The focused field's text around the last undoable paste; each unknown when it could not be read.
  struct PastedField {
    std::optional<std::string> Before, After;
  };

  IExecutor& back_;
  const Line log_, showError_;
  std::unique_ptr<KeyboardState> keys_;
  std::unique_ptr<KeyboardInput> input_;
  std::unique_ptr<ActiveWindow> front_;
  std::unique_ptr<X11Clipboard> clipboard_;
  // Made at the first undoable paste, so that plain pastes never join the accessibility bus.
  std::unique_ptr<FocusedText> focus_;
  std::optional<PastedField> pasted_;
  ThreadPool thread_{1, "Pelmorant paster"};
};

}  // namespace pelmorant
