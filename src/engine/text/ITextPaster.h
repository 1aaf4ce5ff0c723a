#pragma once

#include <functional>
#include <string>

#include "model/core/Result.h"
#include "model/core/Task.h"

namespace pelmorant {

// Copies the selection of the app in front and pastes or undoes text there, one operation at a
// time; the rewrite window reaches the paster through this.
class ITextPaster {
 public:
  // The selection copied, or the sentence saying why not; `Whole` when the paster pressed Ctrl+A.
  struct Copied {
    Result<std::string> Text;
    bool Whole = false;
  };

  // What an undo in the app did. `ChangedSince`: the field no longer holds what the paste left, so
  // no key was pressed; `NotUndone`: Ctrl+Z was not sent, or the field did not come back in time.
  // A field that cannot be read counts as `Undone` once Ctrl+Z was sent.
  enum class UndoOutcome { Undone, NotInFront, ChangedSince, NotUndone };

  virtual ~ITextPaster() = default;

  // Copies the selection; `canSelectAll` is asked only when Ctrl+C copied nothing, and
  // `stillInFront` (when given; else whether the window in front at the start still is) before
  // each shortcut.
  virtual Task<Copied> CopySelectionAsync(std::function<bool()> canSelectAll,
                                          std::function<bool()> stillInFront = {}) = 0;
  // Pastes `text`: true once the app in front fetched it. `onFailed` runs after any failure;
  // `stillInFront` is asked right before Ctrl+V. `undoable` keeps the focused field's text before
  // and after the paste, for UndoAsync to check against.
  virtual Task<bool> Paste(std::string text, std::function<void()> onFailed = {},
                           std::function<bool()> stillInFront = {}, bool undoable = false) = 0;
  // Presses Ctrl+Z once when `stillInFront` says the app is still in front and the field still
  // holds what the last undoable paste left there.
  virtual Task<UndoOutcome> UndoAsync(std::function<bool()> stillInFront) = 0;
  // Puts `text` on the clipboard for the user, on the calling thread; false when it could not.
  virtual bool Copy(const std::string& text) = 0;
};

}  // namespace pelmorant
