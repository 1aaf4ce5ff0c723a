/*
 * Drives the Video tab's side panel in a real main window, covering projects, footage, export and
 * shrinking, with fakes for the edit engine, the shrinker and the screen capture. OnVideo hands
 * the fakes to a new view model, attaches it and usually opens the tab; helpers that read the
 * project or the footage need that call first. Tests then send clicks, keys, picker results and
 * drags, let the events run, and compare the elements shown with the view model's state. Where a
 * fake holds an export or a thumbnail, the test decides when it finishes. A case that needs
 * another starting state builds a second scene inside the same test.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/windows/MainWindowScene.h"
#include "Pelmorant.App/windows/VideoSidePage.h"
#include "model/edit/Timeline.h"
#include "support/FakeEditEngine.h"
#include "support/FakeScreenCapture.h"
#include "support/FakeVideoShrinker.h"
#include "support/ScopedEnvironment.h"
#include "viewmodels/edit/EditProjectItem.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::FakeEditEngine;
using testing::FakeScreenCapture;
using testing::FakeVideoShrinker;
using testing::AccessibleText;
using testing::RunEventsUntil;

// Public: a table case runs in a scene of its own (VideoSideScene).
class VideoSidePageTest : public testing::MainWindowScene {
 public:
  using MainWindowScene::Item;
  using MainWindowScene::Read;
  using MainWindowScene::Settle;
  using MainWindowScene::Shows;
  using MainWindowScene::vm_;
  using MainWindowScene::Window;

  VideoSidePageTest() {
    // Video and Song write into this folder, so it has to exist before a test calls them.
    fs::create_directories(recordings_);
    // Put in place before OnVideo makes the view model, so that a request to show a file in its
    // folder ends up in the fake's `revealed` list.
    screenCapture_ = capture_;
  }

  // The view model over the editor's fakes, attached, with the Video tab shown (which opens a
  // project) unless `showVideo` is false.
  MainViewModel& OnVideo(bool showVideo = true) {
    MakeViewModel();
    // The fakes go in before Attach, so the window meets a view model that already has its engine
    // and shrinker.
    vm_->SetEditEngine(editEngine_);
    vm_->SetVideoShrinker(shrinker_);
    window_->Attach(vm_, cameraEngine_);
    Settle();
    // Without the click no project gets opened, which is how tests reach the state where
    // OpenEditProject is null.
    if (showVideo) {
      Click("RailVideo");
      Window().grabWindow();
    }
    return *vm_;
  }
  // A small video made with ffmpeg in the recordings folder.
  fs::path Video(const std::string& name) {
    // The file name ends up in the element names: Video("Beach") gives a row called
    // EditFootageRowBeach.mp4.
    const fs::path path = recordings_ / (name + ".mp4");
    testing::MakeNumberedClip(path, 15);
    return path;
  }
  // A 95 s sound file in the recordings folder, as the engine reads it.
  fs::path Song() {
    const fs::path path = recordings_ / "Song.mp3";
    testing::WriteText(path, "mp3");
    // The file holds just three letters; its kind and length come from this entry, which is keyed
    // by the exact path text. Calling Song again rewrites the same file and entry.
    editEngine_->Probes[path.string()] = FakeEditEngine::Sound(95);
    return path;
  }
  // The footage file goes away; the list shows it missing.
  void Remove(const fs::path& path) {
    fs::remove(path);
    // The view model is told to look at the files again, and the render then brings the list up to
    // date before the test reads it.
    vm_->RefreshEditFootage();
    Window().grabWindow();
  }
  void Add(const std::vector<fs::path>& paths) {
    std::vector<std::string> texts;
    for (const fs::path& path : paths) texts.push_back(path.string());
    // With false the files become footage but are not put on the timeline, so a test that needs
    // segments places them itself.
    Run(vm_->AddEditFootageAsync(texts, false));
    Window().grabWindow();
  }
  std::size_t FootageCount() const { return vm_->EditFootage()->Count(); }
  // Counts picture and sound separately, so one placed video with sound adds two. Needs an open
  // project.
  std::size_t SegmentCount() const { return Timeline::Items(vm_->OpenProject()->Segments).size(); }
  std::string OpenName() const { return vm_->OpenEditProject() ? vm_->OpenEditProject()->Name : ""; }

  void Key(int key) const {
    // Sends press and release to the window, which passes them to the item with the focus. A test
    // therefore focuses its target first.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier);
      QCoreApplication::sendEvent(&Window(), &event);
    }
    Settle();
  }
  // Whether the named element is enabled, also one inside a closed menu or flyout.
  bool Enabled(const char* name) const {
    QQuickItem* item = Item(name);
    if (!item) item = Window().findChild<QQuickItem*>(QString::fromLatin1(name));
    EXPECT_NE(item, nullptr) << name;
    // isEnabled also reflects the parents, so a control inside a disabled group reads as disabled.
    // A missing element fails the test and reads as false.
    return item && item->isEnabled();
  }
  bool DialogOpen() const { return Shows("AppDialogPrimaryButton"); }
  QString DialogTitle() const { return Read("AppDialogTitle", "text").toString(); }
  void CloseDialog() const {
    Click("AppDialogCloseButton");
    // The dialog may take a while to go, so the events run until its button is no longer shown.
    // Otherwise a following key press could still meet the dialog.
    EXPECT_TRUE(RunEventsUntil([&] { return !DialogOpen(); }));
  }
  // The footage list focused on its row `index`.
  void FocusRow(int index) const {
    QQuickItem* list = Item("EditFootageList");
    // The row is made current before the list takes the focus, so the next key acts on that row.
    list->setProperty("currentIndex", index);
    list->forceActiveFocus();
    Settle();
  }
  // The picker chooses `files` (the running picker item's own outcome, as Qt's dialog picks one).
  void Choose(const std::vector<fs::path>& files) const {
    ASSERT_NE(OpenPicker(), nullptr);
    QVariantList urls;
    for (const fs::path& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    for (QObject* object : Window().findChildren<QObject*>()) {
      // The running picker is recognised by its signal's signature, not by a name. The first
      // object that has the signal emits it with the files, and the search stops there.
      if (object->metaObject()->indexOfSignal("chosen(QVariant)") >= 0) {
        QMetaObject::invokeMethod(object, "chosen", Q_ARG(QVariant, QVariant(urls)));
        return;
      }
    }
    // Reached when no object has the signal; without this failure a test expecting no change would
    // pass although nothing had been chosen.
    ADD_FAILURE() << "no picker runs";
  }

  // A drag from another program over the footage list: whether it was taken, and with what.
  struct Offer {
    bool Accepted = false;
    Qt::DropAction Action = Qt::IgnoreAction;
  };
  // As Qt hands on an offer: an enter, then a move, whose answer goes back to the program.
  Offer Enter(QMimeData& data, Qt::DropActions actions) const {
    // Rendered first so that the list has its final place when its centre is worked out.
    Window().grabWindow();
    QQuickItem* list = Item("EditFootageList");
    const QPoint at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &move);
    // The answer is taken from the move, so a list that accepts the enter but refuses the move
    // counts as refusing.
    return {move.isAccepted(), move.dropAction()};
  }
  Offer Drop(QMimeData& data, Qt::DropActions actions) const {
    // Meant to follow an accepted Enter, and aims at the same point, the centre of the list.
    QQuickItem* list = Item("EditFootageList");
    const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    QDropEvent event(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &event);
    return {event.isAccepted(), event.dropAction()};
  }
  void Leave() const {
    // Ends the offer. The tests call it after refused offers too, so that the next Enter starts
    // from a list with no drag over it.
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(&Window(), &event);
    Settle();
  }

  // Points the home and configuration folders into the test's own folder, so paths built from them
  // stay there; the shrink test relies on this for its Videos folder.
  testing::ScopedEnvironment home_{{"HOME", folder_.Path().string()},
                                   {"XDG_CONFIG_HOME", (folder_ / ".config").string()}};
  // Must stay above `capture_`, whose initialiser reads it: members are initialised in the order
  // they are declared.
  fs::path recordings_ = folder_ / "recordings";
  std::shared_ptr<FakeScreenCapture> capture_ = std::make_shared<FakeScreenCapture>(*ui_, recordings_.string());
  std::shared_ptr<FakeEditEngine> editEngine_ = std::make_shared<FakeEditEngine>(*ui_);
  std::shared_ptr<FakeVideoShrinker> shrinker_ = std::make_shared<FakeVideoShrinker>(*ui_);
};

// Another window over its own view model, for a case that needs a fresh start.
struct VideoSideScene final : VideoSidePageTest {
  // gtest declares TestBody pure virtual, so an empty one is needed to create the scene as a plain
  // local object. gtest does not run such an object and calls neither SetUp nor TearDown on it, so
  // preparation belongs in the constructors and OnVideo.
  void TestBody() override {}
};

TEST_F(VideoSidePageTest, BeforeAttachTheStatusAndCommandsFallBackAndTheFixedTextsShow) {
  // No view model is attached in this test, so the main content is made visible by hand before the
  // rail can be clicked.
  Item("MainContent")->setVisible(true);
  Click("RailVideo");
  Window().grabWindow();
  ASSERT_TRUE(Shows("VideoSidePanel"));
  for (const char* hidden : {"EditExportStatusPanel", "ShrinkStatusPanel", "EditExportOpenFolderButton",
                             "ShrunkShowInFolderButton", "EditExportEstimate", "EditFootageDropCaption"}) {
    EXPECT_FALSE(Shows(hidden)) << hidden;
  }
  for (const char* disabled : {"EditAddFootageButton", "EditExportButton", "EditExportStartButton",
                               "EditRenameProject", "EditDeleteProject", "EditShrinkVideo"}) {
    EXPECT_FALSE(Enabled(disabled)) << disabled;
  }
  EXPECT_EQ(Read("EditFootageNote", "text").toString(), "Or drop video and sound files on the list.");
  EXPECT_EQ(Read("EditFootageNoteTip", "text").toString(),
            "They stay where they are on your computer. Double-click or Enter places one at the end of the timeline; "
            "Delete removes one from the Project; Enter locates a missing one.");
  EXPECT_EQ(VideoSidePage::ExportTip(), "Export the open Project to an MP4 in Videos/Pelmorant");
  // A handler without a view model does nothing.
  window_->VideoSide().OnNewProjectClick();
  // False means the key was not handled, so it stays with the picker.
  EXPECT_FALSE(window_->VideoSide().OnProjectPickerKeyDown(Qt::Key_F2, false));
  // The offer has files and allows linking; it is refused because there is no view model.
  EXPECT_EQ(window_->VideoSide().FootageDropAction(Qt::LinkAction, true), Qt::IgnoreAction);
}


// The side page's edge cases: what shows and what is enabled in each state.
TEST_F(VideoSidePageTest, EachStateShowsItsControls) {
  struct Case {
    const char* Name;
    // Brings a fresh scene into the state under test; the lists after it name the elements to
    // check there.
    std::function<void(VideoSidePageTest&)> Arrange;
    std::vector<const char*> Shown;
    std::vector<const char*> Hidden;
    std::vector<const char*> Enabled;
    std::vector<const char*> Disabled;
    // Texts, and screen reader names, that show.
    std::vector<std::pair<const char*, QString>> Texts = {};
    std::vector<std::pair<const char*, QString>> Names = {};
  };
  const std::vector<Case> cases = {
      {"no project open",
       [](VideoSidePageTest& t) { t.OnVideo(false); },
       {},
       {"EditExportStatusPanel"},
       {"EditNewProject"},
       {"EditRenameProject", "EditDeleteProject", "EditExportButton", "EditAddFootageButton"}},
      {"a missing sound file",
       [](VideoSidePageTest& t) {
         t.OnVideo();
         t.Add({t.Song()});
         // Song writes the same path again before Remove deletes it, so the file that goes missing
         // is the one just added.
         t.Remove(t.Song());
       },
       {"EditLocateFootageSong.mp3", "EditFootageMissingIconSong.mp3"},
       {"EditFootageSoundIconSong.mp3"},
       {"EditRenameProject", "EditDeleteProject", "EditAddFootageButton"},
       {},
       {{"EditFootageDetailSong.mp3", "Missing: the file has moved or been deleted"}},
       {{"EditLocateFootageSong.mp3", "Locate Song.mp3"}, {"EditFootageRowSong.mp3", "Song.mp3, missing"}}},
      {"a present sound file",
       [](VideoSidePageTest& t) {
         t.OnVideo();
         // The 95 seconds from Song must read as 1:35, one minute and 35 seconds, in both the
         // detail text and the accessible name.
         t.Add({t.Song()});
       },
       {"EditFootageSoundIconSong.mp3"},
       {"EditLocateFootageSong.mp3", "EditFootageMissingIconSong.mp3"},
       {},
       {},
       {{"EditFootageDetailSong.mp3", "Sound, 1:35"}},
       {{"EditFootageRowSong.mp3", "Song.mp3, sound, 1:35"}}},
      {"shrinking the export off keeps the options but disables them",
       [](VideoSidePageTest& t) {
         t.OnVideo();
         // The options are chosen while shrinking is on and only then is it turned off, so the
         // three controls hold real choices when they are checked as disabled.
         t.vm_->SetShrinkEditExport(true);
         t.vm_->SetShrinkResolutionIndex(2);
         t.vm_->SetShrinkFitUnderMb(25);
         t.vm_->SetShrinkEditExport(false);
         t.Settle();
       },
       {},
       {},
       {"EditExportShrinkBox"},
       {"EditExportResolutionPicker", "EditExportQualityPicker", "EditExportSizeLimitBox"}},
      {"a running export",
       [](VideoSidePageTest& t) {
         t.OnVideo();
         // Set before ExportEdit, so the export is still running when the panel is checked.
         t.editEngine_->HoldExports = true;
         t.Add({t.Video("Beach")});
         // An export needs something on the timeline, and Add has only listed the clip.
         t.vm_->PlaceEditFootage(*t.vm_->EditFootage()->Items().front());
         ASSERT_TRUE(t.vm_->ExportEdit());
         t.Settle();
       },
       {"EditExportStatusPanel", "EditExportProgress", "EditExportCancelButton"},
       {"EditExportOpenFolderButton"},
       {},
       {"EditExportButton", "EditExportStartButton"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    // Each case gets its own window and view model, so no project, footage or option carries over
    // from the case before.
    VideoSideScene scene;
    test.Arrange(scene);
    for (const char* name : test.Shown) EXPECT_TRUE(scene.Shows(name)) << name;
    for (const char* name : test.Hidden) EXPECT_FALSE(scene.Shows(name)) << name;
    for (const char* name : test.Enabled) EXPECT_TRUE(scene.Enabled(name)) << name;
    for (const char* name : test.Disabled) EXPECT_FALSE(scene.Enabled(name)) << name;
    for (const auto& [name, text] : test.Texts) EXPECT_EQ(scene.Read(name, "text").toString(), text) << name;
    for (const auto& [name, text] : test.Names) {
      EXPECT_EQ(AccessibleText(scene.Item(name), QAccessible::Name), text) << name;
    }
    // The running export case leaves its export held; it is finished here, before the scene is
    // destroyed at the end of the loop body.
    if (scene.editEngine_->HeldExports() > 0) scene.editEngine_->FinishExport();
  }
}

TEST_F(VideoSidePageTest, ThePickerFollowsTheOpenProjectAndOpensOnlyTheChosenOne) {
  MainViewModel& vm = OnVideo();
  // Showing the tab opened this project; the test did not create it.
  ASSERT_EQ(OpenName(), "Untitled");
  EXPECT_EQ(Read("EditProjectPicker", "displayText").toString(), "Untitled");
  // Another project added and one renamed meanwhile: the open one stays open and shown.
  vm.NewEditProject("Zebra");
  // A new project opens at once, so Apple, made last, is the open one.
  vm.NewEditProject("Apple");
  ASSERT_EQ(OpenName(), "Apple");
  // The rows are Apple, Untitled, Zebra, so back() is Zebra. Renamed, it moves to the front and
  // pushes Apple from index 0 to 1; a picker that kept the index instead of the project would now
  // show Aardvark.
  vm.RenameEditProject(*vm.EditProjects()->Items().back(), "Aardvark");  // "Zebra" sorts first now
  Settle();
  EXPECT_EQ(OpenName(), "Apple");
  EXPECT_EQ(Read("EditProjectPicker", "currentIndex").toInt(), 1);
  EXPECT_EQ(Read("EditProjectPicker", "displayText").toString(), "Apple");
  // The user's choice opens that project.
  QMetaObject::invokeMethod(Item("EditProjectPicker"), "activated", Q_ARG(int, 2));
  Settle();
  // Index 2 in Aardvark, Apple, Untitled.
  EXPECT_EQ(OpenName(), "Untitled");
  EXPECT_EQ(Read("EditProjectPicker", "currentIndex").toInt(), 2);
}

TEST_F(VideoSidePageTest, F2RenamesAndDeleteDeletesTheOpenProjectButKeysAreLeftToThePickerOtherwise) {
  MainViewModel& vm = OnVideo();
  Item("EditProjectPicker")->forceActiveFocus();
  Key(Qt::Key_F2);
  ASSERT_TRUE(RunEventsUntil([&] { return DialogOpen(); }));
  EXPECT_EQ(DialogTitle(), "Rename \"Untitled\"");
  QQuickItem* field = Item("AppDialogField");
  EXPECT_EQ(field->property("selectedText").toString(), "Untitled");
  EXPECT_EQ(AccessibleText(field, QAccessible::Name), "Project name");
  // The same name with spaces renames nothing: the rows are not made again.
  const std::shared_ptr<EditProjectItem> before = vm.EditProjects()->Items().front();
  field->setProperty("text", "  Untitled  ");
  Click("AppDialogPrimaryButton");
  ASSERT_TRUE(RunEventsUntil([&] { return !DialogOpen(); }));
  // Compares the pointers: the same row object shows that the list was not rebuilt, which equal
  // names alone would not prove.
  EXPECT_EQ(vm.EditProjects()->Items().front(), before);

  // Delete while the drop-down is open is the picker's.
  QMetaObject::invokeMethod(Item("EditProjectPicker")->property("popup").value<QObject*>(), "open");
  Settle();
  // The focus goes back to the picker after its popup opens, so the key reaches the picker and it
  // is the open popup that must hold the delete back.
  Item("EditProjectPicker")->forceActiveFocus();
  Key(Qt::Key_Delete);
  EXPECT_FALSE(DialogOpen());
  QMetaObject::invokeMethod(Item("EditProjectPicker")->property("popup").value<QObject*>(), "close");
  Settle();

  Item("EditProjectPicker")->forceActiveFocus();
  Key(Qt::Key_Delete);
  ASSERT_TRUE(RunEventsUntil([&] { return DialogOpen(); }));
  EXPECT_EQ(DialogTitle(), "Delete \"Untitled\"?");
  // The expected words come from the view model's own prompt for this row, so a change of wording
  // needs no edit here.
  EXPECT_EQ(Read("AppDialogContent", "text").toString().toStdString(), MainViewModel::EditProjectDeletePrompt(*before));
  CloseDialog();
  EXPECT_EQ(OpenName(), "Untitled");

  // Without an open project F2 and Delete do nothing here.
  VideoSideScene off;
  // A second scene, because this one already has a project open.
  off.OnVideo(false);
  ASSERT_EQ(off.vm_->OpenEditProject(), nullptr);
  off.Item("EditProjectPicker")->forceActiveFocus();
  off.Key(Qt::Key_F2);
  off.Key(Qt::Key_Delete);
  EXPECT_FALSE(off.DialogOpen());
}

TEST_F(VideoSidePageTest, FootageComesThroughThePickerAndKeysPlaceLocateAndRemoveIt) {
  MainViewModel& vm = OnVideo();
  const fs::path beach = Video("Beach");
  const fs::path waves = Video("Waves");
  for (const fs::path& clip : {beach, waves}) {
    Click("EditAddFootageButton");
    QObject* picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->property("currentFolder").toUrl().toLocalFile().toStdString(), recordings_.string());
    // Setting the file and then calling accept stands in for the user's choice in the dialog.
    picker->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString(clip.string())));
    QMetaObject::invokeMethod(picker, "accept");
    // Adding finishes later than the click, so the test waits for the row before it opens the next
    // picker.
    ASSERT_TRUE(RunEventsUntil([&] { return Shows(("EditFootageRow" + clip.filename().string()).c_str()); }));
  }
  EXPECT_EQ(FootageCount(), 2u);
  EXPECT_EQ(SegmentCount(), 4u) << "each placed at the end, with its sound";

  // Enter on a present row places it at the end.
  FocusRow(0);
  Key(Qt::Key_Return);
  // Four segments from the two clips, plus a picture and a sound for the clip placed again.
  EXPECT_EQ(SegmentCount(), 6u);

  // Locate: a picker that returns two files changes nothing.
  Remove(beach);
  ASSERT_TRUE(Shows("EditLocateFootageBeach.mp4"));
  // Taken after the file went missing, so that any engine call made by the locate attempt would
  // show in the comparison below.
  const std::size_t calls = editEngine_->Calls.size();
  Click("EditRemoveFootageBeach.mp4");
  EXPECT_TRUE(RunEventsUntil([&] { return DialogOpen(); })) << "remove";
  CloseDialog();
  Click("EditLocateFootageBeach.mp4");
  // Locating needs one file. Both are real, and one is even the right path, so the refusal comes
  // from the number and not from a bad file.
  Choose({waves, beach});
  Settle();
  EXPECT_TRUE(vm.EditFootage()->Items().front()->IsMissing);
  EXPECT_EQ(editEngine_->Calls.size(), calls) << "no file probed";

  // Enter on a missing row opens the picker.
  FocusRow(0);
  // Key_Enter is the keypad's key and Key_Return, used above, the main one, so between them the
  // two steps cover both.
  Key(Qt::Key_Enter);
  ASSERT_NE(OpenPicker(), nullptr);
  // An empty choice ends the picker, so it is not still open when the next keys are sent.
  Choose({});
  Settle();

  // Delete asks first.
  FocusRow(1);
  Key(Qt::Key_Delete);
  ASSERT_TRUE(RunEventsUntil([&] { return DialogOpen(); }));
  EXPECT_EQ(DialogTitle(), "Remove \"Waves.mp4\"?");
  Click("AppDialogPrimaryButton");
  ASSERT_TRUE(RunEventsUntil([&] { return FootageCount() == 1u; }));

  // The row's own button takes Delete for itself.
  Item("EditRemoveFootageBeach.mp4")->forceActiveFocus();
  // The focus is on the row's button, not on the list, so the list's own Delete must not open the
  // question.
  Key(Qt::Key_Delete);
  EXPECT_FALSE(DialogOpen());
}

TEST_F(VideoSidePageTest, ALateThumbnailKeepsTheCurrentRowAndTheFocus) {
  MainViewModel& vm = OnVideo();
  // Set before Add, so both rows appear without a picture and the test decides when one arrives.
  editEngine_->HoldThumbnails = true;
  const fs::path beach = Video("Beach");
  const fs::path waves = Video("Waves");
  Add({beach, waves});
  ASSERT_EQ(FootageCount(), 2u);
  FocusRow(1);
  // Kept to compare addresses later: a row made anew would be another item, even with the same
  // name and place.
  QQuickItem* row = Item("EditFootageRowWaves.mp4");
  editEngine_->FinishThumbnail(waves.string());
  ASSERT_TRUE(RunEventsUntil([&] { return vm.EditFootage()->Items().back()->Thumbnail != nullptr; }));
  Window().grabWindow();
  EXPECT_EQ(Read("EditFootageList", "currentIndex").toInt(), 1);
  EXPECT_TRUE(Focused("EditFootageList"));
  EXPECT_EQ(Item("EditFootageRowWaves.mp4"), row) << "the row was kept";
  EXPECT_FALSE(Read("EditFootageThumbnailWaves.mp4", "source").toUrl().isEmpty());
  // Releases the other held thumbnail, so none is left waiting when the scene goes.
  editEngine_->FinishThumbnail(beach.string());
}

TEST_F(VideoSidePageTest, FilesDroppedFromOtherProgramsAreLinkedOrCopiedNeverMoved) {
  MainViewModel& vm = OnVideo();
  const fs::path beach = Video("Beach");
  QMimeData files;
  // One local file and one web address: the list must still take the offer, and the drop below
  // must skip the second.
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(beach.string())), QUrl("https://example.com/a.mp4")});
  struct Case {
    const char* Name;
    Qt::DropActions Offered;
    Qt::DropAction Taken;
  };
  // The order of preference is link, then copy. Move is not taken even when it is the sole action
  // offered, since the other program might then delete the original.
  const Case cases[] = {{"link offered", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::LinkAction},
                        {"copy when link is not offered", Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
                        {"move only", Qt::MoveAction, Qt::IgnoreAction}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    const Offer entered = Enter(files, test.Offered);
    // A case whose action is IgnoreAction expects a refusal, so one table covers both outcomes.
    EXPECT_EQ(entered.Accepted, test.Taken != Qt::IgnoreAction);
    if (entered.Accepted) {
      EXPECT_EQ(entered.Action, test.Taken);
      Settle();
      EXPECT_TRUE(Shows("EditFootageDropCaption"));
    }
    Leave();
    EXPECT_FALSE(Shows("EditFootageDropCaption"));
  }
  // None of the three offers was dropped, so hovering alone must have added nothing.
  EXPECT_EQ(FootageCount(), 0u);

  ASSERT_TRUE(Enter(files, Qt::CopyAction | Qt::LinkAction).Accepted);
  const Offer dropped = Drop(files, Qt::CopyAction | Qt::LinkAction);
  EXPECT_TRUE(dropped.Accepted);
  // The reported action tells the other program what happened to its file; a link leaves it where
  // it is.
  EXPECT_EQ(dropped.Action, Qt::LinkAction);
  ASSERT_TRUE(RunEventsUntil([&] { return FootageCount() == 1u; }));
  EXPECT_EQ(vm.EditFootage()->Items().front()->Path, beach.string()) << "the https address skipped";
  EXPECT_EQ(SegmentCount(), 2u) << "placed, with its sound";

  QMimeData text;
  text.setText("Beach");
  EXPECT_FALSE(Enter(text, Qt::CopyAction | Qt::LinkAction).Accepted) << "no files";
  Leave();

  VideoSideScene off;
  off.OnVideo(false);
  // The same files and actions were taken above, so the missing project is what makes the
  // difference.
  EXPECT_FALSE(off.Enter(files, Qt::CopyAction | Qt::LinkAction).Accepted) << "no project open";
  off.Leave();
}

TEST_F(VideoSidePageTest, ARowDraggedOntoTheTimelineIsPlacedAndTheDraggedFootageClearsAfterEveryDrag) {
  MainViewModel& vm = OnVideo();
  Add({Video("Beach"), Video("Waves")});
  QObject* timeline = Item("EditTimelineView");
  ASSERT_NE(timeline, nullptr);
  // Reads the property anew on each call, because it changes while the drag goes on.
  const auto dragged = [&] { return timeline->property("DraggedFootage").value<QObject*>(); };
  const auto from = [&](const char* row) {
    // Renders before measuring, since rows may have moved or been added since the last picture.
    Window().grabWindow();
    QQuickItem* item = Item(row);
    return item->mapToScene(QPointF(30, item->height() / 2));
  };
  // The pointer's way from the row to the timeline's first track, in steps past the drag threshold.
  const auto path = [&](QPointF start) {
    QQuickItem* canvas = Item("EditTimelineView");
    const QPointF end = canvas->mapToScene(QPointF(canvas->width() / 3, 50));
    std::vector<QPointF> points;
    // Twelve equal steps, the last exactly on the end point. A single jump would not pass through
    // the drag threshold as a real pointer does.
    for (int step = 1; step <= 12; ++step) points.push_back(start + (end - start) * step / 12.0);
    return points;
  };

  // A drag of a row onto the timeline places it there.
  const QPointF beach = from("EditFootageRowBeach.mp4");
  Mouse(QEvent::MouseButtonPress, beach, Qt::LeftButton);
  bool carried = false;
  for (const QPointF point : path(beach)) {
    Mouse(QEvent::MouseMove, point, Qt::LeftButton);
    // The property is still empty before the threshold is passed, so it is enough that some step
    // saw the right row.
    carried = carried || (dragged() && dragged()->property("Name").toString() == "Beach.mp4");
  }
  EXPECT_TRUE(carried) << "the timeline knew the row while it was dragged";
  EXPECT_TRUE(Shows("EditFootageDragProxy"));
  Mouse(QEvent::MouseButtonRelease, path(beach).back(), Qt::NoButton);
  Settle();
  EXPECT_EQ(dragged(), nullptr) << "clear after the drop";
  EXPECT_FALSE(Shows("EditFootageDragProxy"));
  ASSERT_FALSE(Timeline::Items(vm.OpenProject()->Segments).empty()) << "placed";
  // Beach was added first, so the first footage row is the one dragged. Comparing ids shows that
  // this clip was placed, not merely something.
  EXPECT_EQ(Timeline::Items(vm.OpenProject()->Segments).front().FootageId, vm.EditFootage()->Items().front()->Id);

  // A drag whose grab another item takes is cancelled: nothing placed, the slot clear.
  const std::size_t placed = SegmentCount();
  const QPointF waves = from("EditFootageRowWaves.mp4");
  Mouse(QEvent::MouseButtonPress, waves, Qt::LeftButton);
  for (const QPointF point : path(waves)) Mouse(QEvent::MouseMove, point, Qt::LeftButton);
  ASSERT_NE(dragged(), nullptr);
  // Taking the mouse grab for another item makes the dragged row lose it, as happens when a real
  // drag is interrupted. The release that follows is over the timeline and must still place
  // nothing.
  Item("EditFootageList")->grabMouse();
  Item("EditFootageList")->ungrabMouse();
  Mouse(QEvent::MouseButtonRelease, path(waves).back(), Qt::NoButton);
  Settle();
  EXPECT_EQ(dragged(), nullptr) << "clear after a cancel";
  EXPECT_EQ(SegmentCount(), placed);

  // A missing row starts no drag.
  Remove(recordings_ / "Waves.mp4");
  const QPointF missing = from("EditFootageRowWaves.mp4");
  Mouse(QEvent::MouseButtonPress, missing, Qt::LeftButton);
  for (const QPointF point : path(missing)) {
    Mouse(QEvent::MouseMove, point, Qt::LeftButton);
    // Checked after every step, so a drag that began and was given up again would be noticed too.
    EXPECT_EQ(dragged(), nullptr);
  }
  EXPECT_FALSE(Shows("EditFootageDragProxy"));
  Mouse(QEvent::MouseButtonRelease, path(missing).back(), Qt::NoButton);
  Settle();
  EXPECT_EQ(SegmentCount(), placed);
}

TEST_F(VideoSidePageTest, ExportOptionsWriteThroughAndExportClosesTheFlyoutOnceItStarts) {
  MainViewModel& vm = OnVideo();
  Add({Video("Beach")});
  Click("EditExportButton");
  ASSERT_TRUE(RunEventsUntil([&] { return Shows("EditExportStartButton"); }));
  // Nothing placed yet: the view model says why and the flyout stays.
  Click("EditExportStartButton");
  // Either element showing is enough to prove that the refused export left the flyout open.
  EXPECT_TRUE(Shows("EditExportFlyout") || Shows("EditExportStartButton"));
  EXPECT_TRUE(vm.ErrorMessage().has_value());

  Click("EditExportShrinkBox");
  EXPECT_TRUE(vm.ShrinkEditExport());
  // The limit is typed into the box's inner field and takes effect with Return.
  QQuickItem* limit = Item("EditExportSizeLimitBox")->property("field").value<QQuickItem*>();
  limit->forceActiveFocus();
  limit->setProperty("text", "25");
  Key(Qt::Key_Return);
  EXPECT_EQ(vm.ShrinkFitUnderMb(), 25.0);
  limit->setProperty("text", "");
  Key(Qt::Key_Return);
  // An emptied box means no limit, kept as NaN. It needs isnan, because NaN does not compare equal
  // even to itself.
  EXPECT_TRUE(std::isnan(vm.ShrinkFitUnderMb()));
  Picture("videoside-export-flyout");

  vm.PlaceEditFootage(*vm.EditFootage()->Items().front());
  // Held so that the running state lasts long enough to see the flyout close and to press cancel.
  editEngine_->HoldExports = true;
  Settle();
  Click("EditExportStartButton");
  EXPECT_TRUE(vm.EditExporting());
  EXPECT_TRUE(RunEventsUntil([&] { return !Shows("EditExportStartButton"); }));
  Picture("videoside-export-running");
  Click("EditExportCancelButton");
  // Cancelling only requests a stop. The fake keeps the export until FinishExport, and the view
  // model counts as exporting until then.
  EXPECT_TRUE(editEngine_->ExportCancellations.back().stop_requested());
  editEngine_->FinishExport();
  EXPECT_TRUE(RunEventsUntil([&] { return !vm.EditExporting(); }));
}

TEST_F(VideoSidePageTest, ShrinkPicksFromTheVideosFolderAndShowsItsFileInTheFolder) {
  MainViewModel& vm = OnVideo();
  const fs::path videos = folder_ / "Videos";
  // Made before the menu is used, so the picker has an existing folder to start in; it sits below
  // the home folder that the fixture redirects.
  fs::create_directories(videos);
  const fs::path talk = videos / "Talk.mp4";
  testing::MakeNumberedClip(talk, 15);
  Click("EditProjectMenuButton");
  ASSERT_TRUE(RunEventsUntil([&] { return Shows("EditShrinkVideo"); }));
  Click("EditShrinkVideo");
  QObject* picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->property("currentFolder").toUrl().toLocalFile().toStdString(), videos.string());
  EXPECT_TRUE(picker->property("nameFilters").toStringList().join(";").contains("*.mp4 *.mov *.m4v *.wmv *.avi *.mkv"));
  picker->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString(talk.string())));
  QMetaObject::invokeMethod(picker, "accept");
  ASSERT_TRUE(RunEventsUntil([&] { return vm.ShrunkFile().has_value(); }));
  Settle();
  ASSERT_TRUE(Shows("ShrinkStatusPanel"));
  // Emptied so that the comparison sees just what this click asks for.
  capture_->revealed.clear();
  Click("ShrunkShowInFolderButton");
  EXPECT_EQ(capture_->revealed, std::vector<std::string>{*vm.ShrunkFile()});
}

TEST_F(VideoSidePageTest, ThePageWithFootageOneOfThemMissing) {
  MainViewModel& vm = OnVideo();
  Add({Video("Beach"), Video("Waves"), Song()});
  // One video goes missing while the other and the song stay, so the picture shows missing and
  // present rows together.
  Remove(recordings_ / "Waves.mp4");
  EXPECT_FALSE(Picture("videoside-page").isNull());
  // Guards against rows with long texts or extra buttons making the list wider than its panel.
  EXPECT_LE(Read("EditFootageList", "width").toDouble(), Read("VideoSidePanel", "width").toDouble()) << "fits";
}

}  // namespace
}  // namespace pelmorant
