/*
 * Shows real dialogs over an offscreen owner window and checks their texts, colours, focus and the
 * button each one reports. The usual path is to create the dialog, hand `ShowAsync` to
 * `scene.Start`, call `Settle` so that it opens, act on it by key or click, then call
 * `RunUntilDone` so that the result is stored. Each dialog shown is closed before its test ends,
 * because its task writes to a local variable of the test. Colours are read from properties where
 * that is enough and from a grabbed picture where the drawing itself matters.
 */
#include "Pelmorant.App/controls/AppDialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Pelmorant.App/controls/ControlsScene.h"

namespace pelmorant {
namespace {

using testing::ControlsScene;

// A named part of the dialog: its title, text or buttons.
QQuickItem* DialogPart(const AppDialog& dialog, const char* name) {
  // Searches by object name through the markup's child objects and gives null when there is none.
  return dialog.Markup().findChild<QQuickItem*>(QString::fromLatin1(name));
}

QColor DialogButtonColor(const AppDialog& dialog, const char* button) {
  QQuickItem* item = DialogPart(dialog, button);
  // A missing button gives an invalid colour, so the comparison in the test fails instead of a
  // null pointer being followed.
  if (!item) return {};
  return qvariant_cast<QQuickItem*>(item->property("background"))->property("color").value<QColor>();
}

// The dialog most tests share: "Delete" is the primary button and "Cancel" the close button, and
// only the default button varies.
std::unique_ptr<AppDialog> DeleteDialog(ControlsScene& scene, AppDialogButton defaultButton) {
  return AppDialog::Create(scene.Window(), scene.Ui(), "Delete \"Intro\"?", "The Clip goes for good.", "Delete",
                           defaultButton, "Cancel");
}

TEST(AppDialogTest, ShowsItsTextsModalOverTheOwner) {
  ControlsScene scene("#EEF0F5");
  const std::unique_ptr<AppDialog> dialog = DeleteDialog(scene, AppDialogButton::Close);
  EXPECT_FALSE(dialog->Markup().property("visible").toBool());  // made, not shown
  std::optional<AppDialogButton> closedBy;
  scene.Start(dialog->ShowAsync(), closedBy);
  scene.Settle();
  EXPECT_TRUE(dialog->Markup().property("visible").toBool());
  EXPECT_TRUE(dialog->Markup().property("modal").toBool());
  EXPECT_EQ(DialogPart(*dialog, "AppDialogTitle")->property("text").toString(), "Delete \"Intro\"?");
  EXPECT_EQ(DialogPart(*dialog, "AppDialogContent")->property("text").toString(), "The Clip goes for good.");
  EXPECT_EQ(DialogPart(*dialog, "AppDialogPrimaryButton")->property("text").toString(), "Delete");
  EXPECT_EQ(DialogPart(*dialog, "AppDialogCloseButton")->property("text").toString(), "Cancel");
  // Ends the dialog so that the task completes while `closedBy` and `dialog` still exist.
  scene.Key(Qt::Key_Escape);
  scene.RunUntilDone();
  EXPECT_EQ(closedBy, AppDialogButton::Close);
}

TEST(AppDialogTest, EachWayOfClosingGivesItsButton) {
  struct Case {
    AppDialogButton Default;
    int Key;  // 0: a click on the primary button
    AppDialogButton Expected;
  };
  // Default and expected button differ where it matters. Enter with Close as default gives Close,
  // so the key follows the default and not the primary button; Escape gives Close though Primary
  // is the default; a click gives the clicked button whatever the default is.
  const Case cases[] = {
      {AppDialogButton::Primary, Qt::Key_Return, AppDialogButton::Primary},
      {AppDialogButton::Close, Qt::Key_Enter, AppDialogButton::Close},
      {AppDialogButton::Primary, Qt::Key_Escape, AppDialogButton::Close},
      {AppDialogButton::Close, 0, AppDialogButton::Primary},
  };
  ControlsScene scene("#EEF0F5");
  // All rounds share one owner window, so each dialog must be closed before the next one is shown.
  for (const Case& c : cases) {
    const std::unique_ptr<AppDialog> dialog = DeleteDialog(scene, c.Default);
    std::optional<AppDialogButton> closedBy;
    scene.Start(dialog->ShowAsync(), closedBy);
    scene.Settle();
    if (c.Key != 0) {
      scene.Key(c.Key);
    } else {
      scene.Click(*DialogPart(*dialog, "AppDialogPrimaryButton"));
    }
    scene.RunUntilDone();
    EXPECT_EQ(closedBy, c.Expected) << "key " << c.Key;
    EXPECT_FALSE(dialog->Markup().property("opened").toBool());
  }
}

TEST(AppDialogTest, TheDefaultButtonWearsTheSkinsAccentAndFollowsItsChanges) {
  ControlsScene scene("#EEF0F5");
  const std::unique_ptr<AppDialog> dialog = DeleteDialog(scene, AppDialogButton::Primary);
  EXPECT_EQ(DialogButtonColor(*dialog, "AppDialogPrimaryButton"), QColor("#2F6BEB"));
  EXPECT_EQ(DialogButtonColor(*dialog, "AppDialogCloseButton"), QColor("#F3F5F9"));
  // The dialog already exists when the accent changes, so the new colour shows that the button
  // follows the skin and did not just read it once at creation.
  QMetaObject::invokeMethod(&scene.Window(), "setAccent", Q_ARG(QVariant, QVariant(QColor("#E5372B"))));
  EXPECT_EQ(DialogButtonColor(*dialog, "AppDialogPrimaryButton"), QColor("#E5372B"));
  // Sets back the accent found at the start, which the picture test below expects as well.
  QMetaObject::invokeMethod(&scene.Window(), "setAccent", Q_ARG(QVariant, QVariant(QColor("#2F6BEB"))));
}

TEST(AppDialogTest, IsLightOrDarkAsItsOwnerWithTheAccentButtonInItsPicture) {
  const struct {
    const char* Picture;
    const char* OwnerBackground;
    const char* Surface;
    const char* Text;
  } cases[] = {{"app-dialog-light", "#EEF0F5", "#FFFFFF", "#15171C"},
               {"app-dialog-dark", "#0E1014", "#161920", "#E8EAEE"}};
  for (const auto& c : cases) {
    // The owner's background is the only input that differs between the cases; the dialog is never
    // told whether to be light or dark.
    ControlsScene scene(c.OwnerBackground);
    const std::unique_ptr<AppDialog> dialog = DeleteDialog(scene, AppDialogButton::Primary);
    EXPECT_EQ(dialog->Markup().property("surfaceColor").value<QColor>(), QColor(c.Surface)) << c.Picture;
    EXPECT_EQ(DialogPart(*dialog, "AppDialogContent")->property("color").value<QColor>(), QColor(c.Text));
    std::optional<AppDialogButton> closedBy;
    scene.Start(dialog->ShowAsync(), closedBy);
    scene.Settle();
    // Taken while the dialog is open: before `Settle` or after Escape the picture would show the
    // owner alone.
    const QImage picture = scene.Picture(c.Picture);
    // Inside the left end of the primary button, and inside the dialog left of its title.
    const QQuickItem& primary = *DialogPart(*dialog, "AppDialogPrimaryButton");
    // Six from the left edge at half height, to hit the button's fill and not the letters of its
    // label.
    const QPointF onButton = primary.mapToScene(QPointF(6, primary.height() / 2));
    const QQuickItem& title = *DialogPart(*dialog, "AppDialogTitle");
    const QPointF onSurface = title.mapToScene(QPointF(8, title.height() / 2));
    EXPECT_EQ(picture.pixelColor(onButton.toPoint()), QColor("#2F6BEB")) << c.Picture;
    EXPECT_EQ(picture.pixelColor(onSurface.toPoint()), QColor(c.Surface)) << c.Picture;
    scene.Key(Qt::Key_Escape);
    scene.RunUntilDone();
  }
}

TEST(AppDialogTest, ANamePromptOpensWithItsWholeTextSelectedAndGivesWhatWasTyped) {
  ControlsScene scene("#EEF0F5");
  // The content text is empty, which is why the content part is expected to be hidden below while
  // the field is visible.
  const std::unique_ptr<AppDialog> dialog =
      AppDialog::Create(scene.Window(), scene.Ui(), "Rename \"Intro\"", "", "Rename", AppDialogButton::Primary,
                        "Cancel", AppDialogField{"New name", "Intro", "New Clip name"});
  std::optional<AppDialogButton> closedBy;
  scene.Start(dialog->ShowAsync(), closedBy);
  scene.Settle();
  QQuickItem* field = DialogPart(*dialog, "AppDialogField");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->isVisible());
  EXPECT_FALSE(DialogPart(*dialog, "AppDialogContent")->isVisible());
  EXPECT_TRUE(field->hasActiveFocus());
  EXPECT_EQ(field->property("selectedText").toString(), "Intro");
  // Asks for the name as a screen reader would; it is the third string of the `AppDialogField`,
  // not the "New name" given first.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), "New Clip name");
  // Built by hand because `scene.Key` sends no text. With "Intro" selected the result is "O";
  // without the selection the old letters would remain beside it.
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_O, Qt::NoModifier, "O");
  QCoreApplication::sendEvent(&scene.Window(), &typed);
  EXPECT_EQ(dialog->FieldText(), "O") << "typing replaces the selection";
  scene.Key(Qt::Key_Return);
  scene.RunUntilDone();
  EXPECT_EQ(closedBy, AppDialogButton::Primary);
  // The text can still be read after the dialog has closed, which is when a caller needs it.
  EXPECT_EQ(dialog->FieldText(), "O");
}

TEST(AppDialogTest, ASecondDialogIsRefusedWhileOneIsOpen) {
  ControlsScene scene("#EEF0F5");
  const std::unique_ptr<AppDialog> first = DeleteDialog(scene, AppDialogButton::Close);
  std::optional<AppDialogButton> closedBy;
  scene.Start(first->ShowAsync(), closedBy);
  scene.Settle();
  // Creating a second dialog is allowed while the first is open; only showing it is refused.
  const std::unique_ptr<AppDialog> second = DeleteDialog(scene, AppDialogButton::Close);
  bool refused = false;
  // Started without `scene.Start`, which would report the expected exception as a failure and
  // would reset the done flag that the first dialog's task still has to set. The lambda takes its
  // values as parameters because a coroutine keeps those in its frame, while captures would go
  // with the temporary lambda.
  StartDetached(
      [](Task<AppDialogButton> showing, bool& refusedFlag) -> Task<> {
        try {
          co_await std::move(showing);
        } catch (const std::logic_error&) {
          refusedFlag = true;
        }
      }(second->ShowAsync(), refused),
      [](std::exception_ptr) {});
  // No events are run before this check, so the refusal has to come at once and not after a turn
  // of the event loop.
  EXPECT_TRUE(refused);
  EXPECT_FALSE(second->Markup().property("visible").toBool());
  scene.Key(Qt::Key_Escape);
  scene.RunUntilDone();

  // Once the first is closed, another may show.
  scene.Start(second->ShowAsync(), closedBy);
  scene.Settle();
  EXPECT_TRUE(second->Markup().property("visible").toBool());
  scene.Key(Qt::Key_Escape);
  scene.RunUntilDone();
}

}  // namespace
}  // namespace pelmorant
