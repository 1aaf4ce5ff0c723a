/*
 * Finds the process of the window in front, then reads that process's focused field, giving an
 * empty box when either the display or the process is unknown.
 */
#include "engine/text/FocusedField.h"

#include "model/core/RunOffThread.h"
#include "platform/a11y/FocusedText.h"
#include "platform/desktop/front/ActiveWindow.h"

namespace pelmorant {

FocusedField::FocusedField(IExecutor& back)
    : back_(back), front_(ActiveWindow::Open()), text_(std::make_unique<FocusedText>()) {}

FocusedField::~FocusedField() = default;

Task<FocusedBox> FocusedField::ReadAsync() {
  // The task uses this object on thread_, so the object must outlive the read.
  return RunOffThread<FocusedBox>(thread_, back_, [this] { return Query(); });
}

FocusedBox FocusedField::Query() {
  if (!front_) return {};
  const std::optional<FrontWindow> front = front_->Read();
  if (!front || !front->Pid) return {};
  const FocusedReading reading = text_->Read(*front->Pid, kLimit);
  FocusedBox box;
  box.ReadOnly = reading.ReadOnly;
  box.Value = reading.Value;
  box.Password = reading.Password;
  return box;
}

}  // namespace pelmorant
