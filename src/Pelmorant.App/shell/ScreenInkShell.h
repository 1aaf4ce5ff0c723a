#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Pelmorant.App/ink/ScreenInkSet.h"
#include "model/core/Executor.h"
#include "model/core/OneShotResult.h"
#include "model/core/PixelRect.h"
#include "model/core/Task.h"
#include "model/ink/ScreenGrab.h"

namespace pelmorant {

class MainViewModel;
class TextPaster;

// Screen Ink for the shell: the one set of windows, opened on first use and again on the next
// use after it failed; its events handed to the main view model on the UI thread; and what its
// choices give: the part of a display a screen recording asked for, a Snapshot saved by the view
// model, or the text read in a picture of the screen and copied to the clipboard. Any thread.
class ScreenInkShell {
 public:
  struct Setup {
    bool TestRun = false;
    std::function<void(const std::string&)> Log;
    // The log's file, named in the failure's error text.
    std::string LogPath;
    std::shared_ptr<Dispatcher> Ui;
    std::shared_ptr<IExecutor> Pool;
    const std::atomic<int>* Quitting = nullptr;
    // On the UI thread; none before it exists.
    std::function<std::shared_ptr<MainViewModel>()> ViewModel;
    // The one text paster, made on first use; on the UI thread.
    std::function<TextPaster&()> Paster;
    // Opens a set with these settings; throws when it cannot.
    std::function<std::shared_ptr<ScreenInkSet>(const ScreenInkSettings&)> Open;
    // Hides the main window for a choice, and shows it again; on the UI thread.
    std::function<void()> HideWindow;
    std::function<void()> ShowWindow;
    // Opens a saved Snapshot in the photo editor (none: it is only saved); on the UI thread.
    std::function<Task<>(const std::string&)> OpenInPhoto;
  };

  explicit ScreenInkShell(Setup setup);
  ~ScreenInkShell();
  ScreenInkShell(const ScreenInkShell&) = delete;
  ScreenInkShell& operator=(const ScreenInkShell&) = delete;

  // The open set, opening one unless the program quits; none when it cannot be opened (logged,
  // and the view model shows "Could not draw on the screen: ...").
  std::shared_ptr<ScreenInkSet> Ink();
  // The open set or none, opening nothing.
  std::shared_ptr<ScreenInkSet> Opened();

  // Runs a command on the set, opening it.
  void Command(ScreenInkCommand command);
  // A command from the main window: a choice for a picture hides the window first, and shows
  // it again when Screen Ink cannot be opened. UI thread.
  void Requested(ScreenInkCommand command);
  // The fading-draw hold: turning on opens the set, turning off reaches only an open one.
  void SetHolding(bool held);
  // The settings and hotkeys now in force, for the open set and the next one.
  void Apply(const ScreenInkSettings& settings);
  void SetWheels(const HotkeySettings& hotkeys);
  // For the screen recording: lets the user drag around a part of a display; none when
  // cancelled, when another choice is under way, or when Screen Ink cannot be opened.
  Task<std::optional<PixelRect>> ChoosePartOfScreen();

  // A hosted Markup Session on the host's screen: the guests' marks (shown on the open set, and
  // opening one when they hold anything), the mirroring of the host's own ink and the shared
  // target's place. The last of each is kept and given again to a set opened later.
  void ShowGuestMarkup(GuestList<GuestStroke> strokes);
  void ShowGuestOverlay(GuestOverlay overlay);
  void AddGuestMoments(GuestMoments moments);
  void MirrorHostInk(bool on);
  void FollowTarget(std::optional<InkRect> target, bool hidden);

  // The quit: the open set is closed, later disposed (waiting for its windows at most 2 s);
  // a pending part choice ends with none.
  void Close();
  void Dispose();

 private:
  using PartChoice = OneShotResult<std::optional<ScreenGrab>>;

  void Log(const std::string& line) const {
    if (setup_.Log) setup_.Log(line);
  }
  bool Quitting() const { return setup_.Quitting != nullptr && setup_.Quitting->load() != 0; }
  // Runs `work` on the UI thread with the view model, unless the program quits first.
  void WithViewModel(std::function<void(MainViewModel&)> work) const;
  void Subscribe(const std::shared_ptr<ScreenInkSet>& set);
  void Failed(const std::shared_ptr<ScreenInkSet>& set, const std::string& message);
  void Grabbed(const ScreenGrab& grab);
  void EndPartChoice(std::optional<ScreenGrab> grab);
  void ShowAfterGrab();
  Task<> TakeSnapshotAsync(ScreenGrab grab);
  Task<> ReadGrabbedTextAsync(ScreenGrab grab);
  void CopyGrabbedText(const ScreenGrab& grab, const std::string& text, const std::optional<std::string>& error);

  const Setup setup_;
  // Alive while this object is: late events of a set do nothing once it is gone.
  const std::shared_ptr<ScreenInkShell*> self_;
  std::mutex lock_;
  std::shared_ptr<ScreenInkSet> set_;
  ScreenInkSettings settings_;
  HotkeySettings wheels_;
  std::shared_ptr<PartChoice> pendingChoice_;
  // The Markup state a newly opened set is given.
  GuestList<GuestStroke> guestMarkup_ = EmptyGuestList<GuestStroke>();
  GuestOverlay guestOverlay_;
  bool mirrorHostInk_ = false;
  std::optional<InkRect> followed_;
  bool followedHidden_ = false;
  std::atomic<bool> hiddenForGrab_{false};
};

}  // namespace pelmorant
