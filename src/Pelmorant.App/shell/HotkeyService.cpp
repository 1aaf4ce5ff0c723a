/*
 * Keeps a map of live registrations equal to the latest settings. Apply first lets go of the
 * registrations whose combination differs, then registers what is lacking and reports the outcome
 * through the status callback. Suspend and Dispose empty the map and set a flag that keeps later
 * Apply calls from registering; Apply stores the settings even then, so that Resume can replay
 * them.
 */
#include "Pelmorant.App/shell/HotkeyService.h"

#include <exception>
#include <vector>

#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

HotkeyService::HotkeyService(Actions actions, bool testRun, StatusCallback onStatus, Log log,
                             GlobalHotkey::Post post)
    : actions_(std::move(actions)),
      testRun_(testRun),
      onStatus_(std::move(onStatus)),
      log_(std::move(log)),
      post_(std::move(post)) {}

HotkeyService::~HotkeyService() { Dispose(); }

void HotkeyService::Apply(const HotkeySettings& settings) {
  latest_ = settings;
  if (disposed_) return;
  std::vector<HotkeyAction> changed;
  for (const auto& [action, registered] : registered_) {
    if (settings.Get(action) != registered.Combination) changed.push_back(action);
  }
  // Releasing is a pass of its own, before any registration, so that two actions can swap
  // combinations: both are free by the time the next loop asks for them. The actions were gathered
  // first because Release erases from the map that loop walks.
  for (const HotkeyAction action : changed) Release(action);
  for (const auto& [action, handler] : actions_) {
    const Hotkey hotkey = settings.Get(action);
    if (const auto kept = registered_.find(action); kept != registered_.end()) {
      onStatus_(action, {kept->second.Hotkey->Description(), std::nullopt});
      continue;
    }
    if (hotkey.IsEmpty() || suspended_) continue;
    if (testRun_) {
      onStatus_(action, {std::nullopt, "Off in test mode"});
      continue;
    }
    GlobalHotkey::Registration registration =
        GlobalHotkey::Register(hotkey.Modifiers, hotkey.Key, hotkey.Describe(), handler, post_);
    if (!registration.Hotkey) {
      log_("Hotkey for " + MainViewModel::HotkeyTitle(action) + " not available: " + *registration.Error);
      onStatus_(action, {std::nullopt, registration.Error});
      continue;
    }
    // Read before the pointer moves into the map on the next line.
    const std::string description = registration.Hotkey->Description();
    registered_[action] = Registered{std::move(registration.Hotkey), hotkey};
    onStatus_(action, {description, std::nullopt});
  }
}

void HotkeyService::Release(HotkeyAction action) {
  const auto found = registered_.find(action);
  if (found == registered_.end()) return;
  // The entry leaves the map before Dispose can throw, and the local keeps the hotkey alive for
  // the log line in the handler.
  const std::unique_ptr<GlobalHotkey> hotkey = std::move(found->second.Hotkey);
  registered_.erase(found);
  try {
    hotkey->Dispose();
  } catch (const std::exception& error) {
    log_("Hotkey " + hotkey->Description() + " did not unregister: " + error.what());
  }
}

void HotkeyService::ReleaseAll() {
  std::vector<HotkeyAction> actions;
  for (const auto& entry : registered_) actions.push_back(entry.first);
  for (const HotkeyAction action : actions) Release(action);
}

void HotkeyService::Suspend() {
  suspended_ = true;
  ReleaseAll();
}

void HotkeyService::Resume() {
  suspended_ = false;
  Apply(latest_);
}

void HotkeyService::Dispose() {
  disposed_ = true;
  ReleaseAll();
}

}  // namespace pelmorant
