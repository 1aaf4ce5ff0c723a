#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/shell/HoldPoll.h"
#include "Pelmorant.App/shell/HotkeyService.h"
#include "model/core/CallbackList.h"
#include "model/core/Executor.h"
#include "model/ink/ScreenInkCommand.h"

namespace pelmorant {

class MainViewModel;
class PelmorantEngine;
class TextPaster;

// The shell's system-wide keys: the action hotkeys through the hotkey service, which follows the
// main view model's hotkeys page; the fixed pet and switch hotkeys; and the poll that notices the
// fading-draw hold. Hotkey presses run on the pool and check the quitting flag before they post
// to the UI thread. UI thread.
class ShellHotkeys {
 public:
  struct Setup {
    bool TestRun = false;
    std::function<void(const std::string&)> Log;
    std::shared_ptr<Dispatcher> Ui;
    std::shared_ptr<IExecutor> Pool;
    // The program's quitting flag.
    const std::atomic<int>* Quitting = nullptr;
    // The fading-draw combination began or stopped being held; on the poll's thread.
    std::function<void(bool holding)> SetHolding;
    // Runs a Screen Ink command; on the pool.
    std::function<void(ScreenInkCommand)> ScreenInk;
    // The hotkeys now in force, for Screen Ink's wheels; on the UI thread.
    std::function<void(const HotkeySettings&)> Wheels;
    // The one text paster, made on first use; on the UI thread. Without it the saved-text
    // hotkeys do nothing.
    std::function<TextPaster&()> Paster;
    // Rewrite with AI from the app in front; on the UI thread.
    std::function<void()> Rewrite;
  };

  explicit ShellHotkeys(Setup setup);
  // Lets everything go and stops following the view model.
  ~ShellHotkeys();
  ShellHotkeys(const ShellHotkeys&) = delete;
  ShellHotkeys& operator=(const ShellHotkeys&) = delete;

  // Once the view model has initialised: the switch hotkey ("off in test mode" in test runs)
  // and, outside test runs, the pet hotkeys; then the action hotkeys.
  void Attach(const std::shared_ptr<MainViewModel>& viewModel, PelmorantEngine& engine);
  // The action hotkeys of `viewModel`'s page, once per run; nothing while quitting.
  void RegisterHotkeys(const std::shared_ptr<MainViewModel>& viewModel);
  // The four pet hotkeys, once; one that cannot be had is only logged.
  void RegisterPetHotkeys(const std::weak_ptr<MainViewModel>& viewModel);
  // Watches for the fading-draw combination of `hotkeys`.
  void StartHoldPoll(const HotkeySettings& hotkeys);
  bool HoldPollRunning() const { return poll_.Running(); }

  // The quit's steps: the poll stops (waiting for a poll under way); the service registers
  // nothing more and lets the screen-recording hotkey go; at last every hotkey goes.
  void StopHoldPoll() { poll_.Stop(); }
  void StopRegistering();
  void Dispose();

 private:
  bool Quitting() const { return setup_.Quitting->load() != 0; }
  // Runs `work` on the UI thread with the view model, unless the program quits first or the
  // view model is gone; from any thread. Presses run on the pool and may come after this object
  // is gone, so they call it with copies of what it needs.
  static void PostToViewModel(const std::shared_ptr<Dispatcher>& ui, const std::atomic<int>* quitting,
                              std::weak_ptr<MainViewModel> viewModel, std::function<void(MainViewModel&)> work);
  HotkeyService::Actions ActionTable();
  GlobalHotkey::Post PostToPool() const;

  const Setup setup_;
  std::weak_ptr<MainViewModel> viewModel_;
  SubscriptionToken changedToken_ = 0, captureStartedToken_ = 0, captureEndedToken_ = 0;
  std::optional<HotkeyService> service_;
  std::vector<std::unique_ptr<GlobalHotkey>> petHotkeys_;
  bool petHotkeysTried_ = false;
  std::atomic<bool> capturing_{false};
  HoldPoll poll_;
};

}  // namespace pelmorant
