#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "model/settings/HotkeySettings.h"
#include "platform/hotkeys/GlobalHotkey.h"
#include "viewmodels/main/HotkeyRow.h"

namespace pelmorant {

// The user's system-wide hotkeys: one GlobalHotkey per action of the action table whose
// combination the settings give, released and grabbed again as the settings change, with each
// action's outcome reported. Test runs register nothing. UI thread; the handlers run wherever
// `post` puts them.
class HotkeyService {
 public:
  using Actions = std::map<HotkeyAction, std::function<void()>>;
  using StatusCallback = std::function<void(HotkeyAction, const HotkeyStatus&)>;
  using Log = std::function<void(const std::string&)>;

  HotkeyService(Actions actions, bool testRun, StatusCallback onStatus, Log log, GlobalHotkey::Post post);
  // Releases everything.
  ~HotkeyService();
  HotkeyService(const HotkeyService&) = delete;
  HotkeyService& operator=(const HotkeyService&) = delete;

  // Brings the registrations in line with `settings`, reporting each action that has a
  // combination.
  void Apply(const HotkeySettings& settings);
  // Releases every registration while the user types a combination; Resume applies the latest
  // settings again.
  void Suspend();
  void Resume();
  void Release(HotkeyAction action);
  // No later Apply registers anything; what is registered stays until Dispose.
  void StopRegistering() { disposed_ = true; }
  // Releases everything for good.
  void Dispose();

 private:
  struct Registered {
    std::unique_ptr<GlobalHotkey> Hotkey;
    pelmorant::Hotkey Combination;
  };
  void ReleaseAll();

  const Actions actions_;
  const bool testRun_;
  const StatusCallback onStatus_;
  const Log log_;
  const GlobalHotkey::Post post_;
  std::map<HotkeyAction, Registered> registered_;
  HotkeySettings latest_;
  bool suspended_ = false;
  bool disposed_ = false;
};

}  // namespace pelmorant
