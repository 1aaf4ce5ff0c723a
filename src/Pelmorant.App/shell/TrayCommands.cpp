/*
 * Carries out a tray command by its number, through the callbacks in the targets. RunTrayCommand
 * handles the everyday commands and the stall itself, and passes other ids to RunTestCommand only
 * in a test run. Objects are fetched from their getters when the command comes and held for the
 * length of the call, so one that is missing at that moment turns the command into nothing. No
 * state is kept here between commands.
 */
#include "Pelmorant.App/shell/TrayCommands.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "Pelmorant.App/ink/ScreenInkSet.h"
#include "engine/live/SyntheticLiveSource.h"
#include "platform/desktop/TrayIcon.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

namespace {

constexpr int kUiFaultCommand = 101;
constexpr int kBackgroundFaultCommand = 102;
constexpr int kStallCommand = 103;
constexpr int kHoldPollCommand = 104;
constexpr int kPasteNextTextCommand = 110;
constexpr int kPasteText10Command = 120;
constexpr int kWriteTextCommand = 121;
constexpr int kCopyTextCommand = 122;
constexpr int kRewriteCommand = 123;

void RunTestCommand(int id, const TrayCommandTargets& targets) {
  // One range covers eleven commands: 110 gives 0, the next text, 111 gives Text 1 and 120 gives
  // Text 10.
  if (id >= kPasteNextTextCommand && id <= kPasteText10Command) {
    const std::int32_t number = id - kPasteNextTextCommand;
    targets.Log("Test: pasting " + (number == 0 ? std::string("the next text") : "Text " + std::to_string(number)) +
                ".");
    targets.PasteText(number);
    return;
  }
  switch (id) {
    case kUiFaultCommand:
      // Posted rather than thrown here, so that the exception leaves work run by the dispatcher
      // and not this call.
      targets.Ui->Post([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        throw std::logic_error("Test fault thrown on the UI thread.");
      });
      return;
    case kBackgroundFaultCommand:
      // An exception that leaves a thread's function ends the program through std::terminate. The
      // thread is detached because destroying a joinable std::thread would itself end the program.
      std::thread([] { throw std::logic_error("Test fault thrown on a background thread."); }).detach();
      return;
    case kWriteTextCommand:
      targets.Log("Test: writing text on the screen.");
      // The getter may be unset or may return none; both lead to nothing being written, though the
      // log line has already gone out.
      if (const std::shared_ptr<ScreenInkSet> set = targets.Ink ? targets.Ink() : nullptr)
        set->WriteTextForTest("Hi Pelmorant");
      return;
    case kCopyTextCommand:
      targets.Log("Test: copying the text around the pointer.");
      if (const std::shared_ptr<ScreenInkSet> set = targets.Ink ? targets.Ink() : nullptr)
        set->ChooseAroundPointerForTest(700, 160);
      return;
    case kHoldPollCommand:
      // The combination to watch for comes from the view model's hotkeys, so without a view model
      // the poll is not started and nothing is logged.
      if (const std::shared_ptr<MainViewModel> viewModel = targets.ViewModel()) {
        targets.Log("Test: polling the fading-draw hold.");
        targets.StartHoldPoll(viewModel->CurrentHotkeys());
      }
      return;
    case kRewriteCommand:
      targets.Log("Test: Rewrite text, as its hotkey would.");
      targets.Rewrite();
      return;
    // The gaps in the numbering, such as 105 to 109, end here.
    default:
      return;
  }
}

}  // namespace

void RunTrayCommand(int id, const TrayCommandTargets& targets) {
  switch (id) {
    case TrayIcon::kOpenCommand:
      targets.ShowWindow();
      return;
    case TrayIcon::kSwitchCommand:
      if (const std::shared_ptr<MainViewModel> viewModel = targets.ViewModel()) viewModel->Switch();
      return;
    case TrayIcon::kQuitCommand:
      targets.Quit();
      return;
    case TrayIcon::kScreenInkCommand:
      // Uses OpenedInk instead of Ink, so that a stop does not open Screen Ink merely to stop it.
      if (const std::shared_ptr<ScreenInkSet> set = targets.OpenedInk ? targets.OpenedInk() : nullptr)
        set->Command(ScreenInkCommand::Stop);
      return;
    case TrayIcon::kUpdateCommand:
      // Readiness is asked at the moment of the command, so one that comes with no update ready
      // does nothing.
      if (const std::shared_ptr<MainViewModel> viewModel = targets.ViewModel(); viewModel && viewModel->IsUpdateReady())
        viewModel->RequestRestartToUpdate();
      return;
    case kStallCommand:
      // Only test runs make a synthetic Live Source.
      if (const std::shared_ptr<SyntheticLiveSource> source = targets.SyntheticSource()) {
        // Each command flips the state: the first stops delivery, the second resumes it. The log
        // line reads the state after the flip.
        source->SetStalled(!source->Stalled());
        targets.Log(std::string("Test fault: synthetic Live Source ") +
                    (source->Stalled() ? "stopped delivering" : "delivering again") + ".");
      }
      return;
    default:
      if (targets.TestRun) RunTestCommand(id, targets);
      return;
  }
}

}  // namespace pelmorant
