/*
 * Passes the Recording tab's button presses to the view model and supplies the tab's fixed texts.
 * Longer actions return a task, which goes to StartHandlerWork with a label saying what was being
 * done; the rest are plain calls. The two edit buttons share SelectVideoAfter, which switches to
 * the Video tab only if the edit reports success. Row buttons first resolve their QObject to a
 * recent recording through RecentOf.
 */
#include "Pelmorant.App/windows/RecordingTab.h"

#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/controls/HandlerWork.h"
#include "model/screen/RecentScreenRecordingItem.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/shell/PlatformText.h"

namespace pelmorant {

namespace {

// The recent recording a row's button stands for, or none for a row of another type.
std::shared_ptr<RecentScreenRecordingItem> RecentOf(QObject* row) {
  const auto* bound = qobject_cast<const BoundObject*>(row);
  // The address of the member table serves as the type check, and the static cast below relies on
  // it. A null row fails the qobject_cast and ends here too.
  if (!bound || bound->Source().Members != &RecentScreenRecordingItem::BindableMembers()) return nullptr;
  return std::static_pointer_cast<RecentScreenRecordingItem>(bound->Source().Object);
}

// A free function holding its own copy of the selector, so nothing of the tab is touched after the
// wait. The selector runs only if the edit returned true and the tab still exists, which the weak
// pointer tells.
Task<> EditThenSelect(Task<bool> edit, std::weak_ptr<bool> alive, RecordingTab::VideoTabSelector selectVideo) {
  const bool opened = co_await std::move(edit);
  if (opened && !alive.expired() && selectVideo) selectVideo();
}

}  // namespace

QString RecordingTab::SavedTo() { return QString::fromStdString(PlatformText::RecordingsSaved()); }

QString RecordingTab::SystemSound() { return QString::fromStdString(PlatformText::SystemSound()); }

QString RecordingTab::ManualCrop() {
  return QString::fromStdString(CommandKey::Text("Manual: Ctrl+scroll to zoom, Ctrl+drag to move"));
}

QString RecordingTab::ZoomTip() {
  return QString::fromStdString(CommandKey::Text("It keeps your zoom: Ctrl+scroll over the Bubble."));
}

QString RecordingTab::RecordHelp() {
  return QStringLiteral("Asks which screen or window to record, with your last choice selected.");
}

QString RecordingTab::MicrophoneDenied() {
  return QStringLiteral(
      "The system's privacy settings keep Pelmorant from the microphone. Allow it there, or record without the "
      "microphone.");
}

void RecordingTab::OnRecordScreenClick() const {
  if (viewModel_)
    StartHandlerWork(viewModel_, "Starting or stopping the screen recording",
                       viewModel_->StartOrStopScreenRecordingAsync(false));
}

void RecordingTab::OnRecordWithoutMicrophoneClick() const {
  if (!viewModel_) return;
  // The refusal is cleared before the start; the call below then passes true where the Record
  // button passes false.
  viewModel_->SetMicrophoneDenied(false);
  StartHandlerWork(viewModel_, "Recording without the microphone", viewModel_->StartOrStopScreenRecordingAsync(true));
}

void RecordingTab::OnMicrophonePrivacyClick() const {
  if (viewModel_) viewModel_->OpenMicrophonePrivacySettings();
}

void RecordingTab::OnChangeScreenTargetClick() const {
  if (viewModel_)
    StartHandlerWork(viewModel_, "Changing what to record", viewModel_->ChangeScreenRecordingTargetAsync());
}

void RecordingTab::OnEditLastScreenRecordingClick() const {
  if (viewModel_) SelectVideoAfter("Editing the last recording", viewModel_->EditLastScreenRecordingInVideoAsync());
}

void RecordingTab::OnOpenRecordingsFolderClick() const {
  if (viewModel_) viewModel_->OpenScreenRecordingsFolder();
}

// The item is held by a shared pointer, so it stays valid through the call even if the row object
// goes away.
void RecordingTab::OnOpenRecentRecordingClick(QObject* row) const {
  const auto item = RecentOf(row);
  if (viewModel_ && item) viewModel_->OpenRecentScreenRecording(*item);
}

void RecordingTab::OnRevealRecentRecordingClick(QObject* row) const {
  const auto item = RecentOf(row);
  if (viewModel_ && item) viewModel_->RevealRecentScreenRecording(*item);
}

void RecordingTab::OnEditRecentRecordingClick(QObject* row) const {
  const auto item = RecentOf(row);
  if (viewModel_ && item) SelectVideoAfter("Editing a recent recording", viewModel_->EditInVideoAsync(item->Path));
}

// Callers check viewModel_ first, since they need it to create the edit task. Passing alive_ as a
// weak pointer keeps the waiting work from prolonging its life, so it expires with the tab.
void RecordingTab::SelectVideoAfter(const char* what, Task<bool> edit) const {
  StartHandlerWork(viewModel_, what, EditThenSelect(std::move(edit), alive_, selectVideo_));
}

}  // namespace pelmorant
