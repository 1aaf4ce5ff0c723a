#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Pelmorant.App/controls/WindowMarkup.h"
#include "model/core/Executor.h"
#include "model/core/OneShotResult.h"
#include "model/core/Task.h"

namespace pelmorant {

// The buttons of the program's dialog, numbered as the desktop's content dialogs number them.
enum class AppDialogButton : std::int32_t { None = 0, Primary = 1, Secondary = 2, Close = 3 };

// A text box in place of the dialog's text, for a name prompt: its header, the text it opens with
// (all of it selected) and its accessible name.
struct AppDialogField {
  std::string Header;
  std::string Text;
  std::string AccessibleName;
};

// The program's confirmation dialog over one window, in the window's theme and the skin's
// accent colours (AppDialog.qml). On the UI thread.
class AppDialog {
 public:
  // Makes the dialog, not yet shown. `defaultButton` (Primary or Close) takes Enter; Escape is
  // Close. The dialog is dark when the owner's background is. With `field` the text box shows
  // instead of `content`.
  static std::unique_ptr<AppDialog> Create(QQuickWindow& owner, std::shared_ptr<Dispatcher> ui,
                                           const std::string& title, const std::string& content,
                                           const std::string& primaryText, AppDialogButton defaultButton,
                                           const std::string& closeText,
                                           const std::optional<AppDialogField>& field = std::nullopt);

  ~AppDialog();
  AppDialog(const AppDialog&) = delete;
  AppDialog& operator=(const AppDialog&) = delete;

  // Whether the dialog is showing now.
  bool IsOpen() const;

  // Shows the dialog; completes on the UI thread with the button that closed it. Keep the
  // dialog until then. Fails with std::logic_error while another dialog is showing.
  Task<AppDialogButton> ShowAsync();

  // What the text box holds now (empty without one).
  std::string FieldText() const;

  // The dialog's markup object.
  QObject& Markup() const { return *dialog_; }

 private:
  explicit AppDialog(std::shared_ptr<Dispatcher> ui);

  const std::shared_ptr<Dispatcher> ui_;
  OneShotResult<AppDialogButton> closedBy_;
  MarkupOutcome outcome_;
  MarkupObject dialog_;
};

}  // namespace pelmorant
