// The background block of the main view model: blurring or replacing the background behind the
// user, the blur strength, and bringing the saved choice back at start.
#include <algorithm>
#include <cmath>

#include "engine/background/BackgroundChoice.h"
#include "engine/background/BackgroundEffect.h"
#include "engine/background/OnnxSegmenter.h"
#include "engine/camera/PelmorantEngine.h"
#include "model/core/EnumMembers.h"
#include "model/core/Rounding.h"
#include "model/framing/CameraFraming.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// Brings saved values into range before they reach the engine, and uses defaults when there are no
// preferences. Nothing is written back, so a corrected value stays as it was in the preferences.
void MainViewModel::InitializeBackground() {
  CheckThread("InitializeBackground");
  const std::optional<AppPreferences>& saved = preferences_;
  CameraFraming& framing = engine_->Framing();
  backgroundImage_ = saved ? saved->BackgroundImage : std::nullopt;
  blurStrength_ = saved ? std::clamp(saved->BlurStrength, 0, BackgroundEffect::kMaxBlurStrength)
                        : BackgroundEffect::kMaxBlurStrength;
  mirrorCamera_ = saved && saved->MirrorCamera;
  if (mirrorCamera_) {
    Engine().SetMirror(true);
    framing.SetMirror(true);
  }
  // NaN is tested first because std::clamp would pass it through. A saved 6.5 becomes 4.0 and a
  // saved 0.2 becomes 1.0.
  digitalZoom_ = saved && !std::isnan(saved->DigitalZoom) ? std::clamp(saved->DigitalZoom, 1.0, 4.0) : 1.0;
  framing.SetZoom(digitalZoom_);
  // Following the face comes back only if the engine can sense faces now; otherwise it is off for
  // this run and the saved wish is kept.
  keepFaceCentered_ = saved && saved->KeepFaceCentered && !Engine().FaceSensingUnavailable();
  framing.SetFollowFace(keepFaceCentered_);
  if (blurStrength_ != BackgroundEffect::kMaxBlurStrength) engine_->Background()->SetBlurStrength(blurStrength_);
  // Off needs no work, and a saved number outside the enum is ignored. With model files missing
  // the restore is skipped, so starting up never opens the add-on prompt from here.
  if (saved && saved->Background != BackgroundMode::Off && IsEnumMember(saved->Background) &&
      !OnnxSegmenter::Missing(engine_->BackgroundModelFolder())) {
    Track(RestoreBackgroundAsync(saved->Background));
  }
  BackgroundUpdated();
}

std::int32_t MainViewModel::BackgroundIndex() const {
  CheckThread("BackgroundIndex");
  return static_cast<std::int32_t>(backgroundIndex_);
}

void MainViewModel::SetBackgroundIndex(std::int32_t index) {
  CheckThread("BackgroundIndex");
  const auto mode = static_cast<BackgroundMode>(index);
  if (mode == backgroundIndex_) {
    // Choosing the applied mode again closes the picture chooser, unless this is the picker
    // echoing the notice that opened it.
    if (choosingPicture_ && !choosingPictureNotice_) {
      choosingPicture_ = false;
      BackgroundUpdated();
    }
    return;
  }
  if (!IsEnumMember(mode)) return;
  // Without a picture nothing is applied: backgroundIndex_ keeps the earlier mode and only the
  // chooser opens.
  if (mode == BackgroundMode::Image && !backgroundImage_) {
    SetErrorMessage("Choose a background picture first.");
    choosingPicture_ = true;
    // Set only while the notice goes out. With Blur applied, the notice makes the picker write
    // Blur back into this method, which lands in the branch for the applied mode above; without
    // the flag that echo would close the chooser just opened.
    choosingPictureNotice_ = true;
    BackgroundUpdated();
    choosingPictureNotice_ = false;
    return;
  }
  choosingPicture_ = false;
  Track(ChangeBackgroundAsync(mode, backgroundImage_));
}

// Gives only the last part of the path: "pictures/beach.jpg" shows as "beach.jpg".
std::optional<std::string> MainViewModel::BackgroundImageName() const {
  CheckThread("BackgroundImageName");
  if (!backgroundImage_) return std::nullopt;
  return std::filesystem::path(*backgroundImage_).filename().string();
}

bool MainViewModel::ShowsBackgroundPicture() const {
  return backgroundIndex_ == BackgroundMode::Image || choosingPicture_;
}

// While the chooser is open the strength stays hidden even though Blur may still be the applied
// mode, so the picture controls and the slider never show together.
bool MainViewModel::ShowsBlurStrength() const { return backgroundIndex_ == BackgroundMode::Blur && !choosingPicture_; }

std::int32_t MainViewModel::BlurStrength() const {
  CheckThread("BlurStrength");
  return blurStrength_;
}

void MainViewModel::SetBlurStrength(double strength) {
  CheckThread("BlurStrength");
  // NaN would survive the clamp, and converting it to an integer is undefined.
  if (std::isnan(strength)) return;
  const auto value =
      static_cast<std::int32_t>(std::clamp(RoundHalfAway(strength), 0.0, double{BackgroundEffect::kMaxBlurStrength}));
  // The preference is compared too, because RestoreBackgroundAsync can raise the strength to full
  // without saving it. If 40 is saved and full blur is in use, choosing full must still be stored.
  if (value == blurStrength_ && (!preferences_ || preferences_->BlurStrength == value)) {
    // The slider snaps to the whole value.
    Notify("BlurStrength");
    return;
  }
  blurStrength_ = value;
  // Through the effect's atomic: its lock is held through a whole segmentation.
  engine_->Background()->SetBlurStrength(value);
  SavePreference(&AppPreferences::BlurStrength, value);
  Notify("BlurStrength");
}

std::optional<std::string> MainViewModel::BackgroundUnavailable() const {
  // Missing add-ons are offered when the user turns an effect on.
  if (!MissingAddOns(BackgroundAddOns()).empty()) return std::nullopt;
  return OnnxSegmenter::Missing(engine_->BackgroundModelFolder());
}

bool MainViewModel::CanChangeBackground() const { return !changingBackground_ && !BackgroundUnavailable(); }

bool MainViewModel::CanChangeBlurStrength() const {
  return backgroundIndex_ == BackgroundMode::Blur && CanChangeBackground();
}

// A missing model comes before the effect's own problem, and the latter is mentioned only while a
// mode other than Off is applied.
std::optional<std::string> MainViewModel::BackgroundNote() const {
  if (std::optional<std::string> unavailable = BackgroundUnavailable()) return unavailable;
  if (backgroundIndex_ == BackgroundMode::Off) return std::nullopt;
  return engine_->Background()->Unavailability();
}

Task<> MainViewModel::ChangeBackgroundAsync(BackgroundMode mode, std::optional<std::filesystem::path> picturePath) {
  CheckThread("ChangeBackgroundAsync");
  const auto self = shared_from_this();
  // Turning the effect off needs no model, so it never prompts.
  if (mode != BackgroundMode::Off) {
    Task<bool> ensuring =
        EnsureAiAsync(OnnxSegmenter::Missing(engine_->BackgroundModelFolder()), "Background", BackgroundAddOns(), 0);
    if (!co_await std::move(ensuring)) {
      // The mode was not applied; this notice lets the picker go back to the one that still is.
      BackgroundUpdated();
      co_return;
    }
  }
  Task<Result<>> applying = SetBackgroundAsync(mode, std::move(picturePath), true);
  const Result<> result = co_await std::move(applying);
  if (!result.Ok()) {
    SetErrorMessage(result.Error());
  } else {
    ReportModelProblem();
  }
}

// Applies the mode first and takes over the new state only on success, so after a failure the
// index, the picture and the preferences still describe the earlier background. With save false
// the preferences are left alone, as the restore at start needs.
Task<Result<>> MainViewModel::SetBackgroundAsync(BackgroundMode mode, std::optional<std::filesystem::path> picturePath,
                                                 bool save) {
  CheckThread("SetBackgroundAsync");
  // The lambda below captures a bare this, so self has to keep the view model alive until the
  // await is over.
  const auto self = shared_from_this();
  // Makes CanChangeBackground false until the outcome is in; it is cleared for a failed result as
  // well.
  changingBackground_ = true;
  BackgroundUpdated();
  const std::optional<std::filesystem::path> picture = mode == BackgroundMode::Image ? picturePath : std::nullopt;
  Task<Result<>> applying = OutcomeOnUiAsync("Changing the background", [this, mode, picture] {
    return BackgroundChoice::ApplyAsync(engine_->Background(), mode, picture, true, *pool_);
  });
  const Result<> result = co_await std::move(applying);
  if (result.Ok()) {
    backgroundIndex_ = mode;
    // Blur and Off leave the stored picture alone, so Image can be chosen again later without
    // picking a file.
    if (mode == BackgroundMode::Image) backgroundImage_ = picture->string();
    if (save && preferences_) {
      // Mode and picture go out in one copy of the preferences, so they are saved together.
      AppPreferences next = *preferences_;
      next.Background = mode;
      next.BackgroundImage = backgroundImage_;
      SavePreferences(std::move(next));
    }
  }
  changingBackground_ = false;
  BackgroundUpdated();
  co_return result;
}

Task<> MainViewModel::RestoreBackgroundAsync(BackgroundMode mode) {
  CheckThread("RestoreBackgroundAsync");
  const auto self = shared_from_this();
  const std::optional<std::filesystem::path> saved =
      backgroundImage_ ? std::optional<std::filesystem::path>(*backgroundImage_) : std::nullopt;
  Task<Result<>> restoring = SetBackgroundAsync(mode, saved, false);
  const Result<> result = co_await std::move(restoring);
  if (result.Ok()) {
    ReportModelProblem();
    co_return;
  }
  if (mode != BackgroundMode::Image) {
    SetErrorMessage(result.Error());
    co_return;
  }
  // The picture is gone or unreadable: blur fully instead, leaving the saved choice as it is.
  blurStrength_ = BackgroundEffect::kMaxBlurStrength;
  // Only the effect and the member change; the saved strength stays for the next start.
  engine_->Background()->SetBlurStrength(blurStrength_);
  Task<Result<>> blurring = SetBackgroundAsync(BackgroundMode::Blur, std::nullopt, false);
  const Result<> second = co_await std::move(blurring);
  // The first error is the one shown, since it tells why the picture failed; the added sentence
  // appears only if the blur really took effect.
  SetErrorMessage(*result.Error() + (second.Ok() ? " The background is blurred instead." : ""));
}

// A mode can be applied while the effect still reports that it cannot work, so this runs after a
// successful change and tells the user what meeting apps see meanwhile.
void MainViewModel::ReportModelProblem() {
  CheckThread("ReportModelProblem");
  if (backgroundIndex_ == BackgroundMode::Off) return;
  const std::optional<std::string> unavailable = engine_->Background()->Unavailability();
  if (!unavailable) return;
  // Below full strength the room remains visible: at 40 the message speaks of "the 40% blur". Full
  // blur and a picture hide the room and get the other text.
  if (backgroundIndex_ == BackgroundMode::Blur && blurStrength_ < BackgroundEffect::kMaxBlurStrength) {
    SetErrorMessage(*unavailable + " Meeting apps see the " + std::to_string(blurStrength_) +
                    "% blur, with the room showing through, until you choose None.");
  } else {
    SetErrorMessage(*unavailable + " Meeting apps see only the background until you choose None.");
  }
}

void MainViewModel::BackgroundUpdated() {
  Notify({"BackgroundIndex", "BackgroundImageName", "CanChangeBackground", "BackgroundNote", "BlurStrength",
          "CanChangeBlurStrength", "ShowsBlurStrength", "ShowsBackgroundPicture"});
  FramingUpdated();
}

}  // namespace pelmorant
