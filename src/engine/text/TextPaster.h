#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/text/ITextPaster.h"
#include "model/core/Executor.h"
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
class TextPaster final : public ITextPaster {
 public:
  using Line = std::function<void(const std::string&)>;

  // How long an undo waits for the field to come back.
  static constexpr std::chrono::milliseconds kUndoWait{500};

  // Results continue on `back`.
  TextPaster(IExecutor& back, Line log, Line showError);
  ~TextPaster();
  TextPaster(const TextPaster&) = delete;
  TextPaster& operator=(const TextPaster&) = delete;

  Task<Copied> CopySelectionAsync(std::function<bool()> canSelectAll,
                                  std::function<bool()> stillInFront = {}) override;
  Task<bool> Paste(std::string text, std::function<void()> onFailed = {}, std::function<bool()> stillInFront = {},
                   bool undoable = false) override;
  Task<UndoOutcome> UndoAsync(std::function<bool()> stillInFront) override;
  bool Copy(const std::string& text) override;
  // Ends once everything queued before it has run (at quit).
  Task<> WaitForQueueAsync();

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
