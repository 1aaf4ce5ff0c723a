#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <string>

class QQuickWindow;

namespace pelmorant {

class BoundObject;
class MainViewModel;

// The Settings page's handlers (SettingsPage.qml, as `main.settings`): the section list that
// scrolls a heading to the top, the hotkey buttons' capture of a combination from their keys, the
// Snapshot folder's picker and opening, and the add-on, model and update buttons. Rows come as the
// bound objects of their item templates; a row of another type does nothing. UI thread only.
class SettingsPage final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList sections READ Sections CONSTANT)
  Q_PROPERTY(QVariantList systemRows READ SystemRows NOTIFY systemRowsChanged)
  Q_PROPERTY(QString keepRunningText READ KeepRunningText CONSTANT)
  Q_PROPERTY(QString defaultRecordingsFolderName READ DefaultRecordingsFolderName CONSTANT)

 public:
  // Opens a folder in the desktop's file manager.
  using FolderOpener = std::function<void(const std::string& folder)>;

  // The page's section names, in the order of its headings.
  static const QStringList& Sections();

  explicit SettingsPage(QObject* parent) : QObject(parent) {}

  // The window the page is in, once its markup is made.
  void SetWindow(QQuickWindow& window);
  void Attach(std::shared_ptr<MainViewModel> viewModel);
  // Replaces what opens folders, the desktop's file manager by default (tests fake it).
  void SetFolderOpener(FolderOpener openFolder) { openFolder_ = std::move(openFolder); }

  QVariantList SystemRows() const { return systemRows_; }
  static QString KeepRunningText();
  static QString DefaultRecordingsFolderName();

  // Scrolls the heading of the section named `name` to the top of the page, animated; a name not
  // in the list does nothing.
  Q_INVOKABLE void ShowSettingsSection(const QString& name);

  // Hotkeys.
  Q_INVOKABLE void OnResetAllHotkeysClick() const;
  // Only the rows of the actions before the switch can be changed.
  Q_INVOKABLE bool CanChangeHotkey(QObject* row) const;
  Q_INVOKABLE void OnHotkeyClick(QObject* row) const;
  Q_INVOKABLE void OnResetHotkeyClick(QObject* row) const;
  // A key of the capturing button, before the button sees it: true when the view model took it.
  Q_INVOKABLE bool OnHotkeyKeyDown(int qtKey, int qtModifiers) const;
  Q_INVOKABLE bool OnHotkeyKeyUp(int qtKey, int qtModifiers) const;
  Q_INVOKABLE void OnHotkeyLostFocus() const;

  // Folders. The recordings folder's picker starts in the Videos folder; a picker that cannot
  // open is reported in the error bar.
  Q_INVOKABLE void OnChooseRecordingsFolderClick();
  Q_INVOKABLE void OnDefaultRecordingsFolderClick() const;
  Q_INVOKABLE void OnChangeSnapshotFolderClick();
  Q_INVOKABLE void OnOpenSnapshotFolderClick() const;

  // Add-ons, models and updates.
  Q_INVOKABLE void OnRemoveAddOnClick(QObject* row) const;
  Q_INVOKABLE void OnDownloadModelClick(QObject* row) const;
  Q_INVOKABLE void OnCancelModelClick(QObject* row) const;
  Q_INVOKABLE void OnRemoveModelClick(QObject* row) const;
  Q_INVOKABLE void OnRestartToUpdateClick() const;

 Q_SIGNALS:
  void systemRowsChanged();
  // The page scrolls the heading at `index` to its top.
  void sectionRequested(int index);

 private:
  template <typename Row>
  std::shared_ptr<Row> RowOf(QObject* row) const;

  QQuickWindow* window_ = nullptr;
  FolderOpener openFolder_;
  std::shared_ptr<MainViewModel> viewModel_;
  QVariantList systemRows_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmorant
