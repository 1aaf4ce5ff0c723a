/*
 * Builds a themed dialog from markup over a window and turns its closing into an awaitable result.
 * Create makes the markup object and ties its finished signal to `outcome_`, which completes
 * `closedBy_`; ShowAsync opens the dialog and waits for that. A list of the existing dialogs lets
 * ShowAsync refuse to open a second one.
 */
#include "Pelmorant.App/controls/AppDialog.h"

#include <QColor>
#include <QQuickWindow>
#include <stdexcept>
#include <vector>

#include "viewmodels/shell/SkinPalette.h"

namespace pelmorant {
namespace {

// fromRgba keeps the alpha bits, which QColor's constructor from a QRgb would ignore.
QColor AppDialogColor(ArgbColor argb) { return QColor::fromRgba(argb); }

// The dialogs that exist now (made and used on the UI thread).
std::vector<const AppDialog*>& LiveAppDialogs() {
  static std::vector<const AppDialog*> dialogs;
  return dialogs;
}

}  // namespace

// The number the markup sends is cast unchecked, so it must follow AppDialogButton: 1 arrives as
// Primary, 3 as Close. The captured `this` stays valid because the class can be neither copied nor
// moved.
AppDialog::AppDialog(std::shared_ptr<Dispatcher> ui)
    : ui_(std::move(ui)),
      outcome_([this](const QVariant& button) { closedBy_.Complete(static_cast<AppDialogButton>(button.toInt())); }) {
  LiveAppDialogs().push_back(this);
}

AppDialog::~AppDialog() { std::erase(LiveAppDialogs(), this); }

// `dialog_` is still empty while Create runs, though the constructor has already listed the
// dialog.
bool AppDialog::IsOpen() const { return dialog_ && dialog_->property("visible").toBool(); }

std::unique_ptr<AppDialog> AppDialog::Create(QQuickWindow& owner, std::shared_ptr<Dispatcher> ui,
                                             const std::string& title, const std::string& content,
                                             const std::string& primaryText, AppDialogButton defaultButton,
                                             const std::string& closeText, const std::optional<AppDialogField>& field) {
  std::unique_ptr<AppDialog> dialog(new AppDialog(std::move(ui)));
  // A black owner has lightness 0.0 and gives the dark palette; a white one has 1.0 and gives the
  // light one.
  const SkinPalette theme = SkinPalette::For(SkinPalette::kSolid, owner.color().lightnessF() < 0.5);
  dialog->dialog_ = CreateOverWindow(owner, "AppDialog.qml",
                                     {{"title", QString::fromStdString(title)},
                                      {"contentText", QString::fromStdString(content)},
                                      {"primaryText", QString::fromStdString(primaryText)},
                                      {"closeText", QString::fromStdString(closeText)},
                                      {"defaultButton", static_cast<int>(defaultButton)},
                                      {"surfaceColor", AppDialogColor(theme.Surface)},
                                      {"surface2Color", AppDialogColor(theme.Surface2)},
                                      {"borderColor", AppDialogColor(theme.Border)},
                                      {"textColor", AppDialogColor(theme.Text)},
                                      {"fieldHeader", QString::fromStdString(field ? field->Header : "")},
                                      {"fieldText", QString::fromStdString(field ? field->Text : "")},
                                      {"fieldName", QString::fromStdString(field ? field->AccessibleName : "")}},
                                     SIGNAL(finished(QVariant)), dialog->outcome_);
  return dialog;
}

std::string AppDialog::FieldText() const {
  // Found by its object name, so the name in the markup has to match this string.
  const auto* field = dialog_->findChild<QObject*>(QStringLiteral("AppDialogField"));
  return field ? field->property("text").toString().toStdString() : std::string();
}

Task<AppDialogButton> AppDialog::ShowAsync() {
  // Checked before opening, so a refused dialog stays hidden; dialogs that exist but are not
  // visible do not count.
  for (const AppDialog* other : LiveAppDialogs()) {
    if (other != this && other->IsOpen()) {
      throw std::logic_error("A dialog cannot be shown while another one is open.");
    }
  }
  QMetaObject::invokeMethod(dialog_.get(), "open");
  co_return co_await closedBy_.WaitAsync(*ui_);
}

}  // namespace pelmorant
