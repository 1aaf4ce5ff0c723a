/*
 * Runs the Photo tab inside the attached main window: the quit question about unsaved pictures,
 * the routing of keys between canvas, text box and panel, and the options panel beside the canvas.
 * AttachedOnPhoto gives an editor without a picture and WithPicture builds on it with one that is
 * open and drawn. Keys are sent to the window itself, so they pass through the window's own
 * handling before they reach an item. Questions that wait for a click run detached, and the tests
 * pump events until the answer arrives.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <optional>

#include "Pelmorant.App/controls/AppDialog.h"
#include "Pelmorant.App/windows/MainWindowScene.h"
#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "engine/photo/PhotoImagingService.h"
#include "support/MemoryClipboard.h"
#include "support/StillWriter.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant::testing {
namespace {

// The main window attached to a view model with the imaging service, so that it has a photo
// editor, on the Photo tab.
class MainWindowPhotoTest : public MainWindowScene {
 protected:
  PhotoViewModel& AttachedOnPhoto() {
    MakeViewModel();
    // The imaging service and the snapshot folder are set before Attach, so that the window finds
    // the photo editor in place when it takes the view model. The returned editor belongs to vm_.
    vm_->SetPhotoImaging(std::make_shared<PhotoImagingService>(*pool_, *ui_, clipboard_));
    vm_->SetDefaultSnapshotFolder((folder_ / "Snapshots").string());
    window_->Attach(vm_, cameraEngine_);
    Settle();
    Click("RailPhoto");
    EXPECT_EQ(window_->SelectedTab(), "Photo");
    return *vm_->Photo();
  }

  // A 640 x 480 picture open on the Photo tab.
  PhotoViewModel& WithPicture() {
    PhotoViewModel& photo = AttachedOnPhoto();
    const std::filesystem::path path = folder_ / "pictures" / "open.png";
    std::filesystem::create_directories(path.parent_path());
    // Four bytes for each pixel, 640 * 480 * 4 = 1'228'800 in all, each with the value 200.
    WritePng(path, 640, 480, std::vector<std::uint8_t>(640 * 480 * 4, 200));
    Run(window_->OpenInPhotoAsync(path));
    Settle();
    EXPECT_TRUE(photo.HasPicture());
    // Drawing goes on after the picture has opened. Waiting for it here lets each test start from
    // a canvas at rest.
    EXPECT_TRUE(RunEventsUntil([this] { return !window_->Photo().IsRendering(); }));
    return photo;
  }

  void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    // sendEvent delivers at once and does not take the event over, so an event on the stack will
    // do, and its effects can be checked on return.
    QKeyEvent event(type, key, modifiers, text);
    QCoreApplication::sendEvent(&Window(), &event);
  }
  void KeyClick(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    Key(QEvent::KeyPress, key, modifiers, text);
    Key(QEvent::KeyRelease, key, modifiers, text);
  }

  // Starts the quit question; its answer lands in `answer`.
  void AskToQuit(std::optional<bool>& answer) {
    // Detached because the question may stay open until a button is clicked; a blocking run could
    // not send that click. The caller's answer stays empty until then and has to outlive the
    // question.
    StartDetached(
        [](MainWindow& window, std::optional<bool>& result) -> Task<> {
          Task<bool> asking = window.ConfirmQuitWithUnsavedPhotosAsync();
          result = co_await std::move(asking);
        }(*window_, answer),
        [](std::exception_ptr) { ADD_FAILURE() << "the quit question failed"; });
  }

  MemoryClipboard clipboard_;
};

TEST_F(MainWindowPhotoTest, QuittingWithNothingUnsavedAsksNothing) {
  WithPicture();
  std::optional<bool> answer;
  AskToQuit(answer);
  EXPECT_TRUE(RunEventsUntil([&] { return answer.has_value(); }));
  // An empty answer counts as false here, so the check fails if the question never completed.
  EXPECT_TRUE(answer.value_or(false));
}

TEST_F(MainWindowPhotoTest, TheSnapshotAndGrabTextButtonsShowTheMainViewModelsToolTips) {
  AttachedOnPhoto();
  // The button of the empty canvas and the one shown with a picture must give the same tip, both
  // taken from the view model.
  for (const char* button : {"EmptySnapshotButton", "SnapshotButton"}) {
    EXPECT_EQ(Read(button, "tip").toString().toStdString(), vm_->SnapshotButtonToolTip()) << button;
  }
  EXPECT_EQ(Read("PhotoGrabTextButton", "tip").toString().toStdString(), vm_->GrabTextButtonToolTip());
  Picture("photo-tab-empty");
}

TEST_F(MainWindowPhotoTest, KeepEditingAnswersTheQuitQuestionWithFalseOnThePhotoTab) {
  PhotoViewModel& photo = WithPicture();
  // The turn is what makes the picture unsaved; straight after opening, quitting asks nothing.
  photo.RotateRight();
  // Leaves the Photo tab, so that the question itself has to bring it back and show which picture
  // it is about.
  Click("RailClips");
  std::optional<bool> answer;
  AskToQuit(answer);
  ASSERT_TRUE(RunEventsUntil([this] { return Shows("AppDialogCloseButton"); }));
  EXPECT_EQ(window_->SelectedTab(), "Photo");
  EXPECT_EQ(Read("AppDialogTitle", "text").toString(), "Quit with unsaved pictures?");
  EXPECT_EQ(Read("AppDialogContent", "text").toString().toStdString(), photo.UnsavedPicturesPrompt());
  EXPECT_EQ(Read("AppDialogCloseButton", "text").toString(), "Keep editing");
  EXPECT_EQ(Read("AppDialogPrimaryButton", "text").toString(), "Quit");
  Click("AppDialogCloseButton");
  EXPECT_TRUE(RunEventsUntil([&] { return answer.has_value(); }));
  // An empty answer counts as true here, so just a real false passes.
  EXPECT_FALSE(answer.value_or(true));
}

TEST_F(MainWindowPhotoTest, WithAnotherDialogOpenTheQuitQuestionSaysSoAndAnswersFalse) {
  PhotoViewModel& photo = WithPicture();
  photo.RotateRight();
  const std::unique_ptr<AppDialog> other =
      AppDialog::Create(Window(), photo.Ui(), "Other", "", "OK", AppDialogButton::Close, "Cancel");
  bool otherClosed = false;
  // Showing the other dialog completes when it closes, so it runs detached and stays open while
  // the quit question is asked.
  StartDetached(
      [](AppDialog& dialog, bool& closed) -> Task<> {
        Task<AppDialogButton> showing = dialog.ShowAsync();
        co_await std::move(showing);
        closed = true;
      }(*other, otherClosed),
      [](std::exception_ptr) {});
  // The other dialog has to be up before the question starts, or the question could open its own
  // dialog first.
  ASSERT_TRUE(RunEventsUntil([&] { return other->IsOpen(); }));
  std::optional<bool> answer;
  AskToQuit(answer);
  // No button is clicked before this point: the question gives up by itself and leaves its reason
  // in the error message.
  EXPECT_TRUE(RunEventsUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(answer.value_or(true));
  EXPECT_EQ(vm_->ErrorMessage(), "Close the open dialog first, then Quit again: Photo has unsaved pictures.");
  // A dialog is kept until its showing completes: the other one is closed before it goes.
  Click("AppDialogCloseButton");
  EXPECT_TRUE(RunEventsUntil([&] { return otherClosed; }));
}

TEST_F(MainWindowPhotoTest, SpaceInATextFieldTypesAndOverTheCanvasShowsTheHand) {
  WithPicture();
  PhotoView& view = window_->Photo();
  // Focus on a button: Space is the canvas's, and the hand shows while it is down.
  QQuickItem* button = Item("ZoomInButton");
  button->forceActiveFocus();
  ASSERT_EQ(view.SpaceFocus(), 2);
  Key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_TRUE(view.SpaceDown());
  EXPECT_EQ(view.Root()->cursor().shape(), Qt::OpenHandCursor);
  Key(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_NE(view.Root()->cursor().shape(), Qt::OpenHandCursor);

  // In the zoom box Space types, the cursor stays.
  view.OnZoomReadoutClick();
  QQuickItem* edit = Item("ZoomEdit");
  ASSERT_TRUE(edit->hasActiveFocus());
  edit->setProperty("text", "12");
  // With the text still selected, Space would replace it. Deselected and with the cursor at
  // position 2, after "12", it gives "12 ".
  QMetaObject::invokeMethod(edit, "deselect");
  edit->setProperty("cursorPosition", 2);
  EXPECT_EQ(view.SpaceFocus(), 4);
  KeyClick(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(edit->property("text").toString(), "12 ");
  EXPECT_NE(view.Root()->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(MainWindowPhotoTest, CtrlPlusZoomsInAndARepeatedKeyIsToldToTheCanvas) {
  PhotoViewModel& photo = WithPicture();
  // The scale straight after opening is the fitted one. Ctrl+0 has to bring back exactly this
  // value, so the comparison allows no tolerance.
  const double fit = photo.Scale();
  KeyClick(Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_GT(photo.Scale(), fit);
  KeyClick(Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(photo.Scale(), fit);
  // The last argument marks the press as an automatic repeat, which is what a held key sends. The
  // ordinary key click that follows clears the flag again.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
  QCoreApplication::sendEvent(&Window(), &repeat);
  EXPECT_TRUE(window_->Photo().KeyRepeat());
  KeyClick(Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_FALSE(window_->Photo().KeyRepeat());
}

TEST_F(MainWindowPhotoTest, AnotherTabCancelsTheEyedropperAndThePhotoTabListsTheSnapshotFolder) {
  PhotoViewModel& photo = WithPicture();
  // The callback is empty because no colour gets picked; the test is about the eyedropper being
  // switched off by the change of tab.
  photo.StartEyedropper([](PhotoColor) {});
  ASSERT_TRUE(photo.IsEyedropperOn());
  Click("RailClips");
  EXPECT_FALSE(photo.IsEyedropperOn());
  const std::filesystem::path snapshot = folder_ / "Snapshots" / "snapshot.png";
  std::filesystem::create_directories(snapshot.parent_path());
  // Written while another tab is open, so the strip can learn of the file only by listing the
  // folder again on the return to Photo. Its size goes from listed to listed + 1.
  WritePng(snapshot, 8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 255));
  const std::size_t listed = photo.Strip()->Items().size();
  Click("RailPhoto");
  EXPECT_EQ(photo.Strip()->Items().size(), listed + 1);
}

TEST_F(MainWindowPhotoTest, ThePhotoTabsSidePanelIsTheOptionsPanelOfThePhotoEditor) {
  PhotoViewModel& photo = AttachedOnPhoto();
  EXPECT_TRUE(Shows("PhotoSidePanel"));
  EXPECT_TRUE(Shows("NoPictureHint"));
  EXPECT_FALSE(Shows("DragOutHandle"));
  // Without a picture there is nothing to draw on, so the tool is disabled; the click further down
  // works because a picture has been opened by then.
  EXPECT_FALSE(Read("PenToggle", "enabled").toBool());
  Picture("photoopts-window-without-picture");

  const std::filesystem::path path = folder_ / "pictures" / "open.png";
  std::filesystem::create_directories(path.parent_path());
  WritePng(path, 640, 480, std::vector<std::uint8_t>(640 * 480 * 4, 200));
  Run(window_->OpenInPhotoAsync(path));
  Settle();
  EXPECT_FALSE(Shows("NoPictureHint"));
  EXPECT_TRUE(Shows("DragOutHandle"));
  // The panel's tool row and the canvas's keys drive one editor, and each shows the other's choice.
  Click("PenToggle");
  EXPECT_EQ(photo.Tool(), PhotoTool::Pen);
  EXPECT_TRUE(Read("PenToggle", "checked").toBool());
  // Set on the view model, as a key on the canvas would do it. The panel has to check the new
  // toggle and also uncheck the pen.
  photo.SetTool(PhotoTool::Rectangle);
  EXPECT_TRUE(Read("RectangleToggle", "checked").toBool());
  EXPECT_FALSE(Read("PenToggle", "checked").toBool());
  // The image is taken after drawing has ended, so that it doesn't catch the canvas half drawn.
  EXPECT_TRUE(RunEventsUntil([this] { return !window_->Photo().IsRendering(); }));
  Picture("photoopts-window-rectangle");

  Click("RailClips");
  EXPECT_FALSE(Shows("PhotoSidePanel"));
  EXPECT_TRUE(Shows("ClipsSidePanel"));
}

TEST_F(MainWindowPhotoTest, SpaceOnTheDragOutTileShowsItsHintWhereOverTheCanvasItWouldPan) {
  PhotoViewModel& photo = WithPicture();
  Window().grabWindow();  // lays the panel out with the picture's options shown
  Item("DragOutHandle")->forceActiveFocus();
  ASSERT_TRUE(Focused("DragOutHandle"));
  // With focus on the tile the canvas gives up its claim to Space, so the key reaches the tile and
  // brings up the hint in place of the panning hand.
  EXPECT_FALSE(window_->Photo().SpaceIsOurs());
  KeyClick(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(photo.Status().value_or(""), "Drag this into another app to drop the picture there.");
  EXPECT_TRUE(Shows("StatusText"));
}

}  // namespace
}  // namespace pelmorant::testing
