// The AI add-on guard of the main view model: which add-ons a feature still needs, the prompt
// that installs them, and handing newly installed face models to the engine.
#include <algorithm>

#include "engine/camera/PelmorantEngine.h"
#include "model/core/ExceptionText.h"
#include "viewmodels/addons/AddOns.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

constexpr const char* kAiAddOn = "ai";
constexpr const char* kFaceAddOn = "face";

// The installed folder of the add-on with that id, or none.
std::optional<std::filesystem::path> InstalledFolder(const AddOns& addOns, std::string_view id) {
  const AddOn* addOn = addOns.Find(id);
  if (!addOn) return std::nullopt;
  return addOns.Store().Folder(*addOn);
}

}  // namespace

const std::vector<std::string>& MainViewModel::BackgroundAddOns() {
  static const std::vector<std::string> ids = {kAiAddOn};
  return ids;
}

const std::vector<std::string>& MainViewModel::FaceAddOns() {
  static const std::vector<std::string> ids = {kAiAddOn, kFaceAddOn};
  return ids;
}

// A null service is accepted: MissingAddOns then reports nothing missing and EnsureAiAsync answers
// true without a prompt.
void MainViewModel::SetAddOns(std::shared_ptr<pelmorant::AddOns> addOns) {
  CheckThread("SetAddOns");
  addOns_ = std::move(addOns);
  Notify("AddOns");
}

const std::shared_ptr<AddOns>& MainViewModel::AddOnService() const {
  CheckThread("AddOnService");
  return addOns_;
}

// Keeps the order of ids and skips an id the service does not know. An empty result therefore
// means there is nothing to offer, not that every id is installed.
std::vector<std::string> MainViewModel::MissingAddOns(const std::vector<std::string>& ids) const {
  CheckThread("MissingAddOns");
  std::vector<std::string> missing;
  if (!addOns_) return missing;
  for (const std::string& id : ids) {
    const AddOn* addOn = addOns_->Find(id);
    if (addOn && !addOns_->Row(*addOn)->IsInstalled()) missing.push_back(id);
  }
  return missing;
}

// The add-ons are looked at only when unavailableText holds a reason; without one, only extraBytes
// can bring up the prompt. With no reason and extraBytes 0 the answer is true at once. The result
// is false when the prompt ends in anything but Installed, or when the "ai" folder cannot be found
// afterwards.
Task<bool> MainViewModel::EnsureAiAsync(std::optional<std::string> unavailableText, std::string feature,
                                        std::vector<std::string> ids, std::int64_t extraBytes) {
  CheckThread("EnsureAiAsync");
  const auto self = shared_from_this();
  const std::vector<std::string> missing = unavailableText ? MissingAddOns(ids) : std::vector<std::string>();
  if (!addOns_ || (missing.empty() && extraBytes == 0)) co_return true;
  // This copy keeps the service alive across the await, since SetAddOns can replace the member
  // meanwhile.
  const std::shared_ptr<pelmorant::AddOns> addOns = addOns_;
  Task<AddOnResult> prompt = addOns->EnsureAsync(missing, std::move(feature), extraBytes);
  const AddOnResult outcome = co_await std::move(prompt);
  // The await may resume on another thread, and the engine hand-over and the notices below belong
  // on the UI thread.
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (outcome != AddOnResult::Installed) co_return false;
  // The prompt was about extraBytes alone, so no new models need handing over.
  if (missing.empty()) co_return true;
  const std::optional<std::filesystem::path> aiFolder = InstalledFolder(*addOns, kAiAddOn);
  if (!aiFolder) co_return false;
  // This tests ids, not missing, because the engine takes both folders together: if only "ai" was
  // missing, the face models still have to be handed over.
  if (std::find(ids.begin(), ids.end(), kFaceAddOn) != ids.end()) {
    if (const auto faceFolder = InstalledFolder(*addOns, kFaceAddOn)) Engine().UseFaceModels(*faceFolder, *aiFolder);
  }
  NotifyAiChanged();
  co_return true;
}

void MainViewModel::NotifyAiChanged() {
  Notify({"CanSenseFace", "FaceSensingNote", "CanToggleFollowFace", "CanToggleReactToFace", "CanToggleClimbs",
          "CanBubbleFollowFace", "BubbleCropNote", "CanKeepFaceCentered", "CanChangeBackground", "BackgroundNote"});
}

Task<> MainViewModel::UpdateAddOnsAsync() {
  CheckThread("UpdateAddOnsAsync");
  const auto self = shared_from_this();
  if (!addOns_) co_return;
  const std::shared_ptr<pelmorant::AddOns> addOns = addOns_;
  Task<std::vector<std::string>> updating = addOns->UpdateInstalledAsync();
  const std::vector<std::string> updated = co_await std::move(updating);
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  // Only a new face add-on leads to a hand-over; for any other update the engine and the bindings
  // are left as they are.
  if (std::find(updated.begin(), updated.end(), kFaceAddOn) == updated.end()) co_return;
  try {
    const std::optional<std::filesystem::path> aiFolder = InstalledFolder(*addOns, kAiAddOn);
    if (!aiFolder) co_return;
    if (const auto faceFolder = InstalledFolder(*addOns, kFaceAddOn)) Engine().UseFaceModels(*faceFolder, *aiFolder);
  } catch (...) {
    Log("The updated face models could not be used: " + ExceptionMessage(std::current_exception()));
    co_return;
  }
  NotifyAiChanged();
}

// While an add-on is missing no reason is given, so the feature can still be offered and
// EnsureAiAsync can prompt for it.
std::optional<std::string> MainViewModel::FaceSensingUnavailable() const {
  if (!MissingAddOns(FaceAddOns()).empty()) return std::nullopt;
  return Engine().FaceSensingUnavailable();
}

}  // namespace pelmorant
