/*
 * Drives the Settings page with clicks and key events and checks what it shows against the view
 * model. Most tests begin with OnSettings, which attaches the view model and opens the tab; the
 * tests with their own system rows or add-ons put these into the view model first and attach it
 * afterwards. Clicks go through the page's scroller, and positions are read once its animation has
 * ended. A fake add-on store, a fake screen capture and a replaced folder opener keep the tests
 * away from the real system. The recordings tests also point HOME and the config folder into the
 * test's own folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QUrl>
#include <filesystem>
#include <set>

#include "Pelmorant.App/windows/MainWindowScene.h"
#include "Pelmorant.App/windows/SettingsPage.h"
#include "model/addons/IAddOnDownloads.h"
#include "model/addons/IAddOnStore.h"
#include "model/settings/HotkeySettings.h"
#include "viewmodels/addons/AddOns.h"
#include "support/FakeScreenCapture.h"
#include "support/ScopedEnvironment.h"
#include "viewmodels/system/SystemCheckRow.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::RunEventsUntil;
using testing::WriteText;

// Installed add-ons as a set of ids; removing the "busy" one fails as a file in use does.
class FakeAddOnStore final : public IAddOnStore {
 public:
  // Holds ids, not display names: "faces" is the id of the row "Face finder". Tests fill it before
  // attaching and read it after a click.
  std::set<std::string> Installed;

  std::optional<fs::path> Folder(const AddOn& addOn) const override {
    if (!Installed.contains(addOn.Id)) return std::nullopt;
    // The path is only put together from the id, such as /add-ons/faces. Nothing is created on
    // disk.
    return fs::path("/add-ons") / addOn.Id;
  }
  bool HasOtherVersion(const AddOn&) const override { return false; }
  void Install(const AddOn& addOn, IAddOnDownloads&, const ByteProgress&, std::stop_token) override {
    Installed.insert(addOn.Id);
  }
  void Remove(const AddOn& addOn) override {
    // The throw comes before the erase, so an add-on that could not be removed still counts as
    // installed.
    if (addOn.Id == "busy") {
      throw fs::filesystem_error("remove", std::make_error_code(std::errc::device_or_resource_busy));
    }
    Installed.erase(addOn.Id);
  }
};

// Fills the place of the downloads that AddOns is built with. The add-on test only removes, so it
// needs no response.
class NoDownloads final : public IAddOnDownloads {
 public:
  std::unique_ptr<HttpResponse> Open(const std::string&, std::stop_token) override { return nullptr; }
};

class SettingsPageTest : public testing::MainWindowScene {
 protected:
  MainViewModel& OnSettings() {
    MainViewModel& vm = Attached();
    Click("RailSettings");
    // Renders a frame, so the page is laid out before the first click or position is read.
    Window().grabWindow();
    return vm;
  }
  void ClickInPage(const char* name) { ClickInside("SettingsScroller", name); }
  // The scroller's position once its animation ended.
  double ScrolledTo() {
    // If the animation does not end in time the test fails here, but the position is still
    // returned.
    EXPECT_TRUE(RunEventsUntil([this] { return !Read("SettingsScroller", "scrolling").toBool(); }));
    return Read("SettingsScroller", "contentY").toDouble();
  }
  // The heading's y and the scroller's contentY share one origin, so they are equal when the
  // heading is at the top. The Latin-1 copy lives until the end of the whole expression, so the
  // pointer stays valid for the lookup.
  double HeadingTop(const QString& section) { return Item(("Heading" + section).toLatin1().constData())->y(); }
  // Sends a key to the window's focused item: whether it was taken.
  bool Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(&Window(), &event);
    Settle();
    return event.isAccepted();
  }
  // Reports only whether the press was taken. The release is sent in either case, with the same
  // modifiers, so that no key stays down between steps.
  bool Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const bool taken = Key(QEvent::KeyPress, key, modifiers);
    Key(QEvent::KeyRelease, key, modifiers);
    return taken;
  }
  Hotkey Current(HotkeyAction action) { return vm_->CurrentHotkeys().Get(action); }
};

TEST_F(SettingsPageTest, EachSectionNameBringsItsHeadingToTheTopAgainWhenClickedAgain) {
  OnSettings();
  for (const QString& section : SettingsPage::Sections()) {
    Click(("SectionName" + section).toLatin1().constData());
    EXPECT_DOUBLE_EQ(ScrolledTo(), HeadingTop(section)) << section.toStdString();
  }
  Read("SettingsScroller", "contentY");
  // Scrolls back by hand while the selected section stays the same. A page that scrolled only on a
  // change of selection would stay at 0 after the next click.
  Item("SettingsScroller")->setProperty("contentY", 0);
  Click("SectionNameAbout");  // already selected
  EXPECT_DOUBLE_EQ(ScrolledTo(), HeadingTop("About"));

  window_->Settings().ShowSettingsSection("Printing");
  EXPECT_DOUBLE_EQ(ScrolledTo(), HeadingTop("About")) << "a name not in the list does nothing";
}

TEST_F(SettingsPageTest, OpenSystemSettingsShowsSettingsWithSystemAtTheTop) {
  Attached();
  // The window was only attached, so this one call has to change the tab, select the section and
  // scroll to it.
  window_->OpenSystemSettings();
  EXPECT_EQ(window_->SelectedTab(), "Settings");
  EXPECT_TRUE(Shows("SettingsArea"));
  EXPECT_DOUBLE_EQ(ScrolledTo(), HeadingTop("System"));
  EXPECT_EQ(Read("SettingsSectionList", "currentIndex").toInt(), SettingsPage::Sections().indexOf("System"));
}

TEST_F(SettingsPageTest, KeyPressesReachTheViewModelAsStoredCodesAndModifiers) {
  OnSettings();
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  struct Case {
    HotkeyAction Action;
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    Hotkey Expected;
  };
  // Ctrl+Shift is stored as 6 and Alt adds 1, which gives 7. Meta is not stored, so
  // Ctrl+Shift+Meta+K is 6 as well. A and 7 keep their character codes, 65 and 55, while F13
  // becomes 124 instead of Qt's own value.
  const Case cases[] = {
      {HotkeyAction::Draw, Qt::Key_A, ctrlShift, {6, 65}},
      {HotkeyAction::Whiteboard, Qt::Key_7, ctrlShift | Qt::AltModifier, {7, 55}},
      {HotkeyAction::ClickWave, Qt::Key_F13, ctrlShift, {6, 124}},
      {HotkeyAction::Fade, Qt::Key_K, ctrlShift | Qt::MetaModifier, {6, 75}},
  };
  for (const Case& each : cases) {
    const std::string name = "HotkeyButton" + std::string(EnumName(each.Action).value_or(""));
    // The click starts the capture and the key press below ends it, so each case begins without a
    // capture from the one before.
    ClickInPage(name.c_str());
    EXPECT_TRUE(vm_->IsCapturingHotkey()) << name;
    EXPECT_TRUE(Press(each.QtKey, each.Modifiers)) << name;
    EXPECT_EQ(Current(each.Action).Modifiers, each.Expected.Modifiers) << name;
    EXPECT_EQ(Current(each.Action).Key, each.Expected.Key) << name;
    EXPECT_FALSE(vm_->IsCapturingHotkey()) << name;
  }

  // Shift alone for a wheel: pressing it counts it as held, releasing it sets it.
  ClickInPage("HotkeyButtonColorWheel");
  // The press carries no modifier yet and the release still carries Shift, so the held key has to
  // be known from the key itself. A modifier alone is stored with key 0.
  EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Shift));
  EXPECT_TRUE(Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier));
  EXPECT_EQ(Current(HotkeyAction::ColorWheel).Modifiers, Hotkey::kShift);
  EXPECT_EQ(Current(HotkeyAction::ColorWheel).Key, 0);

  // Without a capture the view model takes no key, and the page leaves it.
  EXPECT_FALSE(vm_->IsCapturingHotkey());
  EXPECT_FALSE(Press(Qt::Key_Q, ctrlShift));
}

TEST_F(SettingsPageTest, TheSwitchAndPetRowsCannotChangeAndResetShowsOnlyWhileChanged) {
  OnSettings();
  for (const char* name : {"Switch", "Pet1", "Pet2", "Pet3", "Pet4"}) {
    EXPECT_FALSE(Read((std::string("HotkeyButton") + name).c_str(), "enabled").toBool()) << name;
  }
  // The counter-check: a row that can be changed has an enabled button.
  EXPECT_TRUE(Read("HotkeyButtonRewriteText", "enabled").toBool());
  EXPECT_FALSE(Shows("ResetHotkeyDraw"));
  ClickInPage("HotkeyButtonDraw");
  // The combination must differ from Draw's default, or the row would count as unchanged and show
  // no reset button.
  Press(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Shows("ResetHotkeyDraw"));
  ClickInPage("ResetHotkeyDraw");
  EXPECT_EQ(Current(HotkeyAction::Draw).Key, HotkeySettings::Default(HotkeyAction::Draw).Key);
  EXPECT_FALSE(Shows("ResetHotkeyDraw"));
}

TEST_F(SettingsPageTest, LosingFocusOrDeactivatingTheWindowEndsTheCapture) {
  OnSettings();
  ClickInPage("HotkeyButtonDraw");
  ASSERT_TRUE(vm_->IsCapturingHotkey());
  // Moves the focus to another item of the same window, so the window itself stays active in this
  // half.
  Item("ResetAllHotkeysButton")->forceActiveFocus();
  Settle();
  EXPECT_FALSE(vm_->IsCapturingHotkey()) << "focus moved";

  ClickInPage("HotkeyButtonDraw");
  ASSERT_TRUE(vm_->IsCapturingHotkey());
  // A second window takes the activation. The change arrives through the event loop, so the test
  // waits for it before it looks at the capture.
  QWindow other;
  other.show();
  other.requestActivate();
  EXPECT_TRUE(RunEventsUntil([this] { return !Window().isActive(); }));
  EXPECT_FALSE(vm_->IsCapturingHotkey()) << "the window was deactivated";
}

TEST_F(SettingsPageTest, SystemRowsShowTheirButtonsByStateAndDownloadOnClick) {
  // The view model is made first and attached only after SetSystemRows, so the page is built with
  // these two rows.
  MakeViewModel();
  // This row gets no ModelControl, so none of the download, remove, status, cancel or progress
  // items may show for it.
  auto plain = std::make_shared<SystemCheckRow>(SystemVerdict{"Camera", Support::Yes, "fine"});
  auto model = std::make_shared<SystemCheckRow>(SystemVerdict{"Background", Support::Yes, "fast"});
  bool installed = false;
  std::optional<DownloadProgress> progress;
  std::function<void()> finish;
  // The control gives the Background row its buttons. IsInstalled reads the local flag each time
  // it is called, so the test can change the state between clicks.
  model->SetControl(std::make_shared<const ModelControl>(
      ModelControl{.IsInstalled = [&] { return installed; },
                   .Download = [&](DownloadProgress report, std::stop_token) -> Task<std::optional<std::string>> {
                     // Reports half way and then finishes at once without a message.
                     report(0.5);
                     co_return std::nullopt;
                   },
                   .Remove =
                       [&] {
                         installed = false;
                         return std::optional<std::string>();
                       },
                   .Verdict = [] { return std::optional<SystemVerdict>(); }}));
  vm_->SetSystemRows({plain, model});
  window_->Attach(vm_, cameraEngine_);
  Click("RailSettings");
  // Item names end with the row's name, Camera or Background. The model is not installed and no
  // download runs, so Background shows only its download button and status.
  for (const char* hidden : {"DownloadModelCamera", "RemoveModelCamera", "ModelStatusCamera", "CancelModelCamera",
                             "ModelProgressCamera", "RemoveModelBackground", "CancelModelBackground"}) {
    EXPECT_FALSE(Shows(hidden)) << hidden;
  }
  EXPECT_TRUE(Shows("DownloadModelBackground"));
  EXPECT_TRUE(Shows("ModelStatusBackground"));

  // The fake download does not set the flag, so it must be true before the click for the row to
  // find the model installed afterwards.
  installed = true;
  ClickInPage("DownloadModelBackground");
  // The download is a task, so events have to run until the row offers removal; Settle then lets
  // the page follow.
  EXPECT_TRUE(RunEventsUntil([&] { return model->CanRemove(); }));
  Settle();
  EXPECT_TRUE(Shows("RemoveModelBackground"));
  EXPECT_FALSE(Shows("DownloadModelBackground"));
  // The control's Remove clears the flag, which brings the download button back.
  ClickInPage("RemoveModelBackground");
  EXPECT_TRUE(Shows("DownloadModelBackground"));
}

TEST_F(SettingsPageTest, AnAddOnRowsRemoveRemovesItOrSaysItIsInUse) {
  MakeViewModel();
  auto store = std::make_shared<FakeAddOnStore>();
  // "busy" is the id that FakeAddOnStore refuses to remove, so one test covers both outcomes.
  store->Installed = {"faces", "busy"};
  const auto files = std::make_shared<std::vector<AddOnFile>>();
  auto addOns = std::make_shared<AddOns>(
      std::vector<AddOn>{{"faces", "Face finder", "1", files}, {"busy", "Busy model", "1", files}}, store,
      std::make_shared<NoDownloads>(), ui_, pool_);
  vm_->SetAddOns(addOns);
  window_->Attach(vm_, cameraEngine_);
  Click("RailSettings");
  // Buttons are named after the add-on's display name, space included, not after its id.
  ASSERT_TRUE(Shows("RemoveAddOnFace finder"));
  ClickInPage("RemoveAddOnFace finder");
  EXPECT_FALSE(Shows("RemoveAddOnFace finder"));
  EXPECT_FALSE(store->Installed.contains("faces"));
  EXPECT_TRUE(Read("AddOnStatusFace finder", "text").toString().endsWith("Not installed"));

  // The store throws here. The error has to end as a message on the page, and the row keeps its
  // remove button because the add-on is still installed.
  ClickInPage("RemoveAddOnBusy model");
  EXPECT_TRUE(Shows("RemoveAddOnBusy model"));
  EXPECT_TRUE(Shows("AddOnMessage"));
  EXPECT_EQ(Read("AddOnMessage", "text").toString(),
            "Could not remove Busy model: it is in use. Restart Pelmorant, then remove it before using it.");
}

TEST_F(SettingsPageTest, RestartToUpdateShowsAndActsOnlyWhenAnUpdateIsReady) {
  MainViewModel& vm = OnSettings();
  int restarts = 0;
  // The handler counts in a local variable, so it is unsubscribed at the end, before that variable
  // goes out of scope while the view model lives on.
  const auto token = vm.RestartToUpdateRequested.Subscribe([&] { ++restarts; });
  EXPECT_FALSE(Shows("RestartToUpdateButton"));
  EXPECT_FALSE(Shows("UpdateNotice"));
  // A hidden button cannot be clicked, so the handler is called directly. It has to check for
  // itself that an update is ready, and the count stays 0.
  window_->Settings().OnRestartToUpdateClick();
  EXPECT_EQ(restarts, 0);
  vm.RestartToUpdateRequested.Unsubscribe(token);
}

TEST_F(SettingsPageTest, OpeningAMissingSnapshotFolderMakesItThenOpensIt) {
  MainViewModel& vm = OnSettings();
  // The test does not create this path, so the click has to make the missing parents as well.
  const fs::path folder = folder_ / "home" / "Pictures" / "Pelmorant";
  vm.SetSnapshotFolder(folder.string());
  std::vector<std::string> opened;
  // Records the path instead of opening a file manager. One entry at the end means that the folder
  // was opened exactly once.
  window_->Settings().SetFolderOpener([&](const std::string& path) { opened.push_back(path); });
  ClickInPage("ChangeSnapshotFolderButton");  // the picker starts; it is cancelled with the window
  ClickInPage("OpenSnapshotFolderButton");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(opened, std::vector<std::string>{folder.string()});
}

TEST_F(SettingsPageTest, AFolderThatCannotBeMadeIsReported) {
  MainViewModel& vm = OnSettings();
  std::vector<std::string> opened;
  window_->Settings().SetFolderOpener([&](const std::string& path) { opened.push_back(path); });
  // A parent the user may not write to (as root only the kernel's own folders refuse).
  fs::path refusing = folder_ / "locked";
  fs::create_directories(refusing);
  // Without the write bit the folder can be read and entered, but nothing can be made in it.
  fs::permissions(refusing, fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() == 0) refusing = "/sys";
  const std::string denied = (refusing / "Snapshots").string();
  // A path that leads through a regular file fails for another reason than a missing permission,
  // and it gets the other message below.
  WriteText(folder_ / "file", "not a folder");
  const std::string underFile = (folder_ / "file" / "Snapshots").string();
  struct Case {
    std::string Folder;
    std::string Prefix;
  };
  for (const Case& each :
       {Case{denied, "Could not open " + denied + ": "}, Case{underFile, "Opening the Snapshot folder failed: "}}) {
    // Clears the last message, so the second case cannot pass on the first one's error.
    vm.SetErrorMessage(std::nullopt);
    vm.SetSnapshotFolder(each.Folder);
    ClickInPage("OpenSnapshotFolderButton");
    ASSERT_TRUE(vm.ErrorMessage()) << each.Folder;
    EXPECT_TRUE(vm.ErrorMessage()->starts_with(each.Prefix)) << *vm.ErrorMessage();
  }
  // Neither folder could be made, so the opener must not have been called.
  EXPECT_TRUE(opened.empty());
  // Gives back the write permission so that the test's folder can be cleaned up. It names "locked"
  // itself, because as root `refusing` is /sys.
  fs::permissions(folder_ / "locked", fs::perms::owner_all);
}

TEST_F(SettingsPageTest, EverySectionShowsInTheLightAndTheDarkLook) {
  MainViewModel& vm = OnSettings();
  // Mode 1 is the light look and 2 the dark one. Each section gets its own picture, such as
  // settings-folders-dark.
  for (const auto& [mode, look] : {std::pair{1, "light"}, std::pair{2, "dark"}}) {
    vm.SetAppearanceModeIndex(mode);
    for (const QString& section : SettingsPage::Sections()) {
      window_->Settings().ShowSettingsSection(section);
      // Waits for the scrolling to end, so the picture is not taken half way; the position itself
      // is not needed.
      ScrolledTo();
      const QImage picture = Picture(("settings-" + section.toLower().toStdString() + "-" + look).c_str());
      EXPECT_FALSE(picture.isNull());
    }
  }
}

// The recordings folder's lines over a fake capture service, in a home whose Videos folder is
// "Films" (user-dirs).
class RecordingsFolderTest : public SettingsPageTest {
 protected:
  // Runs after the members below are built, so films_ is set and HOME already points to the test's
  // home. $HOME/Films in the written file therefore means films_.
  RecordingsFolderTest() {
    fs::create_directories(films_);
    WriteText(folder_ / "config" / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Films\"\n");
    // Set before a test attaches the view model. The fake's folder, "recordings", is the default
    // that the page shows until another one is chosen.
    screenCapture_ = std::make_shared<testing::FakeScreenCapture>(*ui_, (folder_ / "recordings").string());
  }
  // Qt's own folder picker once it is open over the window.
  QObject* OpenPicker() const { return MainWindowScene::OpenPicker("QQuickFolderDialogImpl"); }

  fs::path films_ = folder_ / "home" / "Films";
  // The base fixture is built before these variables are set, so they hold only for what is read
  // later, such as when the view model is attached.
  testing::ScopedEnvironment home_{{"HOME", (folder_ / "home").string()},
                                   {"XDG_CONFIG_HOME", (folder_ / "config").string()}};
};

TEST_F(RecordingsFolderTest, TheLineAndNoticeFollowTheFolderAndDefaultShowsOnlyWhenOneIsChosen) {
  MainViewModel& vm = OnSettings();
  EXPECT_EQ(Read("RecordingsFolderText", "text").toString().toStdString(), (folder_ / "recordings").string());
  EXPECT_FALSE(Shows("DefaultRecordingsFolderButton"));
  EXPECT_FALSE(Shows("SettingsRecordingsFolderNotice"));

  const fs::path chosen = folder_ / "chosen";
  fs::create_directories(chosen);
  vm.ChooseScreenRecordingsFolder(chosen.string());
  Settle();
  EXPECT_EQ(Read("RecordingsFolderText", "text").toString().toStdString(), chosen.string());
  ASSERT_TRUE(Shows("DefaultRecordingsFolderButton"));
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(Item("DefaultRecordingsFolderButton"))
                  ->text(QAccessible::Name)
                  .startsWith("Save screen recordings to "));

  // With the chosen folder gone, asking for a usable one raises the notice. The call is made for
  // that effect, so its result is dropped.
  fs::remove(chosen);
  vm.UsableScreenRecordingsFolder();
  Settle();
  // Must hold before the notice is dereferenced below.
  ASSERT_TRUE(vm.ScreenRecordingsFolderNotice());
  EXPECT_TRUE(Shows("SettingsRecordingsFolderNotice"));
  EXPECT_EQ(Read("SettingsRecordingsFolderNotice", "text").toString().toStdString(),
            *vm.ScreenRecordingsFolderNotice());
  // The Recording tab is not open here, but its item exists and its text can be read.
  EXPECT_EQ(Read("RecordingsFolderNotice", "text"), Read("SettingsRecordingsFolderNotice", "text"))
      << "the Recording tab's notice says the same";
  for (const auto& [mode, look] : {std::pair{1, "light"}, std::pair{2, "dark"}}) {
    vm.SetAppearanceModeIndex(mode);
    window_->Settings().ShowSettingsSection("Folders");
    ScrolledTo();
    EXPECT_FALSE(Picture((std::string("settings-folders-recordings-") + look).c_str()).isNull());
  }

  // Going back to the default drops the choice and the notice about it together, so the button
  // hides itself too.
  ClickInPage("DefaultRecordingsFolderButton");
  EXPECT_FALSE(vm.IsScreenRecordingsFolderChosen());
  EXPECT_FALSE(Shows("DefaultRecordingsFolderButton"));
  EXPECT_FALSE(Shows("SettingsRecordingsFolderNotice"));
}

TEST_F(RecordingsFolderTest, ChooseStartsInTheVideosFolderAndCancellingStoresNothing) {
  MainViewModel& vm = OnSettings();
  // The file may not exist before something is stored. Both reads then give an empty string, so
  // the comparison holds with or without it.
  const auto appJson = [this] { return fs::exists(folder_ / "app.json") ? testing::ReadText(folder_ / "app.json") : ""; };
  const std::string stored = appJson();
  ClickInPage("ChooseRecordingsFolderButton");
  QObject* picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  // The picker starts in the Videos folder named in user-dirs, not in the current "recordings"
  // folder.
  EXPECT_EQ(picker->property("currentFolder").toUrl().toLocalFile().toStdString(), films_.string());
  // Stands for the Cancel button. Neither the view model nor app.json may change after it.
  QMetaObject::invokeMethod(picker, "reject");
  Settle();
  EXPECT_FALSE(vm.IsScreenRecordingsFolderChosen());
  EXPECT_EQ(appJson(), stored);

  ClickInPage("ChooseRecordingsFolderButton");
  // The picker is looked up again after the second click instead of using the earlier pointer.
  picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  // Selecting and accepting by hand replaces the user's clicks in the dialog. The choice may reach
  // the view model only through later events, so the test waits for it.
  picker->setProperty("selectedFolder", QUrl::fromLocalFile(QString::fromStdString(films_.string())));
  QMetaObject::invokeMethod(picker, "accept");
  EXPECT_TRUE(RunEventsUntil([&] { return vm.IsScreenRecordingsFolderChosen(); }));
  EXPECT_EQ(vm.ScreenRecordingsFolder(), films_.string());
}

}  // namespace
}  // namespace pelmorant
