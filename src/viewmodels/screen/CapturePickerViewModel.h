#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/core/Observable.h"
#include "model/core/OneShotResult.h"
#include "model/screen/CaptureCandidate.h"
#include "model/screen/ScreenTarget.h"
#include "viewmodels/screen/CapturePickerItem.h"

namespace pelmorant {

// The capture picker: the displays, the part-of-a-screen choice when offered, then the windows;
// the remembered target preselected when it is found again; and the one-shot Choice that the
// confirm completes with the chosen candidate (none when the user cancels). Lives on the thread
// that made it; its properties change only there.
class CapturePickerViewModel : public Observable {
 public:
  using ChoiceResult = OneShotResult<std::optional<CaptureCandidate>>;

  CapturePickerViewModel(std::span<const CaptureCandidate> candidates, const std::optional<ScreenTarget>& remembered,
                         std::string title, std::string confirmText, bool offerPart);

  // The row of a candidate: the part choice, a window or a display.
  static CapturePickerItem ItemFor(const CaptureCandidate& candidate);

  const std::string& Title() const { return title_; }
  const std::string& ConfirmText() const { return confirmText_; }
  const std::vector<CapturePickerItem>& Items() const { return items_; }

  const std::optional<CapturePickerItem>& Selected() const { return selected_; }
  // Stores none or an item of Items (anything else is ignored); a change announces "Selected",
  // then "CanConfirm".
  void SetSelected(const std::optional<CapturePickerItem>& item);
  bool CanConfirm() const { return selected_.has_value(); }

  // Completes Choice with the selected candidate; nothing without a selection or the second time.
  void Confirm();

  // Completed once: by Confirm, or with none by the window when the user cancels. Its awaiters
  // resume on the executor they name, never inside the completing call.
  ChoiceResult& Choice() { return choice_; }

 private:
  std::string title_;
  std::string confirmText_;
  std::vector<CapturePickerItem> items_;
  std::optional<CapturePickerItem> selected_;
  ChoiceResult choice_;
};

}  // namespace pelmorant
