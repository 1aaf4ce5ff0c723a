// The Screen Ink choices of the main view model: what it takes, refuses, saves and announces, the
// wheel steps, and the hotkey texts and shortcut rows of the screen tools.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant::testing {
namespace {

using A = HotkeyAction;

// Shared by the texts of most tools. Fading draw and the wheels have their own wording for a
// missing hotkey, while the combination and the tooltip just leave it out.
const std::string kNone = "No hotkey: set one in Settings \u203a Hotkeys.";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Judges a change from two sides: the property names the view model raised, and the file on disk.
// A save replaces "app.json" with a new file, so a changed inode means a save happened and an
// equal one means nothing was written.
class MainViewModelScreenInkTest : public MainViewModelTest {
 protected:
  // The file has to be in place before InitializeAsync, which reads it. A failed ASSERT here
  // leaves this helper only, so the calling test would go on without an initialised view model.
  void StartWith(const ScreenInkSettings& stored) {
    AppPreferences saved;
    saved.ScreenInk = stored;
    ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
    Run(vm_->InitializeAsync());
  }
  // Reads the disk afresh and not the view model, so a value that was changed in memory but not
  // written shows up as a difference.
  std::optional<ScreenInkSettings> Saved() {
    const auto loaded = AppPreferences::TryLoad(folder_.Path());
    EXPECT_TRUE(loaded.Ok());
    return loaded.Ok() ? loaded.Value().ScreenInk : std::nullopt;
  }
  // The names announced at once, then those the refusals posted.
  std::pair<std::vector<std::string>, std::vector<std::string>> RaisedNowAndPosted() {
    // Taken before the queue runs; the other way round, posted names would mix with those raised
    // inside the setter.
    std::vector<std::string> now = TakeRaised();
    ui_->RunPending();
    return {now, TakeRaised()};
  }
  void SetHotkeys(std::initializer_list<std::pair<A, Hotkey>> hotkeys) {
    // An empty result means the hotkey was accepted, so a refused combination fails here and not
    // later in a puzzling text comparison.
    for (const auto& [action, hotkey] : hotkeys) ASSERT_EQ(vm_->SetHotkey(action, hotkey), std::nullopt);
  }
  const ShortcutRow& Row(A action) {
    for (const auto& row : vm_->PresentShortcuts()->Items()) {
      if (row->Action() == action) return *row;
    }
    // A missing row ends the test with a failure, as there is no row a reference could be returned
    // to.
    throw std::logic_error("no such row");
  }
  // The view-model text a screen-tool row's caption repeats.
  std::string MirroredText(A action) {
    switch (action) {
      case A::Draw: return vm_->DrawHotkeyText();
      case A::Whiteboard: return vm_->WhiteboardHotkeyText();
      case A::ClickWave: return vm_->ClickWaveHotkeyText();
      case A::CaptureText: return vm_->CaptureTextHotkeyText();
      case A::WriteText: return vm_->WriteTextHotkeyText();
      case A::FadingDraw: return vm_->FadingDrawHotkeyText();
      case A::Fade: return vm_->FadeHotkeyText();
      // Both wheels share one sentence, so their two rows carry the same caption.
      case A::ColorWheel:
      case A::SizeWheel: return vm_->WheelHotkeyText();
      default: return vm_->NextTextHotkeyText();
    }
  }
};

TEST_F(MainViewModelScreenInkTest, WholeRoundsHalvesAwayAndGivesMinusOneForNoNumber) {
  // Halves move away from zero, so -2.5 gives -3. Both 2'147'483'647 and its negative give -1
  // although they would fit the type, while 2'147'483'646.4 still rounds to a usable number.
  const struct Case {
    double Value;
    std::int32_t Whole;
  } cases[] = {{20.5, 21},         {19.5, 20},       {-2.5, -3},          {2.49, 2},           {kNaN, -1},
               {kInfinity, -1},    {-kInfinity, -1}, {2'147'483'647.0, -1}, {-2'147'483'647.0, -1},
               {2'147'483'646.4, 2'147'483'646}};
  for (const Case& c : cases) EXPECT_EQ(MainViewModel::Whole(c.Value), c.Whole) << c.Value;
}

TEST_F(MainViewModelScreenInkTest, InitialisingValidatesTheStoredChoicesWithoutRewritingThem) {
  ScreenInkSettings stored;
  // One past the widest pen, 20, so the view model falls back to 4.
  stored.PenWidth = 21;
  // Within 12 to 120, so it must come through unchanged beside the values that don't.
  stored.TextSize = 60;
  // The colours are numbered 0 to 11, so 12 names none of them and the wave colour falls back to
  // 1.
  stored.WaveColor = static_cast<InkColor>(12);
  stored.Fade = true;
  AppPreferences saved;
  saved.ScreenInk = stored;
  ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
  // Taken after the test's own save and before initialising, so a difference could come only from
  // the loading.
  const ino_t inode = Inode(folder_ / "app.json");
  TakeRaised();
  Run(vm_->InitializeAsync());

  EXPECT_EQ(vm_->PenWidth(), 4);
  EXPECT_EQ(vm_->TextSize(), 60);
  EXPECT_EQ(vm_->WaveColorIndex(), 1);
  EXPECT_TRUE(vm_->Fade());
  EXPECT_EQ(Inode(folder_ / "app.json"), inode);
  // The file still holds the pen width 21 and the colour 12: the corrections live in memory alone.
  EXPECT_EQ(Saved(), stored);

  const std::vector<std::string> raised = TakeRaised();
  const std::vector<std::string> order = {"ScreenInk",   "PenColorIndex",     "WaveColorIndex", "PenWidth",
                                          "FadeSeconds", "WhiteboardPercent", "Fade",           "TextSize",
                                          "FadingDrawHotkeyText", "FadeHotkeyText"};
  // Initialising may raise other names around this run, so the comparison starts at its first name
  // and covers its length only.
  const auto first = std::find(raised.begin(), raised.end(), "ScreenInk");
  ASSERT_NE(first, raised.end());
  // Without this check, a run cut short would make the range below read past the end of the list.
  ASSERT_GE(raised.end() - first, static_cast<std::ptrdiff_t>(order.size()));
  EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(order.size())), order);
}

TEST_F(MainViewModelScreenInkTest, ChangesAreTakenOnlyInRangeAndRefusalsAreNoticedAgain) {
  // The cases share one view model and build on each other. 19.5 rounds to 20 and is taken, so the
  // refused 1.4 after it must leave 20 and not the default 4; moving a case can change what later
  // ones expect.
  StartWith({});
  // Also the property name expected in the announcements, so it must match what the view model
  // raises.
  const struct Case {
    std::string Name;
    std::function<void()> Set;
    bool Taken;
    // Applied to the settings in memory and to those read from disk, so one reader serves both
    // comparisons.
    std::function<std::int32_t(const ScreenInkSettings&)> Member;
    // The rounded value when taken, as 39.5 gives 40; the earlier value when refused, as 20.5
    // would give 21 and leaves 4.
    std::int32_t After;
  } cases[] = {
      {"PenWidth", [&] { vm_->SetPenWidth(20.5); }, false, [](auto& s) { return s.PenWidth; }, 4},
      {"PenWidth", [&] { vm_->SetPenWidth(19.5); }, true, [](auto& s) { return s.PenWidth; }, 20},
      {"PenWidth", [&] { vm_->SetPenWidth(1.4); }, false, [](auto& s) { return s.PenWidth; }, 20},
      {"FadeSeconds", [&] { vm_->SetFadeSeconds(kNaN); }, false, [](auto& s) { return s.FadeSeconds; }, 4},
      {"FadeSeconds", [&] { vm_->SetFadeSeconds(30); }, true, [](auto& s) { return s.FadeSeconds; }, 30},
      {"WhiteboardPercent", [&] { vm_->SetWhiteboardPercent(96); }, false,
       [](auto& s) { return s.WhiteboardPercent; }, 70},
      {"WhiteboardPercent", [&] { vm_->SetWhiteboardPercent(39.5); }, true,
       [](auto& s) { return s.WhiteboardPercent; }, 40},
      {"TextSize", [&] { vm_->SetTextSize(-kInfinity); }, false, [](auto& s) { return s.TextSize; }, 32},
      {"TextSize", [&] { vm_->SetTextSize(120.4); }, true, [](auto& s) { return s.TextSize; }, 120},
      {"WaveColorIndex", [&] { vm_->SetWaveColorIndex(12); }, false,
       [](auto& s) { return static_cast<std::int32_t>(s.WaveColor); }, 1},
      {"WaveColorIndex", [&] { vm_->SetWaveColorIndex(11); }, true,
       [](auto& s) { return static_cast<std::int32_t>(s.WaveColor); }, 11},
      {"PenColorIndex", [&] { vm_->SetPenColorIndex(-1); }, false,
       [](auto& s) { return static_cast<std::int32_t>(s.PenColor); }, 0},
  };
  for (const Case& c : cases) {
    // Read anew for each case, because a taken change before it has already replaced the file.
    const ino_t inode = Inode(folder_ / "app.json");
    TakeRaised();
    c.Set();
    const auto [now, posted] = RaisedNowAndPosted();
    EXPECT_EQ(c.Member(vm_->ScreenInk()), c.After) << c.Name;
    if (c.Taken) {
      ASSERT_GE(now.size(), 2u) << c.Name;
      // Only the first two names are compared, since some settings go on to announce texts that
      // quote them, as the fade seconds do.
      EXPECT_EQ(std::vector<std::string>(now.begin(), now.begin() + 2), (std::vector<std::string>{c.Name, "ScreenInk"}));
      EXPECT_TRUE(posted.empty()) << c.Name;
      EXPECT_NE(Inode(folder_ / "app.json"), inode) << c.Name;
      EXPECT_EQ(c.Member(*Saved()), c.After) << c.Name;
    } else {
      EXPECT_TRUE(now.empty()) << c.Name;
      // A refusal is silent during the call and posts its one name through the UI queue
      // afterwards, although the value did not change.
      EXPECT_EQ(posted, std::vector<std::string>{c.Name}) << c.Name;
      EXPECT_EQ(Inode(folder_ / "app.json"), inode) << c.Name;
    }
  }
}

TEST_F(MainViewModelScreenInkTest, TheSameValueAgainSavesAndAnnouncesNothing) {
  StartWith({});
  // Moves the width off its default and saves it, so the inode read next belongs to the file that
  // holds 7.
  vm_->SetPenWidth(7);
  const ino_t inode = Inode(folder_ / "app.json");
  TakeRaised();
  // Rounds to 7, the width already set, so it counts as no change. Fading off and colour 0 below
  // are the defaults and count the same.
  vm_->SetPenWidth(7.2);
  vm_->SetFade(false);
  vm_->SetPenColorIndex(0);
  const auto [now, posted] = RaisedNowAndPosted();
  EXPECT_TRUE(now.empty());
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(Inode(folder_ / "app.json"), inode);
}

TEST_F(MainViewModelScreenInkTest, FadingChangesTheFadeTextsAndTheirRows) {
  StartWith({});
  TakeRaised();
  vm_->SetFade(!vm_->Fade());
  EXPECT_TRUE(vm_->Fade());
  EXPECT_TRUE(Saved()->Fade);
  // The fading draw text is absent here, because it quotes the seconds and not whether fading is
  // on.
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"Fade", "ScreenInk", "FadeHotkeyText"}));
  EXPECT_EQ(Row(A::Fade).Caption(), vm_->FadeHotkeyText());
  EXPECT_EQ(vm_->FadeHotkeyText(),
            "Ctrl+Alt+F switches fading on and off: on, new strokes fade after 4 s; off, they stay until right-drag "
            "erases them. Fading is on now.");

  vm_->SetFadeSeconds(9);
  // Both texts quote the seconds, so both are announced, the fading draw text first.
  EXPECT_EQ(TakeRaised(),
            (std::vector<std::string>{"FadeSeconds", "ScreenInk", "FadingDrawHotkeyText", "FadeHotkeyText"}));
  EXPECT_EQ(Row(A::FadingDraw).Caption(), "Hold Ctrl+Alt and drag to draw; it fades after 9 s.");
  EXPECT_EQ(Row(A::Fade).Caption(), vm_->FadeHotkeyText());

  // An empty Hotkey stands for none, and the row then reports itself as off.
  SetHotkeys({{A::Fade, Hotkey{}}});
  EXPECT_EQ(vm_->FadeHotkeyText(), kNone);
  EXPECT_EQ(vm_->FadeHotkeyCombo(), "");
  EXPECT_TRUE(Row(A::Fade).IsOff());
}

TEST_F(MainViewModelScreenInkTest, TheSizeWheelClampsTheTextSizeWhileTypingElseThePenWidth) {
  ScreenInkSettings stored;
  stored.TextSize = 110;
  stored.PenWidth = 19;
  StartWith(stored);
  // The last argument says that text is being typed. Three steps up from 110 would pass 120, so
  // the text size stops there and the pen keeps its 19.
  vm_->StepScreenInk(InkWheel::Size, 3, true);
  EXPECT_EQ(vm_->TextSize(), 120);
  EXPECT_EQ(vm_->PenWidth(), 19);
  vm_->StepScreenInk(InkWheel::Size, 3, false);
  EXPECT_EQ(vm_->PenWidth(), 20);
  // The smallest 32-bit number, written as a subtraction because its positive half does not fit an
  // int. The arithmetic must not wrap round: the width has to land on its lower limit, 2.
  vm_->StepScreenInk(InkWheel::Size, -2'147'483'647 - 1, false);
  EXPECT_EQ(vm_->PenWidth(), 2);
  vm_->StepScreenInk(InkWheel::Size, -2'147'483'647 - 1, true);
  EXPECT_EQ(vm_->TextSize(), 12);
  EXPECT_EQ(*Saved(), vm_->ScreenInk());
}

TEST_F(MainViewModelScreenInkTest, AFailedSaveKeepsTheValueAndShowsTheError) {
  StartWith({});
  const auto appJson = folder_ / "app.json";
  std::filesystem::remove(appJson);
  // A folder with something in it now has the file's name, so a save can't put its file there.
  // This has to follow StartWith, which needs the real file.
  std::filesystem::create_directories(appJson / "in the way");
  vm_->SetPenWidth(12);
  // The failed save does not roll the choice back; memory and disk differ from here on.
  EXPECT_EQ(vm_->PenWidth(), 12);
  EXPECT_TRUE(vm_->ErrorMessage());
}

TEST_F(MainViewModelScreenInkTest, TheModeNamesTheDrawAndWhiteboardButtons) {
  Run(vm_->InitializeAsync());
  EXPECT_EQ(vm_->DrawButtonText(), "Draw on the screen");
  EXPECT_EQ(vm_->WhiteboardButtonText(), "Open the whiteboard");
  TakeRaised();
  vm_->SetScreenInkMode(ScreenInkMode::Draw);
  EXPECT_EQ(vm_->DrawButtonText(), "Stop drawing");
  // The modes exclude each other, so at most one of the two buttons offers to stop or close.
  EXPECT_EQ(vm_->WhiteboardButtonText(), "Open the whiteboard");
  vm_->SetScreenInkMode(ScreenInkMode::Draw);
  // The second, equal call adds nothing to the list. The whiteboard text is announced even though
  // it reads the same as before.
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"ScreenInkMode", "DrawButtonText", "WhiteboardButtonText"}));
  vm_->SetScreenInkMode(ScreenInkMode::Whiteboard);
  EXPECT_EQ(vm_->DrawButtonText(), "Draw on the screen");
  EXPECT_EQ(vm_->WhiteboardButtonText(), "Close the whiteboard");
}

TEST_F(MainViewModelScreenInkTest, PenColoursSayWhichAGuestUses) {
  Run(vm_->InitializeAsync());
  ASSERT_EQ(vm_->PenColors()->Items().size(), 12u);
  // The position in the list matches the colour's number, so index 2 has to be green.
  PenColorChoice& green = *vm_->PenColors()->Items().at(2);
  EXPECT_EQ(green.Color(), InkColor::Green);
  EXPECT_EQ(green.Label(), "Green");
  std::vector<std::string> raised;
  green.SubscribePropertyChanged(
      [&](Observable&, const PropertyChangedEventArgs& args) { raised.emplace_back(args.PropertyName); });
  green.SetInUse(true);
  // Setting the same state again must stay silent, so each name appears once in the list below.
  green.SetInUse(true);
  EXPECT_EQ(green.Label(), "Green, a Guest's colour");
  EXPECT_EQ(raised, (std::vector<std::string>{"InUse", "Label"}));
}

TEST_F(MainViewModelScreenInkTest, EveryHotkeyTextAndShortcutWithAndWithoutItsHotkey) {
  Run(vm_->InitializeAsync());
  // Fade and CaptureText occur twice, once for the sentence and once for the short combination or
  // the tooltip, so a case must not assume that it is the only one to touch its hotkey.
  const struct Case {
    A Action;
    std::function<std::string()> Text;
    std::string With;
    std::vector<std::string> Keys;
    std::string Without;
  } cases[] = {
      {A::Draw, [&] { return vm_->DrawHotkeyText(); },
       "Ctrl+Alt+D starts drawing; press it again to clear and stop.", {"Ctrl", "Alt", "D"}, kNone},
      {A::Whiteboard, [&] { return vm_->WhiteboardHotkeyText(); },
       "Ctrl+Alt+B opens the whiteboard; press it again to clear and close it.", {"Ctrl", "Alt", "B"}, kNone},
      {A::ClickWave, [&] { return vm_->ClickWaveHotkeyText(); }, "Ctrl+Alt+C shows a wave where the pointer is.",
       {"Ctrl", "Alt", "C"}, kNone},
      {A::CaptureText, [&] { return vm_->CaptureTextHotkeyText(); },
       "Ctrl+Alt+R then drag around text anywhere on the screen to copy it (Esc or a right-click cancels).",
       {"Ctrl", "Alt", "R"}, kNone},
      {A::WriteText, [&] { return vm_->WriteTextHotkeyText(); },
       "Alt+T writes text at the pointer (Draw starts if nothing is on); Esc or Alt+T again stops typing.",
       {"Alt", "T"}, kNone},
      {A::FadingDraw, [&] { return vm_->FadingDrawHotkeyText(); },
       "Hold Ctrl+Alt and drag to draw; it fades after 4 s.", {"Ctrl", "Alt"},
       "Off: set a held combination in Settings \u203a Hotkeys."},
      {A::Fade, [&] { return vm_->FadeHotkeyText(); },
       "Ctrl+Alt+F switches fading on and off: on, new strokes fade after 4 s; off, they stay until right-drag "
       "erases them.",
       {"Ctrl", "Alt", "F"}, kNone},
      {A::Fade, [&] { return vm_->FadeHotkeyCombo(); }, "Ctrl+Alt+F", {"Ctrl", "Alt", "F"}, ""},
      {A::CaptureText, [&] { return vm_->GrabTextButtonToolTip(); },
       "Copy the text in a part of the screen (Ctrl+Alt+R)", {"Ctrl", "Alt", "R"},
       "Copy the text in a part of the screen"},
      {A::NextText, [&] { return vm_->NextTextHotkeyText(); }, "Ctrl+Alt+N pastes the next text into the app you are in.",
       {"Ctrl", "Alt", "N"}, kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Text(), c.With) << static_cast<int>(c.Action);
    const ShortcutRow& row = Row(c.Action);
    EXPECT_EQ(row.Keys(), c.Keys) << static_cast<int>(c.Action);
    // Compared with the mirrored sentence and not with the case's own text, which for the
    // combination and the tooltip differs from the row's caption.
    EXPECT_EQ(row.Caption(), MirroredText(c.Action)) << static_cast<int>(c.Action);
  }
  // A copy made before any hotkey is cleared, so the originals are still at hand for putting back.
  const HotkeySettings defaults = vm_->CurrentHotkeys();
  for (const Case& c : cases) {
    SetHotkeys({{c.Action, Hotkey{}}});
    EXPECT_EQ(c.Text(), c.Without) << static_cast<int>(c.Action);
    EXPECT_TRUE(Row(c.Action).IsOff()) << static_cast<int>(c.Action);
    EXPECT_EQ(Row(c.Action).Caption(), MirroredText(c.Action)) << static_cast<int>(c.Action);
    // Put back after each case; otherwise an action's second case would start with its hotkey
    // already off.
    SetHotkeys({{c.Action, defaults.Get(c.Action)}});
  }
}

TEST_F(MainViewModelScreenInkTest, TheWheelTextAndRowsNameTheWheelsThatHaveHotkeys) {
  Run(vm_->InitializeAsync());
  // A modifier with key 0, as the wheel supplies the rest: the row shows "Alt" and then "Wheel".
  const Hotkey alt{Hotkey::kAlt, 0};
  const Hotkey ctrl{Hotkey::kCtrl, 0};
  const struct Case {
    Hotkey Colour;
    Hotkey Size;
    std::string Text;
    std::vector<std::string> ColourKeys;
    std::vector<std::string> SizeKeys;
  } cases[] = {
      {alt, ctrl, "While a tool is on, Alt+wheel changes the colour and Ctrl+wheel the size.", {"Alt", "Wheel"},
       {"Ctrl", "Wheel"}},
      {Hotkey{}, ctrl, "While a tool is on, Ctrl+wheel the size.", {}, {"Ctrl", "Wheel"}},
      {alt, Hotkey{}, "While a tool is on, Alt+wheel changes the colour.", {"Alt", "Wheel"}, {}},
      {Hotkey{}, Hotkey{}, "Wheel changes are off: set them in Settings \u203a Hotkeys.", {}, {}},
  };
  for (const Case& c : cases) {
    // Both start from off, so a combination that the other wheel still has from the previous case
    // can't affect setting the new pair.
    SetHotkeys({{A::ColorWheel, Hotkey{}}, {A::SizeWheel, Hotkey{}}});
    SetHotkeys({{A::ColorWheel, c.Colour}, {A::SizeWheel, c.Size}});
    EXPECT_EQ(vm_->WheelHotkeyText(), c.Text);
    EXPECT_EQ(Row(A::ColorWheel).Keys(), c.ColourKeys) << c.Text;
    EXPECT_EQ(Row(A::SizeWheel).Keys(), c.SizeKeys) << c.Text;
    // The shared sentence stands on both rows even when one wheel is off; the row's keys, empty in
    // that case, tell them apart.
    EXPECT_EQ(Row(A::ColorWheel).Caption(), c.Text);
    EXPECT_EQ(Row(A::SizeWheel).Caption(), c.Text);
  }
}

TEST_F(MainViewModelScreenInkTest, AChangedHotkeyAnnouncesEveryHotkeyTextInOrder) {
  Run(vm_->InitializeAsync());
  TakeRaised();
  // Called directly with no hotkey changed, so the list holds the texts' announcements and nothing
  // from a save or a changed setting.
  vm_->NotifyPresentHotkeys();
  EXPECT_EQ(TakeRaised(),
            (std::vector<std::string>{"DrawHotkeyText", "FadingDrawHotkeyText", "WhiteboardHotkeyText",
                                      "ClickWaveHotkeyText", "WriteTextHotkeyText", "FadeHotkeyText",
                                      "FadeHotkeyCombo", "WheelHotkeyText", "CaptureTextHotkeyText",
                                      "SnapshotButtonToolTip", "GrabTextButtonToolTip", "RewriteHotkeyText",
                                      "NextTextHotkeyText"}));
  EXPECT_EQ(vm_->DrawShortcut()->Action(), A::Draw);
  EXPECT_EQ(vm_->WhiteboardShortcut()->Action(), A::Whiteboard);
  EXPECT_EQ(vm_->ClickWaveShortcut()->Action(), A::ClickWave);
}

TEST_F(MainViewModelScreenInkTest, FadingOnWithoutAFadeHotkeySaysOnlyThatThereIsNone) {
  ScreenInkSettings stored;
  // With a hotkey the text would end in "Fading is on now."; without one the notice replaces the
  // whole sentence, that ending included.
  stored.Fade = true;
  StartWith(stored);
  SetHotkeys({{A::Fade, Hotkey{}}});
  EXPECT_EQ(vm_->FadeHotkeyText(), kNone);
  EXPECT_EQ(vm_->FadeHotkeyCombo(), "");
}

}  // namespace
}  // namespace pelmorant::testing
