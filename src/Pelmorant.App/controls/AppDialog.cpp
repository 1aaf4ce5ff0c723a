#include "Pelmorant.App/controls/AppDialog.h"

#include <QColor>
#include <QQuickWindow>
#include <stdexcept>

#include "viewmodels/shell/SkinPalette.h"

namespace pelmorant {
namespace {

QColor AppDialogColor(ArgbColor argb) { return QColor::fromRgba(argb); }

// How many dialogs are showing now (on the UI thread): one at a time.
int appDialogsOpen = 0;

}  // namespace

AppDialog::AppDialog(std::shared_ptr<Dispatcher> ui)
    : ui_(std::move(ui)),
      outcome_([this](const QVariant& button) { closedBy_.Complete(static_cast<AppDialogButton>(button.toInt())); }) {}

std::unique_ptr<AppDialog> AppDialog::Create(QQuickWindow& owner, std::shared_ptr<Dispatcher> ui,
                                             const std::string& title, const std::string& content,
                                             const std::string& primaryText, AppDialogButton defaultButton,
                                             const std::string& closeText) {
  std::unique_ptr<AppDialog> dialog(new AppDialog(std::move(ui)));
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
                                      {"textColor", AppDialogColor(theme.Text)}},
                                     SIGNAL(finished(QVariant)), dialog->outcome_);
  return dialog;
}

Task<AppDialogButton> AppDialog::ShowAsync() {
  if (appDialogsOpen > 0) throw std::logic_error("A dialog cannot be shown while another one is open.");
  // Counted as showing until it closes, or until the wait is dropped.
  ++appDialogsOpen;
  const std::unique_ptr<int, void (*)(int*)> showing(&appDialogsOpen, [](int* open) { --*open; });
  QMetaObject::invokeMethod(dialog_.get(), "open");
  co_return co_await closedBy_.WaitAsync(*ui_);
}

}  // namespace pelmorant
