#pragma once

#include <QObject>
#include <memory>

#include "model/core/Task.h"

class QQuickWindow;

namespace pelmorant {

class MainViewModel;
struct ClipItemViewModel;

// The Clips tab's handlers (ClipsPanel.qml, as `main.clips`): choosing a Clip, recording and
// importing one, and renaming and deleting a Clip after its dialog, from the row's buttons or by
// F2 and Delete on the focused row. Rows come as the bound objects of the list; anything else does
// nothing, and so does every handler without a view model. UI thread only.
class ClipsPanel final : public QObject {
  Q_OBJECT

 public:
  explicit ClipsPanel(QObject* parent) : QObject(parent) {}

  void SetWindow(QQuickWindow& window) { window_ = &window; }
  void Attach(std::shared_ptr<MainViewModel> viewModel) { viewModel_ = std::move(viewModel); }

  // The user chose the row `row` in the list (a cleared choice changes nothing).
  Q_INVOKABLE void OnClipSelectionChanged(QObject* row) const;
  // A key on the focused row `row`: F2 renames, Delete deletes; true when the key was used.
  Q_INVOKABLE bool OnClipListKeyDown(int qtKey, QObject* row) const;
  Q_INVOKABLE void OnRenameClipClick(QObject* row) const;
  Q_INVOKABLE void OnDeleteClipClick(QObject* row) const;
  Q_INVOKABLE void OnRecordClick() const;
  Q_INVOKABLE void OnImportClick() const;

  // Asks for the Clip's new name and renames it when the trimmed name differs.
  Task<> RenameAsync(std::shared_ptr<ClipItemViewModel> clip) const;
  // Asks to confirm, then deletes the Clip and its file.
  Task<> DeleteAsync(std::shared_ptr<ClipItemViewModel> clip) const;

 private:
  std::shared_ptr<ClipItemViewModel> ClipOf(QObject* row) const;

  QQuickWindow* window_ = nullptr;
  std::shared_ptr<MainViewModel> viewModel_;
};

}  // namespace pelmorant
