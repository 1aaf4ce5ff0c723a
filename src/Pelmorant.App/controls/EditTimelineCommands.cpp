// The timeline's commands, its rows' buttons and its announcements.
#include <QAccessible>
#include <QQuickWindow>

#include "Pelmorant.App/controls/AppDialog.h"
#include "Pelmorant.App/controls/EditTimelineView.h"
#include "Pelmorant.App/controls/HandlerWork.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// The text is kept even without an announcer. With one, the property is set before the event goes
// out, so the new text is in place when assistive tools react to the change of name.
void EditTimelineView::Announce(const std::string& text) {
  announcement_ = QString::fromStdString(text);
  if (!announcer_) return;
  announcer_->setProperty("announcement", announcement_);
  QAccessibleEvent event(announcer_.data(), QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void EditTimelineView::AnnounceMessage(const std::optional<std::string>& message) {
  if (message) Announce(*message);
}

// Locking holds the view model for the length of the call; once it is gone, the command does
// nothing. Join, delete, link and unlink work the same way, and the timeline's keys call these
// same methods.
void EditTimelineView::SplitAtPlayhead() {
  if (const auto viewModel = viewModel_.lock()) AnnounceMessage(viewModel->SplitEditAtPlayhead());
}

void EditTimelineView::JoinSelection() {
  if (const auto viewModel = viewModel_.lock()) AnnounceMessage(viewModel->JoinEditSelection());
}

void EditTimelineView::DeleteSelection() {
  if (const auto viewModel = viewModel_.lock()) AnnounceMessage(viewModel->DeleteEditSelection());
}

void EditTimelineView::LinkSelection() {
  if (const auto viewModel = viewModel_.lock()) AnnounceMessage(viewModel->LinkEditSelection());
}

void EditTimelineView::UnlinkSelection() {
  if (const auto viewModel = viewModel_.lock()) AnnounceMessage(viewModel->UnlinkEditSelection());
}

// The work outlives this call, so it gets a strong view model but only a QPointer to the control,
// which turns null if the control is destroyed meanwhile.
void EditTimelineView::RemoveSilences() {
  const auto viewModel = viewModel_.lock();
  if (!viewModel) return;
  StartHandlerWork(viewModel, "Removing silences", RemoveSilencesAsync(QPointer<EditTimelineView>(this), viewModel));
}

Task<> EditTimelineView::RemoveSilencesAsync(QPointer<EditTimelineView> view,
                                             std::shared_ptr<MainViewModel> viewModel) {
  Task<std::optional<std::string>> removing = viewModel->RemoveEditSilencesAsync();
  const std::optional<std::string> message = co_await std::move(removing);
  // The control may be gone by now (the window closed at quit): then there is no one to tell.
  if (view) view->AnnounceMessage(message);
}

// Looks the row up by its id and returns shared ownership of its track, which stays valid when the
// rows are refilled. An id without a row gives null, so callers check before use.
std::shared_ptr<const EditTrackItem> EditTimelineView::TrackById(const QString& trackId) const {
  const std::string id = trackId.toStdString();
  const TimelineRow* row = layout_.RowOf(id);
  return row ? row->Track : nullptr;
}

void EditTimelineView::OnMuteClick(const QString& trackId) {
  const auto viewModel = viewModel_.lock();
  const std::shared_ptr<const EditTrackItem> track = TrackById(trackId);
  if (!viewModel || !track) return;
  // Worked out before the change, since the announcement needs the new state: an unmuted track
  // \"Voice\" gives \"Voice muted\", and only if the view model reports success.
  const bool muted = !track->Muted;
  if (viewModel->MuteEditTrack(*track, muted)) Announce(track->Name + (muted ? " muted" : " unmuted"));
}

void EditTimelineView::OnAddTrackClick(bool audio) {
  if (const auto viewModel = viewModel_.lock()) viewModel->AddEditTrack(audio ? TrackKind::Audio : TrackKind::Video);
}

void EditTimelineView::OnRemoveTrackClick(const QString& trackId) {
  const auto viewModel = viewModel_.lock();
  const std::shared_ptr<const EditTrackItem> track = TrackById(trackId);
  if (!viewModel || !track) return;
  StartHandlerWork(viewModel, "Removing a Track", RemoveTrackAsync(QPointer<EditTimelineView>(this), viewModel, track));
}

// Removes at once when the view model has no prompt for this track; otherwise asks first and
// removes only on the primary button. The track is held by shared pointer, so it survives a refill
// of the rows while the dialog is open.
Task<> EditTimelineView::RemoveTrackAsync(QPointer<EditTimelineView> view, std::shared_ptr<MainViewModel> viewModel,
                                          std::shared_ptr<const EditTrackItem> track) {
  const std::optional<std::string> prompt = MainViewModel::EditTrackRemovePrompt(*track);
  if (!prompt) {
    viewModel->RemoveEditTrack(*track);
    co_return;
  }
  // The dialog needs a window to open on; without one the question cannot be asked and the track
  // stays.
  if (!view || !view->window()) co_return;
  const std::unique_ptr<AppDialog> dialog =
      AppDialog::Create(*view->window(), UiOf(viewModel), "Remove " + track->Name + "?", *prompt, "Remove",
                        AppDialogButton::Close, "Cancel");
  Task<AppDialogButton> showing = dialog->ShowAsync();
  const AppDialogButton closedBy = co_await std::move(showing);
  // The control may be gone by now (quit): the track then stays.
  if (!view || closedBy != AppDialogButton::Primary) co_return;
  viewModel->RemoveEditTrack(*track);
}

}  // namespace pelmorant
