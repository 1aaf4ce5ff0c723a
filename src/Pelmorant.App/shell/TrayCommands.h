#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/core/Executor.h"
#include "model/settings/HotkeySettings.h"

namespace pelmorant {

class MainViewModel;
class ScreenInkSet;
class SyntheticLiveSource;

// What the tray's commands reach. A getter may give none (no view model yet, no synthetic Live
// Source); a command whose object is missing does nothing.
struct TrayCommandTargets {
  bool TestRun = false;
  std::function<void(const std::string&)> Log;
  // Where work that fails is reported (the reporting dispatcher).
  std::shared_ptr<Dispatcher> Ui;
  std::function<void()> ShowWindow;
  std::function<std::shared_ptr<MainViewModel>()> ViewModel;
  // The quit, asking first when there is something to lose.
  std::function<void()> Quit;
  std::function<std::shared_ptr<SyntheticLiveSource>()> SyntheticSource;
  std::function<void(const HotkeySettings&)> StartHoldPoll;
  // Pastes saved text n (1 to 10), or the next text for 0.
  std::function<void(std::int32_t)> PasteText;
  // Rewrite with AI, as its hotkey starts it.
  std::function<void()> Rewrite;
  // Screen Ink's set: opening it, or only the open one.
  std::function<std::shared_ptr<ScreenInkSet>()> Ink;
  std::function<std::shared_ptr<ScreenInkSet>()> OpenedInk;
};

// The tray commands by id: 1 shows the window, 2 switches, 3 quits, 4 stops Screen Ink, 5
// restarts to a ready update; test runs also take 101 (a failure on the UI thread), 102 (a
// failure on a background thread, which ends the program), 103 (the synthetic Live Source stops
// or resumes delivering), 104 (the fading-draw poll starts), 110 to 120 (the next text, then
// Text 1 to Text 10, is pasted), 121 (Screen Ink writes a text), 122 (Screen Ink reads the text
// around the pointer) and 123 (Rewrite with AI starts as from its hotkey). Every other id does
// nothing. UI thread.
void RunTrayCommand(int id, const TrayCommandTargets& targets);

}  // namespace pelmorant
