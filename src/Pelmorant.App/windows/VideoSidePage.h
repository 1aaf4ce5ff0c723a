#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "model/core/Task.h"
#include "viewmodels/edit/EditFootageItem.h"

class QQuickWindow;

namespace pelmorant {

class MainViewModel;
struct EditProjectItem;

// The Video tab's side page handlers (VideoSidePage.qml, as `main.video`): the project picker and
// its menu, the footage list's buttons, keys, double click and drags (out to the timeline, and
// files from other programs onto the list), the export flyout's button and the export's and the
// shrink's buttons; also the page's fixed texts. Rows come as the bound objects of the lists;
// anything else does nothing, and so does every handler without a view model. Work that awaits a
// picker or a dialog ends there once this object is gone. UI thread only.
class VideoSidePage final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString footageNote READ FootageNote CONSTANT)
  Q_PROPERTY(QString exportTip READ ExportTip CONSTANT)

 public:
  explicit VideoSidePage(QObject* parent) : QObject(parent) {}

  void SetWindow(QQuickWindow& window) { window_ = &window; }
  void Attach(std::shared_ptr<MainViewModel> viewModel) { viewModel_ = std::move(viewModel); }

  static QString FootageNote();
  static QString ExportTip();

  // The open project's index in the picker's list, -1 for none.
  Q_INVOKABLE int OpenProjectIndex() const;
  // The user chose the picker's item `index` (never called for an index the list itself moved).
  Q_INVOKABLE void OnProjectSelectionChanged(int index) const;
  // F2 renames and Delete deletes the open project (Delete not while the drop-down is open);
  // true when the key was used. Without an open project every key is left to the picker.
  Q_INVOKABLE bool OnProjectPickerKeyDown(int qtKey, bool dropDownOpen) const;
  Q_INVOKABLE void OnNewProjectClick() const;
  Q_INVOKABLE void OnRenameProjectClick() const;
  Q_INVOKABLE void OnDeleteProjectClick() const;

  Q_INVOKABLE void OnAddFootageClick() const;
  Q_INVOKABLE void OnLocateFootageClick(QObject* row) const;
  Q_INVOKABLE void OnRemoveFootageClick(QObject* row) const;
  // A key on the list while it has the focus, `row` its current row: Delete removes, Enter places
  // a present row at the end of the timeline or locates a missing one; true when used.
  Q_INVOKABLE bool OnFootageListKeyDown(int qtKey, QObject* row) const;
  Q_INVOKABLE void OnFootageDoubleTapped(QObject* row) const;
  // Whether `row` may be dragged out to the timeline: only a present footage row.
  Q_INVOKABLE bool CanDragFootage(QObject* row) const;
  // The action a drag from another program over the list gets: Link when offered, else Copy,
  // else none (Qt::IgnoreAction); none without URLs or while no footage can be added.
  Q_INVOKABLE int FootageDropAction(int offeredActions, bool hasUrls) const;
  // Files dropped on the list: the local files among `urls` are added and placed.
  Q_INVOKABLE void OnFootageDrop(const QList<QUrl>& urls) const;

  // The volume slider's value for the selected sound segments (percent): the slider hands it over
  // once a drag of its thumb ends, and at once for a key or a click.
  Q_INVOKABLE void OnEditVolumeChanged(double percent) const;

  // Starts the export; true when it started (the flyout then closes).
  Q_INVOKABLE bool OnEditExportClick() const;
  Q_INVOKABLE void OnEditExportCancelClick() const;
  Q_INVOKABLE void OnEditExportOpenFolderClick() const;
  Q_INVOKABLE void OnShrinkVideoClick() const;
  Q_INVOKABLE void OnShrinkCancelClick() const;
  Q_INVOKABLE void OnShrunkShowInFolderClick() const;

  // The local paths of the file URLs; other URLs are skipped.
  static std::vector<std::string> LocalPaths(const QList<QUrl>& urls);

 private:
  std::shared_ptr<EditFootageItem> FootageOf(QObject* row) const;
  void Start(const char* what, Task<> work) const;

  // The files the user picks for footage, in the recordings folder first; empty when cancelled.
  Task<std::vector<std::string>> PickFootageAsync(bool multiple) const;
  Task<> AddFootageAsync() const;
  Task<> LocateFootageAsync(EditFootageItem footage) const;
  Task<> RemoveFootageAsync(EditFootageItem footage) const;
  Task<> RenameProjectAsync(EditProjectItem project) const;
  Task<> DeleteProjectAsync(EditProjectItem project) const;
  Task<> ShrinkVideoAsync() const;

  QQuickWindow* window_ = nullptr;
  std::shared_ptr<MainViewModel> viewModel_;
};

}  // namespace pelmorant
