// The switch and the output indicator of the main view model: what meeting apps see, the switch
// and its reason, the Stand-In options, the ghost pictures and the status chip.
#include "engine/camera/PelmorantEngine.h"
#include "model/text/Quoted.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

namespace {

// What the indicator shows for one state. StateUpdated fills all three parts in one assignment, so
// kind and texts cannot come from different states.
struct IndicatorTexts {
  IndicatorKind Kind;
  std::string Text;
  std::string Detail;
};

}  // namespace

// Rebuilds the indicator from state_, liveStatus_ and the engine's selected Clip. It has to run
// after any of them changes, because the indicator's getters return the stored results.
void MainViewModel::StateUpdated() {
  CheckThread("StateUpdated");
  // Refreshed first, since the texts below, SwitchUnavailableReason and GhostUpdated all read it.
  // With no Clip selected the name becomes a quoted "?".
  standInClip_ = Engine().SelectedClip();
  const std::string clipName = Quoted(standInClip_ ? standInClip_->Name : "?");
  IndicatorTexts shown;
  switch (state_) {
    case SwitchState::SwitchingToStandIn:
      shown = {IndicatorKind::Switching, "SWITCHING…", "Switching to the Clip " + clipName + "."};
      break;
    case SwitchState::StandIn:
      shown = {IndicatorKind::StandIn, "STAND-IN",
               "Meeting apps see the Clip " + clipName + ", not your camera." +
                   (liveStatus_ != LiveSourceStatus::Ok ? " The camera is unavailable." : "")};
      break;
    case SwitchState::SwitchingToLive:
      shown = {IndicatorKind::Switching, "SWITCHING…", "Switching back to your camera."};
      break;
    case SwitchState::Live:
      // Live is the wanted state, not proof of a picture: only a camera status of Ok shows LIVE,
      // and otherwise the texts say that the Placeholder is seen.
      if (liveStatus_ == LiveSourceStatus::Ok) {
        const std::shared_ptr<ILiveSource> source = Engine().LiveSource();
        shown = {IndicatorKind::Live, "LIVE",
                 "Meeting apps see your camera (" + (source ? source->Name() : std::string()) + ")."};
      } else if (liveStatus_ == LiveSourceStatus::Starting) {
        shown = {IndicatorKind::CameraUnavailable, "Camera starting…",
                 "Meeting apps see the Placeholder until the camera delivers frames."};
      } else {
        // The engine's own failure text comes first, then liveSourceProblem_, then the general
        // sentence.
        shown = {IndicatorKind::CameraUnavailable, "Camera unavailable",
                 Engine().LiveFailure().value_or(liveSourceProblem_.value_or("The camera delivers no frames.")) +
                     " Meeting apps see the Placeholder."};
      }
      break;
  }
  // Stored before any notification, so that listeners read the new state, and before GhostUpdated,
  // which decides by indicator_.
  indicator_ = shown.Kind;
  indicatorText_ = std::move(shown.Text);
  indicatorDetail_ = std::move(shown.Detail);
  Notify({"Indicator", "IndicatorText", "IndicatorDetail", "IndicatorAnnouncement", "TrayTooltip", "SwitchButtonText",
          "CanSwitch", "SwitchUnavailableReason", "TraySwitchText", "ClipSelectionCaption",
          "LiveSourceSharingCaption"});
  StatusChipUpdated();
  GhostUpdated();
}

IndicatorKind MainViewModel::Indicator() const {
  CheckThread("Indicator");
  return indicator_;
}

const std::string& MainViewModel::IndicatorText() const {
  CheckThread("IndicatorText");
  return indicatorText_;
}

const std::string& MainViewModel::IndicatorDetail() const {
  CheckThread("IndicatorDetail");
  return indicatorDetail_;
}

std::string MainViewModel::IndicatorAnnouncement() const { return IndicatorText() + ". " + IndicatorDetail(); }

std::string MainViewModel::TrayTooltip() const {
  std::string tooltip = "Pelmorant: " + IndicatorText();
  if (indicator_ == IndicatorKind::StandIn && standInClip_) tooltip += " (" + standInClip_->Name + ")";
  if (IsUpdateReady()) tooltip += " · Update ready";
  return tooltip;
}

bool MainViewModel::SwitchGoesToStandIn() const {
  const SwitchState state = State();
  return state == SwitchState::Live || state == SwitchState::SwitchingToLive;
}

std::string MainViewModel::SwitchButtonText() const {
  return SwitchGoesToStandIn() ? "Switch to Stand-In" : "Switch to Live";
}

std::optional<std::string> MainViewModel::SwitchUnavailableReason() const {
  if (!SwitchGoesToStandIn()) {
    if (liveStatus_ == LiveSourceStatus::Ok) return std::nullopt;
    return "The camera is unavailable, so Pelmorant stays on the Clip.";
  }
  if (!standInClip_) return "Select a Clip first.";
  return std::nullopt;
}

bool MainViewModel::CanSwitch() const { return !SwitchUnavailableReason(); }

std::string MainViewModel::TraySwitchText() const { return SwitchButtonText(); }

// CanSwitch is not consulted here. The engine decides on the request, and its refusal becomes the
// error message.
void MainViewModel::Switch() {
  CheckThread("Switch");
  const Result<> answer = SwitchGoesToStandIn() ? Engine().RequestStandIn() : Engine().RequestLive();
  if (!answer.Ok()) SetErrorMessage(answer.Error());
}

const std::string& MainViewModel::HotkeyText() const {
  CheckThread("HotkeyText");
  return hotkeyText_;
}

// Unlike the overload taking an action, this one changes no combination. It only turns the outcome
// for the switch's own hotkey into display text.
void MainViewModel::SetHotkey(const SwitchHotkeyResult& result) {
  Set(hotkeyText_, result.Error ? "Hotkey unavailable: " + *result.Error : "Hotkey: " + result.Text, "HotkeyText");
}

bool MainViewModel::StandInBorder() const {
  CheckThread("StandInBorder");
  return standInBorder_;
}

void MainViewModel::SetStandInBorder(bool on) {
  SetSavedOption(standInBorder_, on, "StandInBorder", &AppPreferences::StandInBorder);
}

// The option may be on at any time, but the border appears only in the StandIn state, not while
// switching to it.
bool MainViewModel::ShowStandInBorder() const { return StandInBorder() && indicator_ == IndicatorKind::StandIn; }

bool MainViewModel::ClipsPanelOpen() const {
  CheckThread("ClipsPanelOpen");
  return clipsPanelOpen_;
}

void MainViewModel::SetClipsPanelOpen(bool open) {
  // The ghost picture and the live overlay both require the open panel, so they are worked out
  // again, but only when the value really changed. The panel's state is not saved.
  if (Set(clipsPanelOpen_, open, "ClipsPanelOpen")) GhostUpdated();
}

bool MainViewModel::ShowMeDuringStandIn() const {
  CheckThread("ShowMeDuringStandIn");
  return showMeDuringStandIn_;
}

void MainViewModel::SetShowMeDuringStandIn(bool on) {
  SetSavedOption(showMeDuringStandIn_, on, "ShowMeDuringStandIn", &AppPreferences::ShowMeDuringStandIn);
}

// Set returns false for an unchanged value, which then causes neither a save nor an update.
// GhostUpdated runs because ShowStandInBorder and ShowLiveOverClip depend on these options.
void MainViewModel::SetSavedOption(bool& field, bool on, std::string_view name, bool AppPreferences::*member) {
  if (!Set(field, on, name)) return;
  SavePreference(member, on);
  GhostUpdated();
}

// Requires the StandIn indicator, whereas GhostUpdated keeps a ghost frame only under Live, so the
// two overlays exclude each other once it has run.
bool MainViewModel::ShowLiveOverClip() const {
  return ShowMeDuringStandIn() && clipsPanelOpen_ && indicator_ == IndicatorKind::StandIn &&
         liveStatus_ == LiveSourceStatus::Ok;
}

const BindBytes& MainViewModel::GhostFrame() const {
  CheckThread("GhostFrame");
  return ghostFrame_;
}

std::optional<std::string> MainViewModel::GhostCaption() const {
  if (ShowLiveOverClip()) return "You, faint, over the Clip. Only you see this.";
  if (GhostFrame() && standInClip_) return Quoted(standInClip_->Name) + " starts here. Only you see this.";
  return std::nullopt;
}

std::string MainViewModel::PreviewAccessibleName() const {
  if (ShowLiveOverClip()) {
    return "Output Feed preview with your live camera faint over the Clip, which meeting apps do not receive";
  }
  if (!GhostFrame()) return "Output Feed preview: exactly what meeting apps receive";
  return "Output Feed preview with the first frame of the Clip " + Quoted(standInClip_ ? standInClip_->Name : "?") +
         " over it, which meeting apps do not receive";
}

void MainViewModel::GhostUpdated() {
  CheckThread("GhostUpdated");
  // The first frame is offered as a preview of what a switch would bring, so it needs the open
  // panel, a live camera picture and a selected Clip.
  const bool shown = clipsPanelOpen_ && indicator_ == IndicatorKind::Live && standInClip_;
  if (!shown) {
    ghostFrame_.reset();
    // Cleared together with the frame. If the id stayed, showing the same Clip again would skip
    // the read and leave the ghost empty.
    ghostClipId_.reset();
  } else if (ghostClipId_ != standInClip_->Id) {
    // Read once per Clip: the picture is 3 MB.
    auto frame = Engine().SelectedClipFirstFrame();
    ghostFrame_ = frame ? std::make_shared<const std::vector<std::uint8_t>>(std::move(*frame)) : nullptr;
    // Recorded even when the read gave no frame, so a failed read is not repeated on each update.
    // The next attempt comes with another Clip or after the ghost has been hidden.
    ghostClipId_ = standInClip_->Id;
  }
  Notify({"GhostFrame", "ShowLiveOverClip", "GhostCaption", "PreviewAccessibleName", "ShowStandInBorder"});
}

std::optional<std::string> MainViewModel::StatusChipRecordingText() const { return RecordingText(); }

// During a recording its text follows the indicator's, as in "LIVE · " plus the recording text.
// Otherwise the indicator's text stands alone.
std::string MainViewModel::StatusChipText() const {
  const std::optional<std::string> recording = StatusChipRecordingText();
  return recording ? IndicatorText() + " · " + *recording : IndicatorText();
}

// Both texts are computed when read, so a change of the indicator or of the recording text has to
// be announced here.
void MainViewModel::StatusChipUpdated() { Notify({"StatusChipRecordingText", "StatusChipText"}); }

}  // namespace pelmorant
