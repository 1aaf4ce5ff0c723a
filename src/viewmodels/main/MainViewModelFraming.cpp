// The framing block of the main view model: mirroring, the digital zoom and keeping the face
// centred, applied to the camera's framing at once and saved.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/camera/PelmorantEngine.h"
#include "model/core/Rounding.h"
#include "model/framing/CameraFraming.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// SetDigitalZoom clamps each request into this range, so 0.5 is stored as 1.0 and 9 as 4.0. The
// lower bound also serves StoreKeepFaceCentered as its test for a picture that is not zoomed in.
constexpr double kMinimumDigitalZoom = 1.0;
constexpr double kMaximumDigitalZoom = 4.0;
// Where keeping the face centred starts when the picture is not zoomed in.
constexpr double kFaceCentredZoom = 2.0;

}  // namespace

bool MainViewModel::MirrorCamera() const {
  CheckThread("MirrorCamera");
  return mirrorCamera_;
}

void MainViewModel::SetMirrorCamera(bool on) {
  CheckThread("MirrorCamera");
  if (on == mirrorCamera_) return;
  mirrorCamera_ = on;
  Engine().SetMirror(on);
  engine_->Framing().SetMirror(on);
  SavePreference(&AppPreferences::MirrorCamera, on);
  Notify("MirrorCamera");
}

double MainViewModel::DigitalZoom() const {
  CheckThread("DigitalZoom");
  return digitalZoom_;
}

void MainViewModel::SetDigitalZoom(double zoom) {
  CheckThread("DigitalZoom");
  // NaN must be caught before std::clamp: its comparisons are false for NaN, so the value would
  // pass through to the camera and the preferences. The notification lets a bound control read the
  // kept zoom again.
  if (std::isnan(zoom)) {
    Notify("DigitalZoom");
    return;
  }
  zoom = std::clamp(zoom, kMinimumDigitalZoom, kMaximumDigitalZoom);
  // Compared after clamping: with 4.0 stored, a request for 6 becomes 4.0 and changes nothing, yet
  // it still notifies so that a control showing 6 can return to 4.0.
  if (zoom == digitalZoom_) {
    Notify("DigitalZoom");
    return;
  }
  digitalZoom_ = zoom;
  engine_->Framing().SetZoom(zoom);
  SavePreference(&AppPreferences::DigitalZoom, zoom);
  Notify({"DigitalZoom", "DigitalZoomHeader"});
}

std::string MainViewModel::DigitalZoomHeader() const {
  // One decimal, halves away from zero, '.' in every locale.
  return fmt::format("Digital zoom: {:.1f}\u00d7", RoundHalfAway(DigitalZoom() * 10) / 10);
}

bool MainViewModel::KeepFaceCentered() const {
  CheckThread("KeepFaceCentered");
  return keepFaceCentered_;
}

void MainViewModel::SetKeepFaceCentered(bool on) {
  CheckThread("KeepFaceCentered");
  if (on == keepFaceCentered_) return;
  if (on && Engine().FaceSensingUnavailable() && !MissingAddOns(FaceAddOns()).empty()) {
    // The switch shows off until the face add-ons are installed.
    Track(KeepFaceAfterAiAsync());
    PostToUi([](MainViewModel& self) { self.Notify("KeepFaceCentered"); });
    return;
  }
  // With no add-on missing there is nothing to install, so the request is refused.
  // keepFaceCentered_ is still false here, which reduces the test to whether face sensing is
  // available.
  if (on && !CanKeepFaceCentered()) {
    PostToUi([](MainViewModel& self) { self.Notify("KeepFaceCentered"); });
    return;
  }
  StoreKeepFaceCentered(on);
}

Task<> MainViewModel::KeepFaceAfterAiAsync() {
  CheckThread("KeepFaceAfterAiAsync");
  // Holds a reference to the view model, so that it outlives the co_await even if its other owners
  // let go.
  const auto self = shared_from_this();
  Task<bool> ensuring = EnsureAiAsync(Engine().FaceSensingUnavailable(), "Face tracking", FaceAddOns(), 0);
  if (co_await std::move(ensuring)) {
    // Goes through the setter again, so availability is checked anew before anything is stored.
    SetKeepFaceCentered(true);
  } else {
    Notify("KeepFaceCentered");
  }
}

void MainViewModel::StoreKeepFaceCentered(bool on) {
  keepFaceCentered_ = on;
  // A zoom of 1.0 is raised to 2.0, while one of 3.0 is kept. Turning the option off leaves the
  // zoom as it is.
  if (on && digitalZoom_ <= kMinimumDigitalZoom) SetDigitalZoom(kFaceCentredZoom);
  engine_->Framing().SetFollowFace(on);
  SavePreference(&AppPreferences::KeepFaceCentered, on);
  Notify({"KeepFaceCentered", "WatchesFace"});
}

// Stays true while the option is on, so it can still be turned off after face sensing has become
// unavailable.
bool MainViewModel::CanKeepFaceCentered() const { return !FaceSensingUnavailable() || KeepFaceCentered(); }

bool MainViewModel::WatchesFace() const { return KeepFaceCentered() || BubbleWatchesFace(); }

void MainViewModel::FramingUpdated() {
  Notify({"DigitalZoom", "DigitalZoomHeader", "KeepFaceCentered", "CanKeepFaceCentered", "CanChangeFraming",
          "FramingNote", "WatchesFace"});
}

}  // namespace pelmorant
