/*
 * Drives the view model through camera and Clip changes and compares what the window, the tray and
 * the switch say after each one. The main test is a table of steps on one shared view model, so
 * every step starts from the state the previous one left, and reordering them changes the expected
 * texts. A switch is requested first and then carried out by ticks, with a fading state in
 * between. The remaining tests cover a refused switch, the private overlays on the preview, the
 * hotkey caption and calls from another thread.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

using MainViewModelIndicatorTest = MainViewModelTest;

// What the window, the tray and the switch show at one step.
struct Shown {
  IndicatorKind Kind;
  // Also expected as the status chip's text and as the start of the spoken announcement, which is
  // this text, ". " and then Detail.
  std::string Text;
  std::string Detail;
  std::string Tooltip;
  // The switch button and the tray entry must show the same words.
  std::string SwitchText;
  // Why switching is not possible; nullopt means that it is, so CanSwitch is checked as the
  // opposite of this value.
  std::optional<std::string> Reason;
};

TEST_F(MainViewModelIndicatorTest, TheIndicatorFollowsTheEngineThroughASwitchAndTheCameraStates) {
  // The leading space lets this sentence follow a cause directly, as in lost + placeholder.
  const std::string placeholder = " Meeting apps see the Placeholder.";
  const std::string lost = "Live Source lost: no frame for over 500 ms (unplugged or taken by another app?).";
  const std::string clipOnly = "Meeting apps see the Clip \"Wave\", not your camera.";
  // The actions are stored as functions and run later, one after another, so building the table
  // changes nothing. A lost camera blocks the switch on the Clip, where there is nothing to return
  // to, but not on the live side once a Clip is selected.
  const struct {
    const char* Step;
    std::function<void()> Act;
    Shown Expected;
  } steps[] = {
      {"starting",
       [] {},
       {IndicatorKind::CameraUnavailable, "Camera starting…",
        "Meeting apps see the Placeholder until the camera delivers frames.", "Pelmorant: Camera starting…",
        "Switch to Stand-In", "Select a Clip first."}},
      {"ok",
       [&] { Tick(); },
       {IndicatorKind::Live, "LIVE", "Meeting apps see your camera (Fake source).", "Pelmorant: LIVE",
        "Switch to Stand-In", "Select a Clip first."}},
      {"clip selected",
       [&] {
         // Selecting the Clip is what removes "Select a Clip first."; the indicator itself stays
         // LIVE.
         ImportClip("Wave");
         SelectClip("Wave");
       },
       {IndicatorKind::Live, "LIVE", "Meeting apps see your camera (Fake source).", "Pelmorant: LIVE",
        "Switch to Stand-In", std::nullopt}},
      {"fading to the Clip",
       [&] {
         // After the request, the first tick lands in the fade and the tick of the next step
         // completes it. The button already names the way back during the fade.
         vm_->Switch();
         Tick();
       },
       {IndicatorKind::Switching, "SWITCHING…", "Switching to the Clip \"Wave\".", "Pelmorant: SWITCHING…",
        "Switch to Live", std::nullopt}},
      {"stand-in",
       [&] { Tick(); },
       {IndicatorKind::StandIn, "STAND-IN", clipOnly, "Pelmorant: STAND-IN (Wave)", "Switch to Live", std::nullopt}},
      {"stand-in, camera lost",
       [&] { LoseCamera(); },
       {IndicatorKind::StandIn, "STAND-IN", clipOnly + " The camera is unavailable.", "Pelmorant: STAND-IN (Wave)",
        "Switch to Live", "The camera is unavailable, so Pelmorant stays on the Clip."}},
      {"stand-in, camera back",
       [&] { Tick(); },
       {IndicatorKind::StandIn, "STAND-IN", clipOnly, "Pelmorant: STAND-IN (Wave)", "Switch to Live", std::nullopt}},
      {"fading to live",
       [&] {
         vm_->Switch();
         Tick();
       },
       {IndicatorKind::Switching, "SWITCHING…", "Switching back to your camera.", "Pelmorant: SWITCHING…",
        "Switch to Stand-In", std::nullopt}},
      {"live again",
       [&] { Tick(); },
       {IndicatorKind::Live, "LIVE", "Meeting apps see your camera (Fake source).", "Pelmorant: LIVE",
        "Switch to Stand-In", std::nullopt}},
      {"lost",
       [&] { LoseCamera(); },
       {IndicatorKind::CameraUnavailable, "Camera unavailable", lost + placeholder, "Pelmorant: Camera unavailable",
        "Switch to Stand-In", std::nullopt}},
      {"failed",
       [&] {
         source_->Fail("The camera was unplugged.");
         Tick(false);
       },
       {IndicatorKind::CameraUnavailable, "Camera unavailable", "The camera was unplugged." + placeholder,
        "Pelmorant: Camera unavailable", "Switch to Stand-In", std::nullopt}},
  };
  Run(vm_->InitializeAsync());
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Step);
    // Forgets the notifications of earlier steps, so that WasRaised below speaks for this step
    // alone.
    raised_.clear();
    step.Act();
    EXPECT_EQ(vm_->Indicator(), step.Expected.Kind);
    EXPECT_EQ(vm_->IndicatorText(), step.Expected.Text);
    EXPECT_EQ(vm_->IndicatorDetail(), step.Expected.Detail);
    EXPECT_EQ(vm_->IndicatorAnnouncement(), step.Expected.Text + ". " + step.Expected.Detail);
    EXPECT_EQ(vm_->TrayTooltip(), step.Expected.Tooltip);
    EXPECT_EQ(vm_->StatusChipText(), step.Expected.Text);
    EXPECT_EQ(vm_->SwitchButtonText(), step.Expected.SwitchText);
    EXPECT_EQ(vm_->TraySwitchText(), step.Expected.SwitchText);
    EXPECT_EQ(vm_->SwitchUnavailableReason(), step.Expected.Reason);
    EXPECT_EQ(vm_->CanSwitch(), !step.Expected.Reason);
    if (step.Expected.Kind == IndicatorKind::Live) {
      EXPECT_EQ(vm_->ClipSelectionCaption(), std::nullopt);
    } else if (step.Expected.Kind != IndicatorKind::CameraUnavailable) {
      EXPECT_EQ(vm_->ClipSelectionCaption(), "Switch to Live to choose a different Clip.");
    }
    // The "starting" step does nothing, so nothing can have been raised since the list was
    // cleared. The other steps must raise the text even where it stays the same, as in "clip
    // selected".
    if (std::string(step.Step) != "starting") {
      EXPECT_TRUE(WasRaised("IndicatorText"));
    }
  }
  // Losing the camera is told by the indicator and does not put a message in the error bar.
  EXPECT_FALSE(vm_->HasError());
}

// Calls Switch although the camera is gone. The reason goes to the error bar, and the Clip stays
// on the output.
TEST_F(MainViewModelIndicatorTest, ARefusedSwitchGoesToTheErrorBarAndLeavesTheIndicator) {
  ShowWaveOnTheStandIn();
  LoseCamera();
  vm_->Switch();
  EXPECT_EQ(vm_->ErrorMessage(), "The Live Source is unavailable (Lost); staying on the Clip.");
  EXPECT_EQ(vm_->Indicator(), IndicatorKind::StandIn);
}

// The ghost needs a selected Clip and an open Clips panel while live; the faint live picture needs
// the Clip on air and a working camera. The caption and the accessible name change with them, so a
// screen reader also learns what meeting apps do not receive.
TEST_F(MainViewModelIndicatorTest, TheGhostAndTheLiveOverClipFollowTheTabAndTheCamera) {
  Run(vm_->InitializeAsync());
  Tick();
  EXPECT_EQ(vm_->PreviewAccessibleName(), "Output Feed preview: exactly what meeting apps receive");
  ImportClip("Wave");
  SelectClip("Wave");
  ASSERT_TRUE(vm_->GhostFrame());
  EXPECT_EQ(vm_->GhostFrame()->size(), 3'110'400u);
  EXPECT_EQ(vm_->GhostCaption(), "\"Wave\" starts here. Only you see this.");
  EXPECT_EQ(vm_->PreviewAccessibleName(),
            "Output Feed preview with the first frame of the Clip \"Wave\" over it, which meeting apps do not receive");

  // Closing the panel hides the ghost although the Clip stays selected. It is opened again so that
  // the missing ghost further down is due to the switch and not to a closed panel.
  vm_->SetClipsPanelOpen(false);
  EXPECT_FALSE(vm_->GhostFrame());
  EXPECT_EQ(vm_->GhostCaption(), std::nullopt);
  EXPECT_EQ(vm_->PreviewAccessibleName(), "Output Feed preview: exactly what meeting apps receive");
  vm_->SetClipsPanelOpen(true);

  vm_->SetShowMeDuringStandIn(true);
  vm_->SetStandInBorder(true);
  // The border option is on, but it has no effect until the Clip is on air, which takes the switch
  // and two ticks.
  EXPECT_FALSE(vm_->ShowStandInBorder());
  vm_->Switch();
  Tick();
  Tick();
  EXPECT_TRUE(vm_->ShowStandInBorder());
  EXPECT_TRUE(vm_->ShowLiveOverClip());
  EXPECT_FALSE(vm_->GhostFrame());
  EXPECT_EQ(vm_->GhostCaption(), "You, faint, over the Clip. Only you see this.");
  EXPECT_EQ(vm_->PreviewAccessibleName(),
            "Output Feed preview with your live camera faint over the Clip, which meeting apps do not receive");
  LoseCamera();
  EXPECT_FALSE(vm_->ShowLiveOverClip());
  EXPECT_EQ(vm_->GhostCaption(), std::nullopt);
}

// Once a registration carries an error, that error replaces the combination in the caption, even
// though the combination is still passed along.
TEST_F(MainViewModelIndicatorTest, TheHotkeyCaptionSaysWhatWasRegistered) {
  vm_->SetHotkey({"Ctrl+Alt+S", std::nullopt});
  EXPECT_EQ(vm_->HotkeyText(), "Hotkey: Ctrl+Alt+S");
  vm_->SetHotkey({"Ctrl+Alt+S", "Ctrl+Alt+S is already taken by another app (or another Pelmorant)."});
  EXPECT_EQ(vm_->HotkeyText(),
            "Hotkey unavailable: Ctrl+Alt+S is already taken by another app (or another Pelmorant).");
}

TEST_F(MainViewModelIndicatorTest, MembersRefuseOtherThreads) {
  std::string refused;
  // The exception is caught inside the thread, because one that leaves a thread function ends the
  // whole program. Joining before the comparison makes it correct to read the text written by the
  // other thread.
  std::thread([&] {
    try {
      vm_->Switch();
    } catch (const std::logic_error& error) {
      refused = error.what();
    }
  }).join();
  EXPECT_EQ(refused, "Switch was used on a thread the object does not belong to.");
}

}  // namespace
}  // namespace pelmorant
