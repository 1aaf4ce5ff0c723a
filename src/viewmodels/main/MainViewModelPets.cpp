// The pet block of the main view model: the starter pets of the add-pet menu and their
// installation, the selected pet's action buttons and the pet hotkeys, and its switches for
// following the face, reacting to it and climbing, which offer the face add-ons first.
#include <algorithm>

#include "engine/camera/PelmorantEngine.h"
#include "model/pets/PetLibrary.h"
#include "model/settings/HotkeySettings.h"
#include "platform/text/CaseFolding.h"
#include "viewmodels/addons/AddOns.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// Lets the user add pets, command them and set their face and climbing switches. A pet is an
// overlay for which the engine lists actions, and it is addressed by that overlay's id. Buttons
// and hotkeys both end in CommandPet, while the switches change a flag of the selected overlay
// through Apply. Adding a starter pet and turning on a face switch may first wait for an
// installation; both are coroutines that return to the UI thread after that wait, before they
// touch the view model again.
constexpr const char* kPetsAddOn = "pets";
constexpr const char* kPetsFeature = "Pets";
constexpr const char* kPetsFeatureFaceTracking = "Face tracking";
constexpr std::int32_t kNewPetX = 100;
constexpr std::int32_t kNewPetY = 100;
// The actions Pet1 to Pet4 run the first four actions.
constexpr std::size_t kPetHotkeys = 4;

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "smile", "open mouth".
std::string CueName(FaceCue cue) {
  // Spelled out, because folding the case of an enum name cannot put a space between its words.
  if (cue == FaceCue::OpenMouth) return "open mouth";
  return FoldCase(EnumName(cue).value_or(""));
}

}  // namespace

std::vector<PetChoice> MainViewModel::StarterPets() const {
  CheckThread("StarterPets");
  std::vector<std::string> names = PetLibrary::Starters(programFolder_ / kPetsAddOn);
  // With no pets beside the program, the names come from the file list of the add-on, so the menu
  // can offer pets that are not installed yet.
  if (names.empty()) {
    const std::optional<AddOn> addOn = PetsAddOn();
    std::vector<std::string> paths;
    if (addOn && addOn->Files) {
      for (const AddOnFile& file : *addOn->Files) paths.push_back(file.Path);
    }
    names = PetLibrary::Starters(paths);
  }
  std::vector<PetChoice> choices;
  for (std::string& name : names) {
    // The title has to be made before the next line moves the name away.
    std::string title = PetLibrary::Title(name);
    choices.push_back({std::move(name), std::move(title)});
  }
  return choices;
}

// Returns a copy, so the caller does not depend on how long the add-on list keeps its entry. Empty
// when there is no add-on service or it does not know the pets.
std::optional<AddOn> MainViewModel::PetsAddOn() const {
  CheckThread("PetsAddOn");
  const AddOn* addOn = addOns_ ? addOns_->Find(kPetsAddOn) : nullptr;
  if (!addOn) return std::nullopt;
  return *addOn;
}

Task<> MainViewModel::AddStarterPetAsync(std::string name) {
  CheckThread("AddStarterPetAsync");
  const auto self = shared_from_this();
  // None: the engine host looks beside the program (and reports a pet it cannot find there).
  std::optional<std::filesystem::path> startersFolder;
  // An installation is started only if the pet is not beside the program and the add-on is known;
  // otherwise the engine is asked at once.
  if (!Contains(PetLibrary::Starters(programFolder_ / kPetsAddOn), name) && PetsAddOn()) {
    // A local owner keeps the service alive across the wait, even if the member changes meanwhile.
    const std::shared_ptr<pelmorant::AddOns> addOns = addOns_;
    Task<AddOnResult> ensuring = addOns->EnsureAsync({kPetsAddOn}, kPetsFeature, 0);
    // Any other outcome is shown by the add-on prompt.
    if (co_await std::move(ensuring) != AddOnResult::Installed) co_return;
    co_await ResumeOn(*ui_);
    // Looked up again after the installation instead of keeping a pointer across the wait. If
    // nothing is found, the folder stays empty.
    if (const AddOn* addOn = addOns->Find(kPetsAddOn)) startersFolder = addOns->Store().Folder(*addOn);
  }
  co_await SelectAddedAsync(engine_->AddStarterPetAsync(std::move(name), kNewPetX, kNewPetY, startersFolder));
}

std::vector<PetActionItem> MainViewModel::SelectedPetActions() const {
  CheckThread("SelectedPetActions");
  std::vector<PetActionItem> items;
  if (!selectedOverlay_) return items;
  const std::vector<std::string> names = Engine().PetActions(selectedOverlay_->Id());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto action = static_cast<HotkeyAction>(static_cast<std::int32_t>(HotkeyAction::Pet1) + i);
    // Action 0 is paired with Pet1, action 3 with Pet4; from the fifth on the hotkey text is
    // empty. The text describes the default hotkey.
    items.push_back(
        {names[i], PetLibrary::Title(names[i]), i < kPetHotkeys ? HotkeySettings::Default(action).Describe() : ""});
  }
  return items;
}

// An overlay without actions does not count as a pet, and neither does an empty selection.
bool MainViewModel::IsPetSelected() const { return !SelectedPetActions().empty(); }

void MainViewModel::CommandSelectedPet(const std::string& actionName) {
  CheckThread("CommandSelectedPet");
  if (!selectedOverlay_) return;
  const Result<> commanded = Engine().CommandPet(selectedOverlay_->Id(), actionName);
  if (!commanded.Ok()) SetErrorMessage(commanded.Error());
}

// The id is tested before it is used, as an overlay may lack one.
bool MainViewModel::IsShownPet(const Overlay& overlay) {
  return overlay.Visible && overlay.Id && !Engine().PetActions(*overlay.Id).empty();
}

void MainViewModel::CommandPetByNumber(std::int32_t n) {
  CheckThread("CommandPetByNumber");
  // The selected pet comes first if it is shown. Otherwise the loop overwrites its find each time,
  // so the last shown pet in the engine's order is taken.
  std::optional<Overlay> target = SelectedOverlayModel();
  if (!target || !IsShownPet(*target)) {
    target.reset();
    for (const Overlay& overlay : Engine().Overlays()) {
      if (IsShownPet(overlay)) target = overlay;
    }
  }
  // The check for n below 1 must come before the cast below: 0 would pass the size test and then
  // index before the first action.
  if (!target || n < 1) return;
  const std::vector<std::string> actions = Engine().PetActions(*target->Id);
  // n counts from 1, so 2 runs actions[1]; a number beyond the pet's actions does nothing.
  if (static_cast<std::size_t>(n) <= actions.size()) Engine().CommandPet(*target->Id, actions[n - 1]);
}

// ---- Face switches ----

bool MainViewModel::SelectedPetFlag(bool Overlay::*flag) const {
  const std::optional<Overlay> model = SelectedOverlayModel();
  return model && (*model).*flag;
}

void MainViewModel::SetSelectedPetFlag(bool Overlay::*flag, bool on, std::string_view property) {
  // Ends the echo when a two-way switch writes back the value it was just shown.
  if (on == SelectedPetFlag(flag)) return;
  OverlayChange change = [flag, on](const Overlay& overlay) {
    Overlay changed = overlay;
    changed.*flag = on;
    return changed;
  };
  // The detour is for turning on only, and only while face sensing is unavailable and add-ons for
  // it are missing. Turning off is applied directly.
  if (on && Engine().FaceSensingUnavailable() && !MissingAddOns(FaceAddOns()).empty()) {
    Track(TurnOnAsync(std::move(change), std::string(property)));
    return;
  }
  Apply(change, true);
}

Task<> MainViewModel::TurnOnAsync(OverlayChange change, std::string property) {
  const auto self = shared_from_this();
  // Remembers the row for which the switch was turned on, since the selection may change during
  // the wait.
  const std::shared_ptr<OverlayItemViewModel> row = selectedOverlay_;
  Task<bool> ensuring = EnsureAiAsync(Engine().FaceSensingUnavailable(), kPetsFeatureFaceTracking, FaceAddOns(), 0);
  const bool ready = co_await std::move(ensuring);
  co_await ResumeOn(*ui_);
  // Compares row objects, not ids. This keeps the change from landing on another overlay; a list
  // rebuilt by RefreshOverlays has new rows, so the change is dropped then too.
  if (ready && row && row == selectedOverlay_) {
    Apply(change, true);
  } else {
    // The two-way switch shows the unchanged flag again.
    PostToUi([property](MainViewModel& viewModel) { viewModel.Notify(property); });
  }
}

bool MainViewModel::SelectedPetFollowsFace() const {
  CheckThread("SelectedPetFollowsFace");
  return SelectedPetFlag(&Overlay::FollowsFace);
}

void MainViewModel::SetSelectedPetFollowsFace(bool on) {
  CheckThread("SelectedPetFollowsFace");
  SetSelectedPetFlag(&Overlay::FollowsFace, on, "SelectedPetFollowsFace");
}

bool MainViewModel::SelectedPetReactsToFace() const {
  CheckThread("SelectedPetReactsToFace");
  return SelectedPetFlag(&Overlay::ReactsToFace);
}

void MainViewModel::SetSelectedPetReactsToFace(bool on) {
  CheckThread("SelectedPetReactsToFace");
  SetSelectedPetFlag(&Overlay::ReactsToFace, on, "SelectedPetReactsToFace");
}

bool MainViewModel::SelectedPetClimbs() const {
  CheckThread("SelectedPetClimbs");
  return SelectedPetFlag(&Overlay::Climbs);
}

void MainViewModel::SetSelectedPetClimbs(bool on) {
  CheckThread("SelectedPetClimbs");
  SetSelectedPetFlag(&Overlay::Climbs, on, "SelectedPetClimbs");
}

// A switch that is on can always be turned off.
bool MainViewModel::CanToggleFollowFace() const { return !FaceSensingUnavailable() || SelectedPetFollowsFace(); }

bool MainViewModel::CanToggleReactToFace() const { return !FaceSensingUnavailable() || SelectedPetReactsToFace(); }

// Climbing needs face sensing and an empty PetClimbNote; a switch that is already on passes
// regardless of both.
bool MainViewModel::CanToggleClimbs() const {
  return (!FaceSensingUnavailable() && PetClimbNote().empty()) || SelectedPetClimbs();
}

std::string MainViewModel::FaceSensingNote() const { return FaceSensingUnavailable().value_or(""); }

// An empty text means that nothing prevents climbing, or that no overlay is selected.
std::string MainViewModel::PetClimbNote() const {
  CheckThread("PetClimbNote");
  if (!selectedOverlay_) return "";
  return Engine().PetClimbUnavailable(selectedOverlay_->Id()).value_or("");
}

std::string MainViewModel::SelectedPetReactions() const {
  CheckThread("SelectedPetReactions");
  const std::map<FaceCue, std::string> reactions =
      selectedOverlay_ ? Engine().PetReactions(selectedOverlay_->Id()) : std::map<FaceCue, std::string>();
  // Also the answer when no overlay is selected.
  if (reactions.empty()) return "This pet has no reactions.";
  std::string text;
  // The map is sorted by cue, so the order is stable. A smile tied to "wave" and an open mouth
  // tied to "jump" give "Smile → wave, open mouth → jump" if the smile sorts first; only the first
  // letter of the whole text is raised.
  for (const auto& [cue, action] : reactions) {
    if (!text.empty()) text += ", ";
    text += CueName(cue) + " \u2192 " + action;
  }
  return UpperCaseFirst(text);
}

}  // namespace pelmorant
