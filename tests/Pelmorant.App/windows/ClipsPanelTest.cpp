/*
 * Exercises the clips tab through the real main window: importing, selecting, renaming, deleting
 * and recording, by mouse, by keyboard and through dialogs. The fixture points the home folder
 * into the test's temporary folder, so the file picker opens there. Actions are started in the
 * window and their results are read from the view model, the rows and the accessible texts. Much
 * of the work ends later, so the tests wait for a row, a dialog or the end of ClipsBusy before
 * they go on.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QQuickItem>
#include <QUrl>
#include <memory>
#include <string>

#include "Pelmorant.App/windows/MainWindowScene.h"
#include "support/ScopedEnvironment.h"

namespace pelmorant {
namespace {

using testing::AccessibleText;
using testing::RunEventsUntil;

class ClipsPanelTest : public testing::MainWindowScene {
 protected:
  // Sends the press and the release to the window, which passes them to the item with focus. Tests
  // therefore set the focus before they call this.
  void Key(int key) const {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &release);
    Settle();
  }
  // The open dialog's name field, once it shows.
  QQuickItem* DialogField() const {
    // The result of the wait is not used here. The visibility is asked again below, so a dialog
    // that never opens gives nullptr, which callers have to check.
    RunEventsUntil([&] { return Shows("AppDialogField"); });
    return Shows("AppDialogField") ? Item("AppDialogField") : nullptr;
  }
  // The primary button stands for the whole dialog, so this serves dialogs with and without a name
  // field.
  bool DialogOpen() const { return Shows("AppDialogPrimaryButton"); }
  // A click on the row's name, left of its buttons.
  void ClickRow(const char* name) const {
    QQuickItem* row = Item(name);
    ASSERT_NE(row, nullptr) << name;
    Window().grabWindow();
    // 24 pixels from the left edge at half the row's height lands on the name. The row's middle or
    // right side could hit a button instead.
    const QPointF at = row->mapToScene(QPointF(24, row->height() / 2));
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    Settle();
  }
  // The list's rows are made when the window lays itself out.
  bool RowShows(const char* name) const {
    Window().grabWindow();
    return Shows(name);
  }
  // The Videos folder is looked up through these variables, and both lead into folder_. folder_
  // belongs to the base class, so it already exists when this member is initialised.
  testing::ScopedEnvironment home_{{"HOME", folder_.Path().string()},
                                   {"XDG_CONFIG_HOME", (folder_ / ".config").string()}};
};

TEST_F(ClipsPanelTest, ImportTakesTheVideoChosenInThePicker) {
  MainViewModel& vm = Attached();
  const std::filesystem::path video = folder_ / "Videos" / "Beach.mp4";
  std::filesystem::create_directories(video.parent_path());
  // The clip takes its name from the file, so Beach.mp4 has to appear as the row Beach.
  std::filesystem::copy_file(ClipFile("Beach"), video);
  Click("ImportButton");
  QObject* picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->property("currentFolder").toUrl().toLocalFile().toStdString(), (folder_ / "Videos").string());
  EXPECT_TRUE(picker->property("nameFilters").toStringList().join(";").contains("*.mp4 *.mov *.m4v *.wmv *.avi *.mkv"));
  // Stands in for the user's choice: the file is set on the dialog, then accept is invoked as its
  // Open button would do.
  picker->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString(video.string())));
  QMetaObject::invokeMethod(picker, "accept");
  // Waits for both conditions, since the row alone does not tell that the import has finished its
  // work.
  ASSERT_TRUE(RunEventsUntil([&] { return Row("Beach") != nullptr && !vm.ClipsBusy(); }));
  EXPECT_TRUE(RowShows("ClipRowBeach"));
  EXPECT_EQ(AccessibleText(Item("ClipRowBeach"), QAccessible::Name), "Beach, 0:01");
}

TEST_F(ClipsPanelTest, AClickOnARowSelectsItsClipOnlyWhileLive) {
  MainViewModel& vm = AttachedWithClip("Wave");
  ImportClip("Beach");
  ASSERT_TRUE(RowShows("ClipRowBeach"));
  ClickRow("ClipRowBeach");
  ASSERT_TRUE(RunEventsUntil([&] { return vm.SelectedClip() && vm.SelectedClip()->Name == "Beach"; }));
  // Asked again because it also renders the window, so the row exists and is up to date when its
  // properties are read.
  ASSERT_TRUE(RowShows("ClipRowBeach"));
  EXPECT_TRUE(Read("ClipRowBeach", "highlighted").toBool());
  EXPECT_TRUE(Shows("ClipSelectedIconBeach"));
  EXPECT_FALSE(Shows("ClipSelectedIconWave"));
  EXPECT_FALSE(Shows("ClipSelectionCaption"));

  Tick();
  vm.Switch();
  Tick();
  // Checks only that Live has been left, which is what should block the selection, whichever state
  // follows it.
  ASSERT_NE(vm.State(), SwitchState::Live);
  ASSERT_TRUE(RowShows("ClipRowWave"));
  ClickRow("ClipRowWave");
  // Lets any work the click may have started finish first. Without this a wrong selection could
  // arrive after the checks.
  Run(vm.PendingWork());
  ASSERT_TRUE(RowShows("ClipRowWave"));
  EXPECT_EQ(vm.SelectedClip()->Name, "Beach") << "not while the Stand-In is shown";
  EXPECT_TRUE(Read("ClipRowBeach", "highlighted").toBool());
  EXPECT_FALSE(Read("ClipRowWave", "highlighted").toBool());
  EXPECT_TRUE(Shows("ClipSelectionCaption"));
  EXPECT_EQ(Read("ClipSelectionCaption", "text").toString(), "Switch to Live to choose a different Clip.");
}

TEST_F(ClipsPanelTest, F2OnTheFocusedRowRenamesAndTheSameNameWithSpacesRenamesNothing) {
  MainViewModel& vm = AttachedWithClip("Wave");
  // Kept to compare identity later: the same object afterwards means the list was not rebuilt.
  const std::shared_ptr<ClipItemViewModel> before = Row("Wave");
  Item("ClipRowWave")->forceActiveFocus();
  Key(Qt::Key_F2);
  QQuickItem* field = DialogField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->property("selectedText").toString(), "Wave") << "the whole name selected";
  EXPECT_EQ(AccessibleText(field, QAccessible::Name), "New Clip name");
  // Without the outer spaces this is the name the clip already has, so confirming it must count as
  // no change.
  field->setProperty("text", "  Wave  ");
  Key(Qt::Key_Return);
  ASSERT_TRUE(RunEventsUntil([&] { return !DialogOpen(); }));
  EXPECT_EQ(Row("Wave"), before) << "nothing renamed: the list was not made again";

  Click("RenameClipWave");
  field = DialogField();
  ASSERT_NE(field, nullptr);
  // The spaces are dropped here too: the row is looked up as Sunset, and the single item left
  // shows a rename and not a copy.
  field->setProperty("text", " Sunset ");
  Click("AppDialogPrimaryButton");
  ASSERT_TRUE(RunEventsUntil([&] { return Row("Sunset") != nullptr; }));
  EXPECT_EQ(vm.Clips()->Items().size(), 1u);
}

TEST_F(ClipsPanelTest, DeleteAsksFirstAndOnlyTheDeleteButtonDeletes) {
  MainViewModel& vm = AttachedWithClip("Wave");
  Click("DeleteClipWave");
  ASSERT_TRUE(RunEventsUntil([&] { return DialogOpen(); }));
  EXPECT_EQ(Read("AppDialogTitle", "text").toString(), "Delete \"Wave\"?");
  EXPECT_EQ(Read("AppDialogContent", "text").toString(),
            "The Clip and its video file are deleted. This cannot be undone.");
  Picture("clips-delete-dialog");
  Key(Qt::Key_Return);  // Cancel is the default button
  ASSERT_TRUE(RunEventsUntil([&] { return !DialogOpen(); }));
  EXPECT_NE(Row("Wave"), nullptr);

  // Focus goes back to the row after the dialog, because the Delete key acts on the row that holds
  // the focus.
  Item("ClipRowWave")->forceActiveFocus();
  Key(Qt::Key_Delete);
  ASSERT_TRUE(RunEventsUntil([&] { return DialogOpen(); }));
  Click("AppDialogPrimaryButton");
  // An empty list alone is not enough. ClipsBusy must also end, so the deletion is over before the
  // window is torn down.
  ASSERT_TRUE(RunEventsUntil([&] { return vm.Clips()->Items().empty() && !vm.ClipsBusy(); }));
}

TEST_F(ClipsPanelTest, F2AndDeleteOutsideARowDoNothing) {
  AttachedWithClip("Wave");
  // The rename button sits inside the row, so this also covers focus on a row's child, which must
  // not count as focus on the row.
  for (const char* outside : {"RenameClipWave", "RecordButton"}) {
    SCOPED_TRACE(outside);
    Item(outside)->forceActiveFocus();
    Key(Qt::Key_F2);
    Key(Qt::Key_Delete);
    EXPECT_FALSE(DialogOpen());
  }
  EXPECT_NE(Row("Wave"), nullptr);
}

TEST_F(ClipsPanelTest, RecordReadsStopWhileAClipRecords) {
  MainViewModel& vm = Attached();
  Tick();
  EXPECT_EQ(Read("RecordButton", "text").toString(), "Record");
  EXPECT_FALSE(Shows("RecordingTime"));
  Click("RecordButton");
  ASSERT_TRUE(RunEventsUntil([&] { return vm.IsRecording(); }));
  Settle();
  EXPECT_EQ(Read("RecordButton", "text").toString(), "Stop");
  // The spoken name differs from the visible text: the button shows Stop but is announced as Stop
  // recording.
  EXPECT_EQ(AccessibleText(Item("RecordButton"), QAccessible::Name), "Stop recording");
  EXPECT_TRUE(Shows("RecordingTime"));
  for (int frame = 0; frame < 10; ++frame) Tick();
  Click("RecordButton");
  // Recording ends before the clip work need be over, so both are awaited before the button's
  // label is read again.
  ASSERT_TRUE(RunEventsUntil([&] { return !vm.IsRecording() && !vm.ClipsBusy(); }));
  Settle();
  EXPECT_EQ(Read("RecordButton", "text").toString(), "Record");
  EXPECT_EQ(AccessibleText(Item("RecordButton"), QAccessible::Name), "Record");
  EXPECT_FALSE(Shows("RecordingTime"));
}

TEST_F(ClipsPanelTest, WithoutASelectedClipTheSwitchIsDisabledAndSaysWhy) {
  Attached();
  Tick();
  EXPECT_FALSE(Read("SwitchButton", "enabled").toBool());
  EXPECT_TRUE(Shows("SwitchUnavailableReason"));
  EXPECT_EQ(Read("SwitchUnavailableReason", "text").toString(), "Select a Clip first.");
  // The reason is also the disabled button's accessible description, so a screen reader gives the
  // same explanation as the visible text.
  EXPECT_EQ(AccessibleText(Item("SwitchButton"), QAccessible::Description), "Select a Clip first.");
  Picture("clips-no-clip");
}

TEST_F(ClipsPanelTest, TheTabShowsInTheLightAndTheDarkLook) {
  MainViewModel& vm = AttachedWithClip("Wave");
  ImportClip("Beach");
  Tick();
  for (const auto& [mode, look] : {std::pair{1, "light"}, std::pair{2, "dark"}}) {
    vm.SetAppearanceModeIndex(mode);
    Tick();
    EXPECT_FALSE(Picture((std::string("clips-tab-") + look).c_str()).isNull());
    // Measured in each look, so a list that grows wider than the side panel is noticed in either.
    EXPECT_LE(Read("ClipList", "width").toDouble(), Read("ClipsSidePanel", "width").toDouble()) << "fits its panel";
  }
}

}  // namespace
}  // namespace pelmorant
