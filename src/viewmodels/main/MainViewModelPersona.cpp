// The Persona members of the main view model. No Persona service exists here, so the section
// stays hidden, the switch stays off, and only the chosen photo is kept and saved.
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/shell/PlatformText.h"

namespace pelmorant {

// Answers with a fixed off state while a chosen photo still travels between the preferences and
// the view model. InitializePersona reads the photo's path, ChoosePersonaPhotoAsync replaces it,
// SavePersona writes it back, and PersonaUpdated announces the members that may look different
// afterwards. DecideAsync ignores its arguments and yields a default decision, which SetPersona
// stores beside the service.
Task<PersonaRestore> PersonaRestore::DecideAsync(const std::optional<AppPreferences>&, std::shared_ptr<IPersona>) {
  co_return PersonaRestore{};
}

void MainViewModel::SetPersona(std::shared_ptr<IPersona> service, PersonaRestore decision) {
  CheckThread("SetPersona");
  personaService_ = std::move(service);
  personaDecision_ = std::move(decision);
}

bool MainViewModel::PersonaOffered() const {
  CheckThread("PersonaOffered");
  return personaService_ != nullptr;
}

bool MainViewModel::UsePersona() const {
  CheckThread("UsePersona");
  return false;
}

void MainViewModel::SetUsePersona(bool on) {
  CheckThread("UsePersona");
  // UsePersona is constantly false, so a request for off ends here and a request for on goes to
  // SnapBack.
  if (on == UsePersona()) return;
  // Never taken: the switch is told to show off again.
  SnapBack("UsePersona");
}

// The second branch decides, and as a reason is always given, the result is false.
bool MainViewModel::CanTogglePersona() const { return UsePersona() ? !IsRecording() : !PersonaUnavailableReason(); }

std::optional<std::string> MainViewModel::PersonaUnavailableReason() const {
  CheckThread("PersonaUnavailableReason");
  return "Persona files are not installed on this " + PlatformText::Computer() + ".";
}

std::optional<std::string> MainViewModel::PersonaPhotoName() const {
  CheckThread("PersonaPhotoName");
  if (!personaPhoto_) return std::nullopt;
  return std::filesystem::path(*personaPhoto_).filename().string();
}

bool MainViewModel::CanChoosePersonaPhoto() const { return !IsRecording(); }

bool MainViewModel::CanResetPose() const { return false; }

void MainViewModel::InitializePersona() {
  personaPhoto_ = preferences_ ? preferences_->PersonaPhoto : std::nullopt;
  PersonaUpdated();
}

Task<> MainViewModel::ChoosePersonaPhotoAsync(std::string path) {
  CheckThread("ChoosePersonaPhotoAsync");
  if (!CanChoosePersonaPhoto()) co_return;
  personaPhoto_ = std::move(path);
  SavePersona();
  PersonaUpdated();
}

void MainViewModel::SavePersona() {
  // Without preferences the photo is kept in memory only.
  if (!preferences_) return;
  // Starts from a copy, so the other preferences are saved unchanged.
  AppPreferences next = *preferences_;
  next.PersonaPhoto = personaPhoto_;
  next.PersonaOn = false;
  SavePreferences(std::move(next));
}

void MainViewModel::PersonaUpdated() {
  Notify({"UsePersona", "CanTogglePersona", "PersonaUnavailableReason", "PersonaPhotoName", "CanChoosePersonaPhoto",
          "CanResetPose", "CanChangeLiveSource", "LiveSourceCaption"});
  BackgroundUpdated();
}

}  // namespace pelmorant
