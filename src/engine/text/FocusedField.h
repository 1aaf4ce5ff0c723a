#pragma once

#include <chrono>
#include <memory>

#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "model/core/ThreadPool.h"
#include "model/rewrite/FocusedBox.h"

namespace pelmorant {

class ActiveWindow;
class FocusedText;

// Reads, through the accessibility bus, the focused field of the app whose window is in front:
// whether it is a password field, whether it is editable, and its text. It never changes anything.
class FocusedField {
 public:
  static constexpr std::chrono::milliseconds kLimit{800};

  // Results continue on `back`.
  explicit FocusedField(IExecutor& back);
  ~FocusedField();
  FocusedField(const FocusedField&) = delete;
  FocusedField& operator=(const FocusedField&) = delete;

  // The field in front; the empty reading when nothing answers within kLimit.
  Task<FocusedBox> ReadAsync();
  // The same, blocking the calling thread (up to kLimit).
  FocusedBox Query();

 private:
  IExecutor& back_;
  std::unique_ptr<ActiveWindow> front_;
  std::unique_ptr<FocusedText> text_;
  ThreadPool thread_{1, "Pelmorant field"};
};

}  // namespace pelmorant
