// The Present tab's saved texts, its hotkey rows and its tools over the main view model, offscreen.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/windows/MainWindowScene.h"
#include "viewmodels/preferences/AppPreferences.h"

namespace pelmorant {
namespace {

// OnPresent comes first in each test: it writes the preferences, attaches the view model and opens
// the tab. After that the tests act on the items of the window and compare what the box shows with
// what the view model holds and with the state of app.json.
class SavedTextsTest : public testing::MainWindowScene {
 protected:
  // Starts with `texts` in the first slots, on the Present tab.
  MainViewModel& OnPresent(std::vector<std::string> texts = {}) {
    if (!texts.empty()) {
      // Pads the list to ten slots: {"", "two", "", "", "five"} gets five more empty strings.
      texts.resize(10);
      AppPreferences preferences;
      preferences.Texts = SavedTextSettings{std::make_shared<std::vector<std::string>>(std::move(texts))};
      // The save has to come before Attached(), so that the view model finds the texts when it
      // starts. Without texts nothing is written here.
      EXPECT_TRUE(preferences.Save(folder_.Path()).Ok());
    }
    MainViewModel& vm = Attached();
    Click("RailPresent");
    // Grabbing renders a frame, so the items are laid out before a test clicks or measures them.
    Window().grabWindow();
    return vm;
  }
  static std::string Box(int number) { return "SavedTextBox" + std::to_string(number); }
  QQuickItem* BoxItem(int number) const { return Item(Box(number).c_str()); }
  QString AccessibleName(const char* name) const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Item(name));
    // Without an accessible interface the name is empty, so a comparison fails instead of
    // crashing.
    return accessible ? accessible->text(QAccessible::Name) : QString();
  }
  // The sign of a save: a file replaced by a new one gets another inode number, one rewritten in
  // place keeps its own. A missing file gives 0. Compare only neighbouring saves, since a freed
  // number can be used again.
  ino_t Inode() const {
    struct stat status {};
    return ::stat((folder_ / "app.json").c_str(), &status) == 0 ? status.st_ino : 0;
  }
  // Sends a press and a release for each UTF-16 unit straight to the target. The key code is 0, so
  // only the event's text says what was typed.
  void Type(QQuickItem* target, const QString& text) {
    for (const QChar c : text) {
      for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &event);
      }
    }
    Settle();
  }
  void ClickInPanel(const char* name) { ClickInside("PresentScroller", name); }
};

TEST_F(SavedTextsTest, OnlyTheSlotsWithTextShowAndRestartMarksTheFirstAgain) {
  MainViewModel& vm = OnPresent({"", "two", "", "", "five"});
  for (int number = 1; number <= 10; ++number) {
    EXPECT_EQ(Shows(Box(number).c_str()), number == 2 || number == 5) << number;
  }
  EXPECT_EQ(Read("NextTextStatus", "text").toString(), "Next: Text 2");
  EXPECT_EQ(AccessibleName("SavedTextBox2"), "Text 2, hotkey Ctrl+Shift+2, next");
  EXPECT_EQ(AccessibleName("SavedTextBox5"), "Text 5, hotkey Ctrl+Shift+5");
  Picture("present-tab-saved-texts");
  EXPECT_TRUE(Shows("SavedTextNext2"));
  // Slot 3 has no text and its box is hidden, yet its accessible name can be read and follows the
  // hotkey. An empty Hotkey turns it off.
  ASSERT_EQ(vm.SetHotkey(HotkeyAction::Text3, Hotkey{}), std::nullopt);
  Settle();
  EXPECT_EQ(AccessibleName("SavedTextBox3"), "Text 3, hotkey Off");

  // Only slots 2 and 5 hold text, so two takes use up everything and no box is marked as next.
  ASSERT_TRUE(vm.TakeNextText());
  ASSERT_TRUE(vm.TakeNextText());
  Settle();
  EXPECT_FALSE(Shows("SavedTextNext2"));
  EXPECT_EQ(Read("NextTextStatus", "text").toString(), "All pasted. Restart to begin again at Text 1.");
  ClickInPanel("RestartTextsButton");
  EXPECT_TRUE(Shows("SavedTextNext2"));
  EXPECT_EQ(AccessibleName("SavedTextBox2"), "Text 2, hotkey Ctrl+Shift+2, next");
  EXPECT_EQ(Read("NextTextStatus", "text").toString(), "Next: Text 2");
}

TEST_F(SavedTextsTest, AddFocusesTheNewBoxInViewAndTheTenthHidesAdd) {
  // Nine long texts push the tenth slot below the panel's end.
  OnPresent(std::vector<std::string>(9, std::string(600, 'x')));
  // With nine slots filled the click can only open slot 10. No free slot is left then, so the
  // button hides.
  ClickInPanel("AddTextButton");
  QQuickItem* box = BoxItem(10);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->hasActiveFocus());
  QQuickItem* scroller = Item("PresentScroller");
  // The top is measured from the scroller's visible edge, so 0 up to its height means the whole
  // box is in view. The contentY above 0 shows that the panel had to scroll for it.
  const double top = box->mapToItem(scroller, QPointF(0, 0)).y();
  EXPECT_GE(top, 0);
  EXPECT_LE(top + box->height(), scroller->height());
  EXPECT_GT(scroller->property("contentY").toDouble(), 0);
  EXPECT_FALSE(Shows("AddTextButton"));
}

TEST_F(SavedTextsTest, TypingMidTextSavesEachKeyAndKeepsTheCaretAndAnEmptiedSlotStays) {
  MainViewModel& vm = OnPresent({"hello world"});
  QQuickItem* box = BoxItem(1);
  ASSERT_NE(box, nullptr);
  box->forceActiveFocus();
  // The caret stands after "hello", so "a" and "b" give "helloab world" and the caret ends at 5 +
  // 2 = 7. A save that reset the caret would put "b" elsewhere.
  box->setProperty("cursorPosition", 5);
  const ino_t before = Inode();
  Type(box, "a");
  const ino_t afterA = Inode();
  Type(box, "b");
  EXPECT_NE(afterA, before);
  EXPECT_NE(Inode(), afterA);
  EXPECT_EQ(vm.SavedTexts()->Items()[0]->Text(), "helloab world");
  EXPECT_EQ(box->property("cursorPosition").toInt(), 7);

  QMetaObject::invokeMethod(box, "selectAll");
  // "helloab world" has 13 units, so this empties the box. It stays visible, unlike a slot that
  // was empty at the start.
  QMetaObject::invokeMethod(box, "remove", Q_ARG(int, 0), Q_ARG(int, 13));
  Settle();
  EXPECT_EQ(vm.SavedTexts()->Items()[0]->Text(), "");
  EXPECT_TRUE(Shows("SavedTextBox1"));
}

TEST_F(SavedTextsTest, APastePastTheLimitEndsBeforeTheCharacterAcrossIt) {
  MainViewModel& vm = OnPresent({"x"});
  QQuickItem* box = BoxItem(1);
  ASSERT_NE(box, nullptr);
  box->forceActiveFocus();
  // The paste replaces the selected "x", which would otherwise count toward the limit.
  QMetaObject::invokeMethod(box, "selectAll");
  // 9,999 units, then an emoji of two across the limit of 10,000.
  QGuiApplication::clipboard()->setText(QString(9'999, QLatin1Char('a')) + QString::fromUtf8("\U0001F600"));
  QMetaObject::invokeMethod(box, "paste");
  Settle();
  // 9,999 + 2 is 10,001. A cut at exactly 10,000 would keep half of the surrogate pair, so the
  // whole emoji is dropped and the caret ends at 9,999.
  EXPECT_EQ(box->property("text").toString(), QString(9'999, QLatin1Char('a')));
  EXPECT_EQ(vm.SavedTexts()->Items()[0]->Text(), std::string(9'999, 'a'));
  EXPECT_EQ(box->property("cursorPosition").toInt(), 9'999);
}

TEST_F(SavedTextsTest, AnInputMethodsUnfinishedTextSavesNothingUntilItsCommit) {
  MainViewModel& vm = OnPresent({"ab"});
  QQuickItem* box = BoxItem(1);
  ASSERT_NE(box, nullptr);
  box->forceActiveFocus();
  box->setProperty("cursorPosition", 1);
  int notices = 0;
  vm.SavedTexts()->Items()[0]->SubscribePropertyChanged([&](Observable&, const PropertyChangedEventArgs& args) {
    if (args.PropertyName == "Text") ++notices;
  });
  const ino_t before = Inode();
  // The box keeps a preedit apart from its text, so neither a notice nor a save may follow yet.
  QInputMethodEvent preedit(QString::fromUtf8("\u304B"), {});
  QCoreApplication::sendEvent(box, &preedit);
  Settle();
  EXPECT_EQ(box->property("preeditText").toString(), QString::fromUtf8("\u304B"));
  EXPECT_EQ(Inode(), before);
  EXPECT_EQ(notices, 0);

  QInputMethodEvent commit;
  // The commit differs from the preedit, which shows that only the committed character stays. It
  // goes in at caret 1, between "a" and "b", and moves the caret to 2, with a single notice.
  commit.setCommitString(QString::fromUtf8("\u304C"));
  QCoreApplication::sendEvent(box, &commit);
  Settle();
  EXPECT_EQ(notices, 1);
  EXPECT_NE(Inode(), before);
  EXPECT_EQ(vm.SavedTexts()->Items()[0]->Text(), "a\u304Cb");
  EXPECT_EQ(box->property("cursorPosition").toInt(), 2);
}

}  // namespace
}  // namespace pelmorant
