/*
 * Passes the page's clicks and keys to the attached view model, first turning the QML row objects
 * back into their typed items. Attach has to come before the handlers have an effect, and
 * SetWindow before a folder picker can open; until then they return quietly. Folder picking and
 * model downloads are coroutines handed to StartHandlerWork, so the click returns while they still
 * run. A hotkey capture begins with a click on a row, is fed by the key handlers and ends early
 * when the button or the window loses focus.
 */
#include "Pelmorant.App/windows/SettingsPage.h"

#include <QQuickWindow>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/controls/FilePicker.h"
#include "Pelmorant.App/controls/HotkeyKeys.h"
#include "Pelmorant.App/controls/HandlerWork.h"
#include "model/core/BindValue.h"
#include "model/core/Task.h"
#include "model/settings/HotkeyAction.h"
#include "model/settings/HotkeySettings.h"
#include "platform/desktop/DesktopShell.h"
#include "viewmodels/addons/AddOnRow.h"
#include "viewmodels/addons/AddOns.h"
#include "viewmodels/main/HotkeyRow.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/shell/PlatformText.h"
#include "viewmodels/system/SystemCheckRow.h"

namespace pelmorant {

namespace {

// Folder errors the user can act on; any other is a fault for the reporting wrapper.
bool IsUserFolderError(const std::error_code& error) {
  // The numbers below are errno values, which have that meaning only in these two categories. An
  // error of another category could share a number by chance, so it does not count.
  if (error.category() != std::generic_category() && error.category() != std::system_category()) return false;
  const int number = error.value();
  return number == EIO || number == EACCES || number == EPERM || number == EINVAL;
}

// The view model comes by value, so the coroutine's own copy keeps it alive while the picker is
// open.
Task<> PickSnapshotFolderAsync(QQuickWindow& window, std::shared_ptr<MainViewModel> viewModel,
                               std::shared_ptr<bool> alive) {
  FilePicker picker(UiOf(viewModel));
  const std::optional<std::filesystem::path> folder =
      co_await picker.PickFolderAsync(window, PickerLocation::PicturesLibrary);
  // No folder means that nothing was picked, and the setting stays as it was.
  if (*alive && folder) viewModel->SetSnapshotFolder(folder->string());
}

Task<> PickRecordingsFolderAsync(QQuickWindow& window, std::shared_ptr<MainViewModel> viewModel,
                                 std::shared_ptr<bool> alive) {
  // Declared outside the try block, so that only a failing picker is told as one; an exception
  // from applying the choice below is not caught here.
  std::optional<std::filesystem::path> folder;
  try {
    FilePicker picker(UiOf(viewModel));
    folder = co_await picker.PickFolderAsync(window, PickerLocation::VideosLibrary);
  } catch (const std::exception& error) {
    viewModel->ShowError(std::string("Could not open the folder picker: ") + error.what());
    co_return;
  }
  if (*alive && folder) viewModel->ChooseScreenRecordingsFolder(folder->string());
}

}  // namespace

const QStringList& SettingsPage::Sections() {
  // A section's position here is the index that sectionRequested carries, so the order has to
  // follow the page's headings: "Folders" is sent as 2.
  static const QStringList sections{"Appearance", "Hotkeys", "Folders", "Startup", "Add-ons", "System", "About"};
  return sections;
}

QString SettingsPage::KeepRunningText() { return QString::fromStdString(PlatformText::KeepRunning()); }

QString SettingsPage::DefaultRecordingsFolderName() {
  return QString::fromStdString(PlatformText::DefaultRecordingsFolder());
}

void SettingsPage::SetWindow(QQuickWindow& window) {
  window_ = &window;
  // Another window taking the keyboard ends a capture, as losing focus does.
  connect(window_, &QWindow::activeChanged, this, [this] {
    // This fires whenever the window gains or loses activation; the handler itself does nothing
    // when no capture is running.
    if (!window_->isActive()) OnHotkeyLostFocus();
  });
}

void SettingsPage::Attach(std::shared_ptr<MainViewModel> viewModel) {
  viewModel_ = std::move(viewModel);
  // The old bound objects are children of the page and would otherwise pile up with each Attach
  // until the page is destroyed. The list is emptied right after, as its pointers are dangling by
  // then.
  for (const QVariant& row : systemRows_) delete row.value<QObject*>();
  systemRows_.clear();
  for (const std::shared_ptr<SystemCheckRow>& row : viewModel_->SystemRows()) {
    auto* bound = new BoundObject(this);
    bound->SetSource(std::get<BindObject>(ToBindValue(row)));
    bound->Update();
    systemRows_.push_back(QVariant::fromValue<QObject*>(bound));
  }
  // Told only once the list is complete, so that the markup never reads a half-filled one.
  Q_EMIT systemRowsChanged();
}

template <typename Row>
std::shared_ptr<Row> SettingsPage::RowOf(QObject* row) const {
  // Null without a view model, so a handler that got a row may use viewModel_ without checking it
  // again.
  return viewModel_ ? BoundItemOf<Row>(row) : nullptr;
}

void SettingsPage::ShowSettingsSection(const QString& name) {
  // indexOf gives -1 for a name that is not in the list, and then no signal is sent.
  const qsizetype index = Sections().indexOf(name);
  if (index >= 0) Q_EMIT sectionRequested(static_cast<int>(index));
}

void SettingsPage::OnResetAllHotkeysClick() const {
  if (viewModel_) viewModel_->ResetAllHotkeys();
}

bool SettingsPage::CanChangeHotkey(QObject* row) const {
  const auto hotkey = RowOf<HotkeyRow>(row);
  // Compares positions in the enum: an action declared at or after Switch cannot be changed, so
  // the order of the enumerators matters here.
  return hotkey && hotkey->Action() < HotkeyAction::Switch;
}

void SettingsPage::OnHotkeyClick(QObject* row) const {
  if (const auto hotkey = RowOf<HotkeyRow>(row)) viewModel_->BeginHotkeyCapture(hotkey->Action());
}

void SettingsPage::OnResetHotkeyClick(QObject* row) const {
  if (const auto hotkey = RowOf<HotkeyRow>(row)) {
    viewModel_->SetHotkey(hotkey->Action(), HotkeySettings::Default(hotkey->Action()));
  }
}

bool SettingsPage::OnHotkeyKeyDown(int qtKey, int qtModifiers) const {
  if (!viewModel_) return false;
  const std::int32_t key = HotkeyKeys::VirtualKeyOf(qtKey, 0);
  // The modifier being pressed counts as held.
  const std::int32_t modifiers =
      HotkeyKeys::ModifierBitsOf(Qt::KeyboardModifiers(qtModifiers)) | MainViewModel::ModifierOf(key);
  return viewModel_->HotkeyCaptureKeyDown(key, modifiers);
}

bool SettingsPage::OnHotkeyKeyUp(int qtKey, int qtModifiers) const {
  if (!viewModel_) return false;
  const std::int32_t key = HotkeyKeys::VirtualKeyOf(qtKey, 0);
  // The released key is not added to the modifiers, unlike in OnHotkeyKeyDown, since it is no
  // longer held.
  return viewModel_->HotkeyCaptureKeyUp(key, HotkeyKeys::ModifierBitsOf(Qt::KeyboardModifiers(qtModifiers)));
}

void SettingsPage::OnHotkeyLostFocus() const {
  // Losing the button's focus and losing the window's activation can both lead here for one switch
  // to another window, so a running capture is checked for first.
  if (viewModel_ && viewModel_->IsCapturingHotkey()) viewModel_->EndHotkeyCapture();
}

void SettingsPage::OnChangeSnapshotFolderClick() {
  if (!viewModel_ || !window_) return;
  StartHandlerWork(viewModel_, "Choosing the Snapshot folder", PickSnapshotFolderAsync(*window_, viewModel_, alive_));
}

void SettingsPage::OnChooseRecordingsFolderClick() {
  if (!viewModel_ || !window_) return;
  StartHandlerWork(viewModel_, "Choosing the recordings folder", PickRecordingsFolderAsync(*window_, viewModel_, alive_));
}

void SettingsPage::OnDefaultRecordingsFolderClick() const {
  // No path stands for the default folder.
  if (viewModel_) viewModel_->ChooseScreenRecordingsFolder(std::nullopt);
}

void SettingsPage::OnOpenSnapshotFolderClick() const {
  if (!viewModel_) return;
  const std::optional<std::string> folder = viewModel_->SnapshotFolder();
  if (!folder) return;
  std::error_code error;
  // Makes the folder with its missing parents, so that there is something to open. One that
  // already exists is no error, and with the error argument a failure is returned instead of
  // thrown.
  std::filesystem::create_directories(*folder, error);
  if (error) {
    if (IsUserFolderError(error)) {
      viewModel_->ShowError("Could not open " + *folder + ": " + error.message());
    } else {
      // Wrapped in an exception so that the report carries the operation, the path and the error
      // code together.
      viewModel_->ReportUnexpected(
          "Opening the Snapshot folder",
          std::make_exception_ptr(std::filesystem::filesystem_error("create_directories", *folder, error)));
    }
    return;
  }
  if (openFolder_) {
    openFolder_(*folder);
    return;
  }
  // The log callback holds the view model weakly, so it does not prolong its life wherever it is
  // kept; a line that comes after the view model is gone is dropped.
  const std::weak_ptr<MainViewModel> weak = viewModel_;
  DesktopShell([weak](const std::string& line) {
    if (const auto viewModel = weak.lock()) viewModel->Log(line);
  }).OpenFolder(*folder);
}

void SettingsPage::OnRemoveAddOnClick(QObject* row) const {
  const auto addOn = RowOf<AddOnRow>(row);
  // The view model may have no add-on service, and then the click does nothing.
  if (addOn && viewModel_->AddOnService()) viewModel_->AddOnService()->Remove(*addOn);
}

void SettingsPage::OnDownloadModelClick(QObject* row) const {
  if (const auto model = RowOf<SystemCheckRow>(row)) {
    StartHandlerWork(viewModel_, "Downloading the model", model->DownloadAsync(viewModel_->Ui()));
  }
}

void SettingsPage::OnCancelModelClick(QObject* row) const {
  if (const auto model = RowOf<SystemCheckRow>(row)) model->Cancel();
}

void SettingsPage::OnRemoveModelClick(QObject* row) const {
  if (const auto model = RowOf<SystemCheckRow>(row)) model->RemoveModel();
}

void SettingsPage::OnRestartToUpdateClick() const {
  // Checked again at the click, so a restart is requested only while an update is ready.
  if (viewModel_ && viewModel_->IsUpdateReady()) viewModel_->RequestRestartToUpdate();
}

}  // namespace pelmorant
