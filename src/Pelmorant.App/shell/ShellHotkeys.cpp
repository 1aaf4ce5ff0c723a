/*
 * Connects keyboard shortcuts to the view model, Screen Ink and the text paster. Attach registers
 * the switch hotkey with the engine, then the pet hotkeys, then hands a table of actions to the
 * hotkey service. A press arrives on the pool, and what needs the view model moves to the UI
 * thread through PostToViewModel, which drops it once the program quits or the view model is gone.
 * In the other direction, three view model events apply changed hotkeys and pause everything while
 * a new one is being captured. The fading-draw key is polled instead, because its release matters
 * too.
 */
#include "Pelmorant.App/shell/ShellHotkeys.h"

#include <exception>

#include "Pelmorant.App/shell/SavedTextPaste.h"
#include "engine/camera/PelmorantEngine.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

namespace {

// The pet hotkeys are Ctrl+Alt+Shift with a digit and the switch hotkey is Ctrl+Alt+S.
constexpr std::int32_t kPetModifiers = Hotkey::kAlt | Hotkey::kCtrl | Hotkey::kShift;
constexpr std::int32_t kSwitchModifiers = Hotkey::kAlt | Hotkey::kCtrl;
constexpr std::int32_t kSwitchKey = 'S';

}  // namespace

// Both poll callbacks use this object, so the poll must be stopped before the object goes.
// Blocking it during a capture keeps the keys being chosen from counting as a hold.
ShellHotkeys::ShellHotkeys(Setup setup)
    : setup_(std::move(setup)),
      poll_({.Blocked = [this] { return capturing_.load() || Quitting(); },
             .OnHolding = [this](bool holding) { setup_.SetHolding(holding); }}) {}

ShellHotkeys::~ShellHotkeys() {
  // The poll stops first because its callbacks read members. The event handlers also hold this
  // object and the view model may outlive it, so they are removed last; if RegisterHotkeys never
  // ran, viewModel_ is empty and there is nothing to remove.
  poll_.Stop();
  Dispose();
  if (const std::shared_ptr<MainViewModel> viewModel = viewModel_.lock()) {
    viewModel->HotkeysChanged.Unsubscribe(changedToken_);
    viewModel->HotkeyCaptureStarted.Unsubscribe(captureStartedToken_);
    viewModel->HotkeyCaptureEnded.Unsubscribe(captureEndedToken_);
  }
}

GlobalHotkey::Post ShellHotkeys::PostToPool() const {
  // Copies the pool pointer rather than this object, so the returned function still works after
  // the object is gone.
  return [pool = setup_.Pool](std::function<void()> work) { pool->Post(std::move(work)); };
}

// Checks quitting twice: once to avoid a useless post, and again when the work runs, since the
// quit may begin in between. The flag is a plain pointer, so it must outlive the queued work.
void ShellHotkeys::PostToViewModel(const std::shared_ptr<Dispatcher>& ui, const std::atomic<int>* quitting,
                                   std::weak_ptr<MainViewModel> viewModel,
                                   std::function<void(MainViewModel&)> work) {
  if (quitting->load() != 0) return;
  ui->Post([quitting, weak = std::move(viewModel), work = std::move(work)] {
    if (quitting->load() != 0) return;
    if (const std::shared_ptr<MainViewModel> model = weak.lock()) work(*model);
  });
}

void ShellHotkeys::Attach(const std::shared_ptr<MainViewModel>& viewModel, PelmorantEngine& engine) {
  // A test run registers neither the switch hotkey nor the pet hotkeys. RegisterHotkeys still runs
  // and passes the test flag to the service.
  if (setup_.TestRun) {
    viewModel->SetHotkey(SwitchHotkeyResult{.Text = "", .Error = "off in test mode"});
  } else {
    const Result<std::string> registered = engine.RegisterSwitchHotkey(kSwitchModifiers, kSwitchKey);
    viewModel->SetHotkey(registered.Ok() ? SwitchHotkeyResult{.Text = registered.Value()}
                                         : SwitchHotkeyResult{.Text = "", .Error = *registered.Error()});
    RegisterPetHotkeys(viewModel);
  }
  RegisterHotkeys(viewModel);
}

// Reads viewModel_, so it must be called after that is set. An action whose Setup function is
// empty gets no entry: no Rewrite leaves out RewriteText, no Paster all the text slots.
HotkeyService::Actions ShellHotkeys::ActionTable() {
  HotkeyService::Actions actions;
  // Presses run on the pool and may come after this object is gone, so they hold only copies.
  // Screen Ink's commands go straight to its set; while quitting they open nothing.
  for (const auto& [action, command] : {std::pair{HotkeyAction::Draw, ScreenInkCommand::Draw},
                                        {HotkeyAction::Whiteboard, ScreenInkCommand::Whiteboard},
                                        {HotkeyAction::ClickWave, ScreenInkCommand::ClickWave},
                                        {HotkeyAction::WriteText, ScreenInkCommand::WriteText},
                                        {HotkeyAction::CaptureText, ScreenInkCommand::CaptureText},
                                        {HotkeyAction::Snapshot, ScreenInkCommand::Snapshot}}) {
    actions[action] = [ink = setup_.ScreenInk, quitting = setup_.Quitting, command] {
      if (ink && quitting->load() == 0) ink(command);
    };
  }
  actions[HotkeyAction::RecordScreen] = [ui = setup_.Ui, quitting = setup_.Quitting, weak = viewModel_] {
    PostToViewModel(ui, quitting, weak,
                    [](MainViewModel& viewModel) { viewModel.Track(viewModel.StartOrStopScreenRecordingAsync()); });
  };
  actions[HotkeyAction::StopMarkup] = [ui = setup_.Ui, quitting = setup_.Quitting, weak = viewModel_] {
    PostToViewModel(ui, quitting, weak, [](MainViewModel& viewModel) { viewModel.StopMarkup(); });
  };
  actions[HotkeyAction::Fade] = [ui = setup_.Ui, quitting = setup_.Quitting, weak = viewModel_] {
    // The current value is read on the UI thread when the work runs, so two quick presses toggle
    // twice instead of both setting the same value.
    PostToViewModel(ui, quitting, weak, [](MainViewModel& viewModel) { viewModel.SetFade(!viewModel.Fade()); });
  };
  if (setup_.Rewrite) {
    actions[HotkeyAction::RewriteText] = [ui = setup_.Ui, quitting = setup_.Quitting, weak = viewModel_,
                                          rewrite = setup_.Rewrite] {
      PostToViewModel(ui, quitting, weak, [rewrite](MainViewModel&) { rewrite(); });
    };
  }
  if (!setup_.Paster) return actions;
  // Next text pastes slot 0, the one in turn; Text 1 to Text 10 their own slot.
  for (std::int32_t number = 0; number <= 10; ++number) {
    // Text1 to Text10 must stay consecutive in the enum: number 3 gives Text1 + 3 - 1, which is
    // Text3.
    const HotkeyAction action =
        number == 0 ? HotkeyAction::NextText
                    : static_cast<HotkeyAction>(static_cast<std::int32_t>(HotkeyAction::Text1) + number - 1);
    actions[action] = [ui = setup_.Ui, quitting = setup_.Quitting, weak = viewModel_, paster = setup_.Paster, number] {
      // paster() is called inside the posted work, so on the UI thread and not on the pool where
      // the press arrives.
      PostToViewModel(ui, quitting, weak, [ui, quitting, weak, paster, number](MainViewModel&) {
        PasteSavedText(number, weak, paster(), ui, quitting);
      });
    };
  }
  return actions;
}

void ShellHotkeys::RegisterHotkeys(const std::shared_ptr<MainViewModel>& viewModel) {
  // A second call does nothing, so the events are never subscribed twice.
  if (service_ || Quitting()) return;
  // Set before ActionTable(), whose actions copy this weak pointer: an empty copy would make their
  // presses do nothing.
  viewModel_ = viewModel;
  service_.emplace(
      ActionTable(), setup_.TestRun,
      [this](HotkeyAction action, const HotkeyStatus& status) {
        if (const std::shared_ptr<MainViewModel> model = viewModel_.lock()) model->SetHotkeyStatus(action, status);
      },
      setup_.Log, PostToPool());
  // FadingDraw has no entry in the action table and goes to the poll; the service and the wheels
  // get the whole settings.
  changedToken_ = viewModel->HotkeysChanged.Subscribe([this](const HotkeySettings& hotkeys) {
    poll_.SetHotkey(hotkeys.Get(HotkeyAction::FadingDraw));
    if (setup_.Wheels) setup_.Wheels(hotkeys);
    if (service_) service_->Apply(hotkeys);
  });
  captureStartedToken_ = viewModel->HotkeyCaptureStarted.Subscribe([this] {
    // Set before the service is suspended, so the hold poll is already blocked when the capture
    // begins.
    capturing_.store(true);
    if (service_) service_->Suspend();
  });
  captureEndedToken_ = viewModel->HotkeyCaptureEnded.Subscribe([this] {
    capturing_.store(false);
    if (service_) service_->Resume();
  });
  capturing_.store(false);
  // The events above report only later changes, so the hotkeys already in force are applied once
  // here.
  if (setup_.Wheels) setup_.Wheels(viewModel->CurrentHotkeys());
  service_->Apply(viewModel->CurrentHotkeys());
  if (!setup_.TestRun) StartHoldPoll(viewModel->CurrentHotkeys());
}

void ShellHotkeys::RegisterPetHotkeys(const std::weak_ptr<MainViewModel>& viewModel) {
  if (petHotkeysTried_ || Quitting()) return;
  // Set before the loop, so a hotkey that fails to register is not tried again on a later call.
  petHotkeysTried_ = true;
  for (std::int32_t n = 1; n <= 4; ++n) {
    // '0' + n is the digit's character: n = 1 gives '1' and n = 4 gives '4'.
    const Hotkey hotkey{kPetModifiers, '0' + n};
    auto press = [ui = setup_.Ui, quitting = setup_.Quitting, viewModel, n] {
      PostToViewModel(ui, quitting, viewModel, [n](MainViewModel& model) { model.CommandPetByNumber(n); });
    };
    GlobalHotkey::Registration registration =
        GlobalHotkey::Register(hotkey.Modifiers, hotkey.Key, hotkey.Describe(), std::move(press), PostToPool());
    if (!registration.Hotkey) {
      // One hotkey that cannot be registered does not stop the others; it is logged and skipped.
      setup_.Log("Pet hotkey not available: " + *registration.Error);
      continue;
    }
    petHotkeys_.push_back(std::move(registration.Hotkey));
  }
}

void ShellHotkeys::StartHoldPoll(const HotkeySettings& hotkeys) {
  // The key is set before the poll starts, so the first check already has it.
  poll_.SetHotkey(hotkeys.Get(HotkeyAction::FadingDraw));
  poll_.Start();
}

void ShellHotkeys::StopRegistering() {
  if (!service_) return;
  service_->StopRegistering();
  // RecordScreen is released at once, ahead of Dispose.
  service_->Release(HotkeyAction::RecordScreen);
}

// May run more than once, as the destructor calls it too. The pet hotkeys are gone after the first
// call, but service_ is kept, so its Dispose is called again.
void ShellHotkeys::Dispose() {
  if (service_) service_->Dispose();
  for (const std::unique_ptr<GlobalHotkey>& hotkey : petHotkeys_) {
    // Each hotkey has its own catch, so one that fails to unregister does not keep the rest
    // registered.
    try {
      hotkey->Dispose();
    } catch (const std::exception& error) {
      setup_.Log("Hotkey " + hotkey->Description() + " did not unregister: " + error.what());
    }
  }
  petHotkeys_.clear();
}

}  // namespace pelmorant
