// The initialisation of the main view model: the Clips, the preferences and each block's saved
// settings, in a fixed order.
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/photo/PhotoViewModel.h"
#include "viewmodels/system/SystemCheckRow.h"

namespace pelmorant {

Task<> MainViewModel::InitializeAsync() {
  CheckThread("InitializeAsync");
  // The frame holds a shared pointer to its own object, so the view model can't be destroyed while
  // this coroutine is suspended on the camera listing.
  const auto self = shared_from_this();
  RefreshClips();

  Result<AppPreferences> loaded = AppPreferences::TryLoad(dataFolder_);
  if (loaded.Ok()) {
    preferences_ = std::move(loaded).Value();
  } else {
    SetErrorMessage(*loaded.Error() + " Pelmorant's own preferences will not be saved this session.");
  }
  if (photo_ && preferences_) photo_->RestoreToolSettings(preferences_->Photo);

  InitializeBubble();
  ConfigureStartAtLogin();
  for (const std::shared_ptr<SystemCheckRow>& row : systemRows_) Log("System check: " + row->AutomationName());
  Notify({"SystemNotice", "HasSystemNotice"});

  showMeDuringStandIn_ = preferences_ && preferences_->ShowMeDuringStandIn;
  standInBorder_ = preferences_ && preferences_->StandInBorder;
  Notify({"ShowMeDuringStandIn", "StandInBorder", "StartWithWindows", "StartWithWindowsCaption"});

  InitializePersona();
  InitializeBackground();
  RefreshCameraSettings();
  Track(UpdateAddOnsAsync());
  // The listing is awaited, whereas the add-ons update above is only tracked. StateUpdated and the
  // blocks after it therefore start with the camera list already filled, but can't count on the
  // add-ons being up to date.
  Task<> listing = RefreshLiveSourcesAsync();
  co_await std::move(listing);

  StateUpdated();
  RefreshOverlays();
  InitializeScreenRecording();
  InitializeAppearance();
  InitializeHotkeys();
  InitializeScreenInk();
  InitializeTexts();
  InitializeEdit();
}

}  // namespace pelmorant
