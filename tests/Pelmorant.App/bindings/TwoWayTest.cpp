/*
 * Checks both directions of a two-way binding between real Qt Quick controls and a
 * `TestViewModel`. The fixture gives the view model to the bindings, loads the scene over them,
 * and leaves the first `Update` to each test, because the time before it is tested too. A test
 * then acts through the scene's own functions, through key events or by setting properties. It
 * compares what the control shows with what the view model holds and how many writes reached it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "Pelmorant.App/bindings/TestViewModel.h"
#include "Pelmorant.App/bindings/WindowBindings.h"
#include "support/QmlScene.h"

namespace pelmorant {
namespace {

// Two-way controls as the windows write them: TwoWay shows the member, the control's user
// signal writes back. userToggle and userPick do what a click does.
constexpr char kTwoWayScene[] = R"(
import QtQuick
import QtQuick.Controls
import Pelmorant.Bindings

Window {
    required property QtObject bindings
    readonly property QtObject vm: bindings.ViewModel
    width: 400; height: 300

    function userToggle() { mirror.toggle(); mirror.toggled() }
    function userPick(index) { picker.currentIndex = index; picker.activated(index) }

    Column {
        Switch {
            id: mirror
            objectName: "Mirror"
            onToggled: mirrorWay.write(checked)
            TwoWay { id: mirrorWay; control: mirror; shows: "checked"; source: vm; member: "Mirror" }
        }
        ComboBox {
            id: picker
            objectName: "Picker"
            model: ["Zero", "One", "Two", "Three"]
            onActivated: pickerWay.write(currentIndex)
            TwoWay { id: pickerWay; control: picker; shows: "currentIndex"; source: vm; member: "Index" }
        }
        // An echo of every change, as a control whose value callback writes back.
        ComboBox {
            objectName: "Echo"
            model: ["Zero", "One", "Two"]
            currentIndex: vm ? vm.Index : 0
            onCurrentIndexChanged: if (vm) vm.Index = currentIndex
        }
        TextField {
            id: keystrokes
            objectName: "Keystrokes"
            onTextEdited: keystrokesWay.write(text)
            TwoWay { id: keystrokesWay; control: keystrokes; shows: "text"; source: vm; member: "Text" }
        }
        TextField {
            id: onFocusLoss
            objectName: "OnFocusLoss"
            onActiveFocusChanged: if (!activeFocus) onFocusLossWay.write(text)
            TwoWay { id: onFocusLossWay; control: onFocusLoss; shows: "text"; source: vm; member: "Text" }
        }
    }
}
)";

class TwoWayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    // The view model is set before the scene is loaded, so the markup's `vm` has an object to name
    // from the start; its values still wait for `Update`.
    bindings_.SetViewModel(std::get<BindObject>(ToBindValue(vm_)));
    scene_ =
        std::make_unique<QmlScene>(kTwoWayScene, QVariantMap{{"bindings", QVariant::fromValue<QObject*>(&bindings_)}});
    ASSERT_NE(scene_->Root(), nullptr);
  }

  QVariant Read(const char* name, const char* property) const { return scene_->Read(name, property); }
  void Call(const char* function, QVariant argument = {}) const {
    // An invalid QVariant stands for no argument, which is how `userToggle` is called. `userPick`
    // takes one, passed as a QVariant because that is the type of an untyped QML parameter.
    if (argument.isValid()) {
      QMetaObject::invokeMethod(scene_->Root(), function, Q_ARG(QVariant, argument));
    } else {
      QMetaObject::invokeMethod(scene_->Root(), function);
    }
  }
  // Types lower-case letters into the focused item, key by key, as the keyboard does.
  void Type(const QString& letters) const {
    auto* window = qobject_cast<QQuickWindow*>(scene_->Root());
    for (const QChar letter : letters) {
      // The key code is counted from 'a', so 'c' gives Qt::Key_A + 2; only the letters a to z map
      // to their key this way. The last argument is the text that the field inserts.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter.unicode() - 'a'), Qt::NoModifier, QString(letter));
      QCoreApplication::sendEvent(window, &press);
    }
  }
  void Focus(const char* name) const { qobject_cast<QQuickItem*>(scene_->Find(name))->forceActiveFocus(); }
  // Must come before `Focus` in a test that types: an item has active focus only in an active
  // window, and activation arrives as an event, so the loop waits for it.
  void ShowWindow() const {
    auto* window = qobject_cast<QQuickWindow*>(scene_->Root());
    window->show();
    window->requestActivate();
    while (!window->isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  std::shared_ptr<TestViewModel> vm_ = std::make_shared<TestViewModel>();
  // Declared before `scene_` and so destroyed after it: the markup holds a plain pointer to this
  // object.
  WindowBindings bindings_;
  std::unique_ptr<QmlScene> scene_;
};

TEST_F(TwoWayTest, ControlsShowTheViewModelFromTheFirstFullUpdate) {
  EXPECT_EQ(Read("Picker", "currentIndex").toInt(), 0);  // the markup's value until then
  bindings_.Update();
  EXPECT_EQ(Read("Picker", "currentIndex").toInt(), 1);
  EXPECT_EQ(Read("Echo", "currentIndex").toInt(), 1);
}

// During the update the echo box moves from 0 to 1, and its change handler writes 1 to `vm.Index`.
// `SetIndex` counts even a write of the same value, so a count of 0 proves that the write never
// arrived.
TEST_F(TwoWayTest, AWriteBeforeTheFirstFullUpdateHasEndedIsIgnored) {
  bindings_.Update();  // the echo box wrote 1 back while the update ran
  EXPECT_EQ(vm_->IndexWrites, 0);
  Call("userPick", 2);
  // Not an exact count: the picker writes 2, and the echo box, following that change, may write 2
  // once more.
  EXPECT_GE(vm_->IndexWrites, 1);
  EXPECT_EQ(vm_->Index(), 2);
}

TEST_F(TwoWayTest, AnAcceptedWriteReachesTheViewModel) {
  bindings_.Update();
  Call("userToggle");
  EXPECT_TRUE(vm_->Mirror());
  EXPECT_TRUE(Read("Mirror", "checked").toBool());
}

// Toggling sets `checked` to true before the write is refused, so the final false shows that the
// control was put back and not merely left alone.
TEST_F(TwoWayTest, ARefusedWritePutsTheControlsBack) {
  bindings_.Update();
  vm_->Locked = true;
  Call("userToggle");
  EXPECT_EQ(vm_->MirrorWrites, 1);
  EXPECT_FALSE(Read("Mirror", "checked").toBool());
  // The picker has a fourth entry so that 3 is a valid row there but beyond the 0 to 2 that
  // `SetIndex` accepts. The box goes to 3 and must return to 1.
  Call("userPick", 3);
  EXPECT_EQ(vm_->Index(), 1);
  EXPECT_EQ(Read("Picker", "currentIndex").toInt(), 1);
}

TEST_F(TwoWayTest, AnUnchangedReNoticeAfterTheWritePutsTheControlsBack) {
  bindings_.Update();
  // A control moved while the view model stays as it was, as when a setter refuses and posts the
  // member's notice again for later.
  auto* mirror = scene_->Find("Mirror");
  // Setting the property raises no user signal, so nothing is written: the switch shows true while
  // the view model still holds false.
  mirror->setProperty("checked", true);
  scene_->Find("Picker")->setProperty("currentIndex", 3);
  // The notices come with unchanged values. A binding that skipped a value equal to the last one
  // it had read would leave the controls at true and 3.
  vm_->Notify("Mirror");
  vm_->Notify("Index");
  EXPECT_FALSE(Read("Mirror", "checked").toBool());
  EXPECT_EQ(Read("Picker", "currentIndex").toInt(), 1);
}

TEST_F(TwoWayTest, AKeystrokeBoxWritesEveryKeyAndAFocusLossBoxOnlyWhenItLosesFocus) {
  bindings_.Update();
  ShowWindow();
  Focus("Keystrokes");
  Type("ab");
  // One write for each key: first "a", then "ab".
  EXPECT_EQ(vm_->TextWrites, 2);
  EXPECT_EQ(vm_->Text(), "ab");
  // Both fields show the same member, so the second follows what is typed in the first.
  EXPECT_EQ(Read("OnFocusLoss", "text").toString(), "ab");

  Focus("OnFocusLoss");
  Type("cd");
  // The field now shows "abcd", but it has not lost the focus, so count and text are as before.
  EXPECT_EQ(vm_->TextWrites, 2);
  EXPECT_EQ(vm_->Text(), "ab");
  // Moving the focus away triggers the single write of "abcd", the third in all, and the first
  // field then shows it too.
  Focus("Keystrokes");
  EXPECT_EQ(vm_->TextWrites, 3);
  EXPECT_EQ(vm_->Text(), "abcd");
  EXPECT_EQ(Read("Keystrokes", "text").toString(), "abcd");
}

}  // namespace
}  // namespace pelmorant
