/*
 * Checks the settings side of the main view model: the rail, the appearance, the system notice,
 * starting at login and updates. Much of it concerns what outlasts a run, so tests write app.json
 * beforehand or read it back, and a later run is played by a second view model over the same
 * folder. Recreate replaces vm_, so rows and an updater have to be set after it, and
 * InitializeAsync then applies the saved preferences. Deleting app.json and finding it still
 * absent shows that a call saved nothing.
 */
#include <fstream>

#include "support/Files.h"
#include "viewmodels/main/MainViewModelTestKit.h"
#include "viewmodels/main/RailTabs.h"
#include "viewmodels/services/IUpdater.h"
#include "viewmodels/services/RunKeyStartup.h"
#include "viewmodels/services/StartupEntry.h"
#include "viewmodels/shell/PlatformText.h"
#include "viewmodels/system/SystemCheckRow.h"

namespace pelmorant::testing {
namespace {

// The settings members, on view models made again over the same data folder to act as later runs.
class MainViewModelSettingsTest : public MainViewModelTest {
 protected:
  // A view model on the same engine with `startup`, recording its notices as the fixture's did.
  void Recreate(std::shared_ptr<IStartupRegistration> startup) {
    // The log and the subscription belong to one view model, so each new one needs them attached
    // again. Neither logs_ nor raised_ is emptied here, and entries from the run before stay in
    // them.
    vm_ = MainViewModel::Create(host_, std::move(startup), folder_.Path(), folder_ / "program", clock_, ui_, pool_);
    vm_->SetLog([this](const std::string& line) { logs_.push_back(line); });
    vm_->SubscribePropertyChanged(
        [this](Observable&, const PropertyChangedEventArgs& args) { raised_.emplace_back(args.PropertyName); });
  }
  // Reads the file and not the view model's own copy, so a setter that forgot to save is caught. A
  // failed load marks the test as failed and returns defaults, since there is then no value to
  // take.
  AppPreferences Saved() const {
    auto loaded = AppPreferences::TryLoad(folder_.Path());
    EXPECT_TRUE(loaded.Ok());
    return loaded.Ok() ? loaded.Value() : AppPreferences{};
  }
  // Filled only by view models made with Recreate.
  std::vector<std::string> logs_;
};

TEST_F(MainViewModelSettingsTest, RailChoicesAreSavedOnceAndOnlyForKnownTabs) {
  Run(vm_->InitializeAsync());
  EXPECT_EQ(vm_->SelectedRailTab(), "Clips");
  TakeRaised();
  vm_->SetSelectedRailTab("Overlays");
  EXPECT_EQ(Saved().RailTab, "Overlays");
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"SelectedRailTab", "ShowsCameraHint"}));
  // With the file gone, any save would bring it back. The three calls below give the current tab,
  // a known tab in the wrong case and an unknown name, and none of them may save or raise.
  std::filesystem::remove(folder_ / "app.json");
  vm_->SetSelectedRailTab("Overlays");
  vm_->SetSelectedRailTab("overlays");
  vm_->SetSelectedRailTab("Nowhere");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "app.json")) << "saved once";
  EXPECT_TRUE(TakeRaised().empty());

  vm_->SetRailCompact(true);
  vm_->SetSidePanelHidden(true);
  EXPECT_TRUE(vm_->RailCompact());
  EXPECT_TRUE(Saved().RailCompact);
  EXPECT_TRUE(Saved().SidePanelHidden);
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"RailCompact", "SidePanelHidden"}));
}

TEST_F(MainViewModelSettingsTest, AnAppearanceOutOfRangeIsIgnored) {
  AppPreferences saved;
  // The cast makes a style outside the known ones, as a damaged file might hold. Each field is
  // judged by itself: the style falls back to index 0 while the saved Dark mode, index 2, is kept.
  saved.Appearance = AppearanceSettings{static_cast<AppearanceStyle>(9), AppearanceMode::Dark};
  ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
  Run(vm_->InitializeAsync());
  EXPECT_EQ(vm_->AppearanceStyleIndex(), 0);
  EXPECT_EQ(vm_->AppearanceModeIndex(), 2);

  TakeRaised();
  std::filesystem::remove(folder_ / "app.json");
  // 7 is out of range and 0 is the present style, so neither call saves or raises.
  vm_->SetAppearanceStyleIndex(7);
  vm_->SetAppearanceStyleIndex(0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "app.json"));
  EXPECT_TRUE(TakeRaised().empty());
  // Changes the style alone. The saved pair still carries the Dark mode read at the start.
  vm_->SetAppearanceStyleIndex(2);
  EXPECT_EQ(vm_->Appearance().Style, AppearanceStyle::Frost);
  EXPECT_EQ(Saved().Appearance, (AppearanceSettings{AppearanceStyle::Frost, AppearanceMode::Dark}));
  EXPECT_EQ(TakeRaised(), (std::vector<std::string>{"AppearanceStyleIndex", "Appearance"}));
}

TEST_F(MainViewModelSettingsTest, TheSystemNoticeStaysDismissedUntilAnotherRowIsLimited) {
  // The Camera row runs in each set, so only the first two rows decide whether there is a notice.
  const auto rows = [](Support gpu, Support text) {
    return std::vector<std::shared_ptr<SystemCheckRow>>{
        std::make_shared<SystemCheckRow>(SystemVerdict{"Background", gpu, "slow"}),
        std::make_shared<SystemCheckRow>(SystemVerdict{"Text tools", text, "little memory"}),
        std::make_shared<SystemCheckRow>(SystemVerdict{"Camera", Support::Yes, "fine"})};
  };
  Recreate(nullptr);
  vm_->SetSystemRows(rows(Support::Limited, Support::Yes));
  Run(vm_->InitializeAsync());
  const std::vector<std::string> logged = logs_;
  // The rows are logged first and in their order. Other lines may follow, hence at least three.
  ASSERT_GE(logged.size(), 3u);
  EXPECT_EQ(logged[0], "System check: Background, Limited, slow");
  EXPECT_EQ(logged[2], "System check: Camera, Runs, fine");
  ASSERT_TRUE(vm_->HasSystemNotice());
  EXPECT_EQ(vm_->SystemCheckCaption(), "What this computer can run, checked each time Pelmorant starts.");
  // The dismissal has to reach the data folder, as the next view model shares nothing else with
  // this one.
  vm_->DismissSystemNotice();
  EXPECT_FALSE(vm_->SystemNotice());

  Recreate(nullptr);
  vm_->SetSystemRows(rows(Support::Limited, Support::Yes));
  Run(vm_->InitializeAsync());
  EXPECT_FALSE(vm_->HasSystemNotice()) << "the same rows are limited";

  Recreate(nullptr);
  // "Text tools" was not limited when the notice was dismissed, so the dismissal no longer covers
  // the rows and the notice returns.
  vm_->SetSystemRows(rows(Support::Limited, Support::No));
  Run(vm_->InitializeAsync());
  ASSERT_TRUE(vm_->SystemNotice());
  EXPECT_NE(vm_->SystemNotice()->find("Text tools"), std::string::npos);
}

// The real autostart entry, in the test's folder, for a program at a fixed path.
class MainViewModelStartAtLoginTest : public MainViewModelSettingsTest {
 protected:
  // A new object on each call, so a recreated view model learns of the earlier run only through
  // the entry file.
  std::shared_ptr<RunKeyStartup> Registration() const {
    return std::make_shared<RunKeyStartup>(AutostartEntry(entry_), program_);
  }
  // Neither the file nor its folder exists until something writes the entry.
  std::filesystem::path entry_ = folder_ / "autostart" / "pelmorant.desktop";
  // The capital P matters to the test of another copy's entry, which differs from this path in
  // that letter alone.
  std::filesystem::path program_ = "/opt/Pelmorant/pelmorant";
};

TEST_F(MainViewModelStartAtLoginTest, TheFirstRunTurnsItOnOnce) {
  Recreate(Registration());
  Run(vm_->InitializeAsync());
  EXPECT_TRUE(std::filesystem::exists(entry_));
  EXPECT_TRUE(vm_->StartWithWindows());
  EXPECT_EQ(vm_->StartupNotice(),
            "Pelmorant now starts at login, in the system tray. Turn this off here if you prefer.");
  EXPECT_TRUE(Saved().StartupConfigured);
  EXPECT_EQ(vm_->StartWithWindowsCaption(), std::nullopt);

  // The user turned it off elsewhere: the next run leaves it off and says nothing.
  std::filesystem::remove(entry_);
  // StartupConfigured was saved by the first run, so a missing entry now counts as the user's
  // choice and is not written again.
  Recreate(Registration());
  Run(vm_->InitializeAsync());
  EXPECT_FALSE(std::filesystem::exists(entry_));
  EXPECT_FALSE(vm_->StartWithWindows());
  EXPECT_EQ(vm_->StartupNotice(), std::nullopt);
}

TEST_F(MainViewModelStartAtLoginTest, AnEntryOfAnotherCopyIsNamedEvenWhenOnlyTheCaseDiffers) {
  std::filesystem::create_directories(entry_.parent_path());
  // Names /opt/pelmorant while program_ lies in /opt/Pelmorant. These are two different folders
  // where case counts, so the entry belongs to another copy.
  AutostartEntry(entry_).Write("Pelmorant", StartupEntry::CommandFor("/opt/pelmorant/pelmorant"));
  AppPreferences saved;
  // Marks the first run as done. Without it the view model would try to turn the entry on by
  // itself, and the one written above might not stay as it is.
  saved.StartupConfigured = true;
  ASSERT_TRUE(saved.Save(folder_.Path()).Ok());
  Recreate(Registration());
  Run(vm_->InitializeAsync());
  // The switch shows on because an entry exists, and the caption tells that it starts another
  // program.
  EXPECT_TRUE(vm_->StartWithWindows());
  EXPECT_EQ(vm_->StartWithWindowsCaption(), PlatformText::PointsElsewhere());
  EXPECT_EQ(vm_->StartAtLoginText(), "Start at login");
}

// A registration that refuses this program, or fails to change.
class RefusingStartup final : public IStartupRegistration {
 public:
  bool IsEnabled() const override { return false; }
  Result<> SetEnabled(bool) override {
    // Counted before the failure, so a refused program can be told from one that was tried in
    // vain.
    ++calls;
    return Result<>::Fail("the folder is read-only");
  }
  std::optional<std::string> Refusal() const override { return refusal; }
  std::optional<std::string> refusal;
  int calls = 0;
};

TEST_F(MainViewModelStartAtLoginTest, ARefusingRegistrationIsNeverTried) {
  auto startup = std::make_shared<RefusingStartup>();
  startup->refusal = "This copy runs from a build folder.";
  Recreate(startup);
  Run(vm_->InitializeAsync());
  EXPECT_EQ(startup->calls, 0);
  EXPECT_FALSE(vm_->HasError());
  // Either there is no file or the flag in it is unset: a refusal must not use up the one
  // automatic attempt. The existence check comes first, so that Saved is not run without a file.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "app.json") && Saved().StartupConfigured);
  EXPECT_EQ(vm_->StartWithWindowsCaption(), "This copy runs from a build folder.");
}

TEST_F(MainViewModelStartAtLoginTest, AFailedChangeShowsWhyAndTheSwitchSnapsBack) {
  auto startup = std::make_shared<RefusingStartup>();
  Recreate(startup);
  Run(vm_->InitializeAsync());
  // InitializeAsync made the first-run attempt and it failed. The flag is saved all the same, so
  // later starts do not repeat the error.
  EXPECT_EQ(vm_->ErrorMessage(), "Could not set Pelmorant to start at login: the folder is read-only");
  EXPECT_TRUE(Saved().StartupConfigured) << "tried once";

  TakeRaised();
  vm_->SetStartWithWindows(true);
  // A change made by the user has its own wording, unlike the automatic attempt above.
  EXPECT_EQ(vm_->ErrorMessage(), "Could not change Start at login: the folder is read-only");
  EXPECT_FALSE(vm_->StartWithWindows());
  EXPECT_FALSE(WasRaised("StartWithWindows")) << "announced later, from the UI queue";
  // The switch already shows the user's click, so it needs this later announcement to read the
  // unchanged value again.
  ui_->RunPending();
  EXPECT_TRUE(WasRaised("StartWithWindows"));
  EXPECT_TRUE(WasRaised("StartWithWindowsCaption"));
}

// An updater whose answers the test gives one by one.
class ScriptedUpdater final : public IUpdater {
 public:
  explicit ScriptedUpdater(Dispatcher& ui) : ui_(ui) {}
  Task<std::optional<std::string>> CheckAsync() override {
    ++checks;
    // Holds the check open until the test sets the event. Once set it stays set, and later checks
    // pass straight through.
    co_await checked.WaitAsync(ui_);
    // The flag and the version are read after the wait, so a test can still change them while a
    // check is pending.
    if (failCheck) throw std::runtime_error("the feed is down");
    co_return version;
  }
  Task<> DownloadAsync() override {
    ++downloads;
    co_return;
  }
  AsyncEvent checked;
  std::optional<std::string> version;
  bool failCheck = false;
  int checks = 0, downloads = 0;

 private:
  Dispatcher& ui_;
};

TEST_F(MainViewModelSettingsTest, UpdatesGoThroughTheirStatesAndStopWhenReady) {
  auto updater = std::make_shared<ScriptedUpdater>(*ui_);
  Recreate(nullptr);
  vm_->SetUpdater(updater);
  Run(vm_->InitializeAsync());

  updater->failCheck = true;
  // The call runs as far as the updater's wait before it returns, so the state is Checking with
  // nothing pumped yet.
  Task<> first = vm_->CheckForUpdatesAsync();
  EXPECT_EQ(vm_->UpdateState(), UpdateState::Checking);
  // Made while the first check is pending. It must not reach the updater, and it still has to
  // complete for Run below to return.
  Task<> again = vm_->CheckForUpdatesAsync();
  updater->checked.Set();
  Run(std::move(first));
  Run(std::move(again));
  EXPECT_EQ(updater->checks, 1) << "one check at a time";
  EXPECT_EQ(vm_->UpdateState(), UpdateState::Failed);
  // A failed check goes to the log alone and leaves the error bar empty.
  EXPECT_FALSE(vm_->HasError());
  EXPECT_NE(
      std::find(logs_.begin(), logs_.end(), "Update check failed (the running version carries on): the feed is down"),
      logs_.end());

  updater->failCheck = false;
  updater->version = "2.1.0";
  TakeRaised();
  Run(vm_->CheckForUpdatesAsync());
  EXPECT_EQ(updater->checks, 2) << "a failure allows the next check";
  // The download follows the check by itself, with no further call from the test.
  EXPECT_EQ(updater->downloads, 1);
  EXPECT_TRUE(vm_->IsUpdateReady());
  EXPECT_EQ(vm_->UpdateNotice(), "Update ready: Pelmorant 2.1.0. It installs when you quit, or restart now.");
  EXPECT_EQ(vm_->UpdateTrayText(), "Restart now to update to 2.1.0");
  EXPECT_TRUE(vm_->TrayTooltip().ends_with(" · Update ready")) << vm_->TrayTooltip();
  EXPECT_TRUE(WasRaised("TrayTooltip"));

  Run(vm_->CheckForUpdatesAsync());
  EXPECT_EQ(updater->checks, 2) << "nothing is contacted once an update is ready";

  int restarts = 0;
  // The request is passed on as an event, and whoever subscribes carries out the restart.
  vm_->RestartToUpdateRequested.Subscribe([&] { ++restarts; });
  vm_->RequestRestartToUpdate();
  EXPECT_EQ(restarts, 1);
}

TEST_F(MainViewModelSettingsTest, WithoutAVersionTheCheckEndsAtNone) {
  auto updater = std::make_shared<ScriptedUpdater>(*ui_);
  // Set beforehand, so the check does not wait. The version is left empty, which means there is no
  // update and nothing to download.
  updater->checked.Set();
  vm_->SetUpdater(updater);
  Run(vm_->CheckForUpdatesAsync());
  EXPECT_EQ(vm_->UpdateState(), UpdateState::None);
  EXPECT_EQ(updater->downloads, 0);
  EXPECT_EQ(vm_->UpdateNotice(), std::nullopt);
}

TEST_F(MainViewModelSettingsTest, TheVersionAndSettingsPagesAreFixed) {
  EXPECT_FALSE(MainViewModel::Version().empty());
  // Compared as a whole list, so the order of the pages counts as well as their names.
  EXPECT_EQ(MainViewModel::SettingsPages(),
            (std::vector<std::string>{"Appearance", "Hotkeys", "Folders", "Startup", "Add-ons", "System", "About"}));
}

}  // namespace
}  // namespace pelmorant::testing
