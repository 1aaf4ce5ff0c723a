// The members of the main view model that the main window binds, in the order it reads them.
#include "model/core/BindableMembers.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// Builds the table that ties the names a window binds to the accessors of the view model. One
// builder collects the entries through chained calls: a two-way entry takes a getter and a setter,
// the other kinds a getter alone, and Build hands over the finished list. Values flow out through
// the getters, and edits come back through setters such as SetEditX, which pass them on to the
// engine. The one-time entry Overlays gives out a list object that RefreshOverlays empties and
// refills in place, so its rows change while the object stays the same. Notify uses the same
// strings, so a rename has to be made in both places.
const BindMemberList& MainViewModel::BindableMembers() {
  using M = MainViewModel;
  // Filled on the first call only; C++ makes other threads wait if they arrive during that call,
  // and later calls skip the whole chain. The entries are made from pointers to members, not from
  // the values of one object, so nothing here depends on a particular view model. A name may
  // differ from its accessor: SelectedOverlayRect reads SelectedOverlayBox, because the method
  // that is called SelectedOverlayRect returns an optional rectangle, while the box is a shared
  // object that is null without a selection. LoadEditor announces it as SelectedOverlayRect, so
  // keep that string when changing the accessor.
  static const BindMemberList members(
      BindMembers<M>()
          // Core.
          .OneWay("ErrorMessage", &M::ErrorMessage)
          .OneWay("HasError", &M::HasError)
          .OneWay("Toast", &M::Toast)
          // Stand-In Clips.
          .OneTime("Clips", &M::Clips)
          .OneWay("SelectedClip", &M::SelectedClip)
          .OneWay("ClipSelectionCaption", &M::ClipSelectionCaption)
          .OneWay("IsRecording", &M::IsRecording)
          .OneWay("RecordButtonText", &M::RecordButtonText)
          .OneWay("RecordButtonAccessibleName", &M::RecordButtonAccessibleName)
          .OneWay("RecordingText", &M::RecordingText)
          .OneWay("ClipsBusy", &M::ClipsBusy)
          .OneWay("CanEditClips", &M::CanEditClips)
          // Switch and output indicator.
          .OneWay("Indicator", &M::Indicator)
          .OneWay("IndicatorText", &M::IndicatorText)
          .OneWay("IndicatorDetail", &M::IndicatorDetail)
          .OneWay("IndicatorAnnouncement", &M::IndicatorAnnouncement)
          .OneWay("TrayTooltip", &M::TrayTooltip)
          .OneWay("SwitchGoesToStandIn", &M::SwitchGoesToStandIn)
          .OneWay("SwitchButtonText", &M::SwitchButtonText)
          .OneWay("SwitchUnavailableReason", &M::SwitchUnavailableReason)
          .OneWay("CanSwitch", &M::CanSwitch)
          .OneWay("TraySwitchText", &M::TraySwitchText)
          .OneWay("HotkeyText", &M::HotkeyText)
          .TwoWay("StandInBorder", &M::StandInBorder, &M::SetStandInBorder)
          .OneWay("ShowStandInBorder", &M::ShowStandInBorder)
          .OneWay("ClipsPanelOpen", &M::ClipsPanelOpen)
          .TwoWay("ShowMeDuringStandIn", &M::ShowMeDuringStandIn, &M::SetShowMeDuringStandIn)
          .OneWay("ShowLiveOverClip", &M::ShowLiveOverClip)
          .OneWay("GhostFrame", &M::GhostFrame)
          .OneWay("GhostCaption", &M::GhostCaption)
          .OneWay("PreviewAccessibleName", &M::PreviewAccessibleName)
          .OneWay("StatusChipRecordingText", &M::StatusChipRecordingText)
          .OneWay("StatusChipText", &M::StatusChipText)
          // Overlays.
          .OneTime("Overlays", &M::Overlays)
          .OneWay("SelectedOverlay", &M::SelectedOverlay)
          .OneWay("HasSelectedOverlay", &M::HasSelectedOverlay)
          .OneWay("IsTextOverlaySelected", &M::IsTextOverlaySelected)
          .OneWay("SelectedOverlayRect", &M::SelectedOverlayBox)
          .OneWay("SelectedOverlayPosition", &M::SelectedOverlayPosition)
          .TwoWay("EditText", &M::EditText, &M::SetEditText)
          .TwoWay("EditFontSize", &M::EditFontSize, &M::SetEditFontSize)
          .TwoWay("EditColor", &M::EditColor, &M::SetEditColor)
          .TwoWay("EditOpacity", &M::EditOpacity, &M::SetEditOpacity)
          .TwoWay("EditX", &M::EditX, &M::SetEditX)
          .TwoWay("EditY", &M::EditY, &M::SetEditY)
          .TwoWay("EditWidth", &M::EditWidth, &M::SetEditWidth)
          .TwoWay("EditHeight", &M::EditHeight, &M::SetEditHeight)
          // Drawing overlays.
          .OneWay("IsDrawingOverlay", &M::IsDrawingOverlay)
          .TwoWay("DrawColorIndex", &M::DrawColorIndex, &M::SetDrawColorIndex)
          .TwoWay("DrawPenWidth", &M::DrawPenWidth, &M::SetDrawPenWidth)
          .OneWay("CanUndoOverlayStroke", &M::CanUndoOverlayStroke)
          // Screen recording.
          .OneWay("CanRecordScreen", &M::CanRecordScreen)
          .OneWay("IsScreenRecording", &M::IsScreenRecording)
          .OneWay("ScreenRecordButtonText", &M::ScreenRecordButtonText)
          .OneWay("CanChangeScreenRecordingOptions", &M::CanChangeScreenRecordingOptions)
          .OneWay("CanChangeScreenRecordingTarget", &M::CanChangeScreenRecordingTarget)
          .OneWay("CanEditLastScreenRecording", &M::CanEditLastScreenRecording)
          .OneWay("ScreenRecordingsFolder", &M::ScreenRecordingsFolder)
          .OneWay("IsScreenRecordingsFolderChosen", &M::IsScreenRecordingsFolderChosen)
          .OneWay("ScreenRecordingsFolderNotice", &M::ScreenRecordingsFolderNotice)
          .OneWay("ScreenRecordingTargetName", &M::ScreenRecordingTargetName)
          .OneWay("ScreenRecordingTargetDetail", &M::ScreenRecordingTargetDetail)
          .OneWay("ScreenRecordingTargetPicture", &M::ScreenRecordingTargetPicture)
          .TwoWay("RecordMicrophone", &M::RecordMicrophone, &M::SetRecordMicrophone)
          .TwoWay("RecordSystemSound", &M::RecordSystemSound, &M::SetRecordSystemSound)
          .TwoWay("ScreenQualityIndex", &M::ScreenQualityIndex, &M::SetScreenQualityIndex)
          .TwoWay("ScreenFrameRateIndex", &M::ScreenFrameRateIndex, &M::SetScreenFrameRateIndex)
          .TwoWay("ShowAudioLevelWhileRecording", &M::ShowAudioLevelWhileRecording, &M::SetShowAudioLevelWhileRecording)
          .OneTime("MicrophoneNames", &M::MicrophoneNames)
          .TwoWay("MicrophoneIndex", &M::MicrophoneIndex, &M::SetMicrophoneIndex)
          .OneWay("MicrophoneNote", &M::MicrophoneNote)
          .OneWay("MicrophoneLevel", &M::MicrophoneLevel)
          .OneWay("IsMicrophoneDenied", &M::IsMicrophoneDenied)
          .OneWay("NoMicrophoneFound", &M::NoMicrophoneFound)
          .OneWay("WithSound", &M::WithSound)
          .OneWay("ScreenRecordingSizeEstimate", &M::ScreenRecordingSizeEstimate)
          .OneWay("IsRecordingAudioLevelVisible", &M::IsRecordingAudioLevelVisible)
          .OneWay("ScreenRecordingStatus", &M::ScreenRecordingStatus)
          .OneWay("ScreenRecordingNotice", &M::ScreenRecordingNotice)
          .OneWay("ScreenRecordingHotkeyText", &M::ScreenRecordingHotkeyText)
          .OneTime("RecentScreenRecordings", &M::RecentScreenRecordings)
          .OneWay("HasRecentScreenRecordings", &M::HasRecentScreenRecordings)
          .OneWay("RecentScreenRecordingsNote", &M::RecentScreenRecordingsNote)
          .Build());
  // The reference points to the static list, which lives until the program ends, so a caller may
  // keep it and must not free it. Because the list is const and built once, an entry cannot come
  // or go with the state of the view model. State shows in the values instead: with no overlay
  // selected, HasSelectedOverlay reads false and SelectedOverlayPosition reads as an empty text,
  // while both entries stay. A new two-way entry needs a setter that leaves an equal value alone,
  // as Edit does, or the echo of a notification could start another change.
  return members;
}

}  // namespace pelmorant
