/*
 * Drives the real rewrite window and its model through synthetic keys and clicks, then checks what
 * QML shows, what the model holds and which pixels are drawn. The fixture wires the model to fakes
 * for the text engine, paster, foreground and settings, and passes one manually run dispatcher as
 * both of the model's dispatchers. Nothing advances by itself: a test changes fakes such as
 * stored_ or modelName_ first, calls Open, acts through Key, Click or the model, and relies on
 * Settle to run queued work before it reads elements. A window comes either from
 * RewriteWindow::Show, which makes one per opening, or from the maker, which hides its window on
 * closing and shows it again, so several tests check that nothing leaks from one opening to the
 * next.
 */
#include "Pelmorant.App/windows/RewriteWindow.h"
#include "Pelmorant.App/windows/RewriteWindowMaker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/controls/WindowSkin.h"
#include "model/core/ManualDispatcher.h"
#include "support/FakeDesktopAppearance.h"
#include "support/QmlScene.h"
#include "viewmodels/text/RewriteFakes.h"

namespace pelmorant {
namespace {

RewriteSettings Presets(std::vector<std::string> presets, std::optional<std::string> automatic = std::nullopt) {
  return RewriteSettings{std::make_shared<const std::vector<std::string>>(std::move(presets)), std::move(automatic),
                         false};
}

RewriteSession Session(std::string text) {
  RewriteSession session;
  session.Text = std::move(text);
  session.Status = "Pick any, type anything else, or just Rewrite to fix spelling and grammar.";
  return session;
}

// The rewrite window offscreen over a real model, whose rewrites a held engine answers.
class RewriteWindowTest : public ::testing::Test {
 protected:
  RewriteWindowTest() { RegisterControls(engine_); }
  ~RewriteWindowTest() override {
    // Closing and settling here, while the members still exist, lets queued callbacks and deferred
    // deletions run before the dispatcher, the fakes and the QML engine are destroyed.
    if (model_) model_->Close();
    Settle();
  }

  // Opens the window of a new model: made as it opens, or, `kept`, in the maker's kept window (made
  // at its first opening, hidden after each).
  RewriteWindow& Open(std::optional<RewriteSession> session, bool needsModel = false,
                      std::optional<std::string> message = std::nullopt, bool kept = false) {
    // The previous opening is closed and settled first, so a kept window is already hidden and
    // waiting when the maker is asked for it again, and a window made per opening is already
    // deleted.
    if (model_) model_->Close();
    Settle();
    model_ =
        RewriteWindowModel::Make(services_, std::move(session), std::move(message), foreground_.InFront, needsModel);
    // owner_ does not own the window. It is a QPointer that turns null when the window is deleted,
    // so the reference returned below is good only until the window closes.
    owner_ = kept ? maker_.Show(model_) : RewriteWindow::Show(engine_, model_, setup_);
    Settle();
    return *owner_;
  }
  void Settle() {
    // One pass is not enough, because a dispatcher task can post Qt events and a Qt event can
    // queue further tasks. Each round empties the dispatcher, handles the Qt events and then
    // delivers deferred deletions by name, since processEvents does not deliver them when no event
    // loop is running. Five rounds bound the work, so an endless animation cannot hang a test.
    for (int round = 0; round < 5; ++round) {
      while (ui_.RunPending() > 0) {
      }
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The check matters after a closing, when the deletions delivered above may have cleared
    // owner_.
    if (owner_) owner_->Window().grabWindow();  // lays out what changed
  }

  // Gives null for an element that does not exist yet, such as a part that is made only when it
  // first shows. Shows allows for that, but Shown, Text and Focus dereference the result, so they
  // need an element that is already made.
  QQuickItem* Item(const char* name) const { return owner_->Element(QString::fromLatin1(name)); }
  bool Shows(const char* name) const {
    const QQuickItem* item = Item(name);
    // isVisible is the effective visibility in Qt Quick: an item inside a hidden parent counts as
    // not shown, even if its own visible property was never turned off.
    return item && item->isVisible();
  }
  QString Shown(const char* name) const { return Item(name)->property("text").toString(); }
  std::string Text(const char* name) const { return Shown(name).toStdString(); }

  void Key(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
    // The events go to the window, which passes them to the focused item, so a test must set the
    // focus first. Text boxes insert the event's text and not its key code, which is why typing a
    // letter needs the text argument while shortcuts leave it empty.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&owner_->Window(), &press);
    // Nothing is settled between press and release, so a window whose closing began with the press
    // is still there to receive the release.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&owner_->Window(), &release);
    Settle();
  }
  void Click(QQuickItem& item) {
    // The click lands on the item's centre in scene coordinates, so the item must be scrolled into
    // view and uncovered there, or something else receives it.
    const QPointF at = item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The buttons argument is the state after the event, as Qt reports it: the left button is
      // held during the press and no button during the release.
      QMouseEvent event(type, at, owner_->Window().mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
      QCoreApplication::sendEvent(&owner_->Window(), &event);
    }
    Settle();
  }
  void Focus(const char* name) {
    Item(name)->forceActiveFocus();
    Settle();
  }
  // The colour at the centre of an element, as the window draws it.
  QColor ColourAt(const char* name, QPointF offset = {}) {
    // The offset counts from the centre in the item's own units. A test uses it to read plain
    // background beside a label: for an item 100 wide, an x offset of -100 / 2 + 6 reads 6 units
    // in from the left edge.
    QQuickItem* item = Item(name);
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2) + offset);
    const QImage picture = Picture(nullptr);
    // The grabbed image is in device pixels while the scene is in logical units. At a ratio of 2,
    // the scene point (100, 50) is read from pixel (200, 100).
    const qreal scale = picture.devicePixelRatio();
    return picture.pixelColor(static_cast<int>(at.x() * scale), static_cast<int>(at.y() * scale));
  }
  // What the window shows; also saved as NAME.png into $PELMORANT_TEST_PICTURES when that is set.
  QImage Picture(const char* name) {
    Settle();
    QImage picture = owner_->Window().grabWindow();
    const char* folder = std::getenv("PELMORANT_TEST_PICTURES");
    if (name && folder) picture.save(QString::fromLocal8Bit(folder) + "/" + QString::fromLatin1(name) + ".png");
    return picture;
  }
  // Saves the window as NAME-light, then, with the program switched to the dark skin while it is
  // open, checks that it follows and saves NAME-dark; the light skin is back after.
  void PicturesInBothSkins(const std::string& name) {
    // Expects a light window on entry. The skin object lives only in this function, but it works
    // on the shared engine, so light has to be applied again before returning or the caller's
    // later colour checks would read dark.
    Picture((name + "-light").c_str());
    testing::FakeDesktopAppearance desktop;
    WindowSkin skin(engine_, desktop);
    skin.ApplyAppearance({AppearanceStyle::Solid, AppearanceMode::Dark});
    EXPECT_EQ(owner_->Window().color(), QColor(0x0E, 0x10, 0x14));
    // Reads a point 18 units below the top edge, in the header background. For a root 700 high,
    // the centre is at 350 and the offset is -350 + 18, which gives y = 18. Lightness runs from 0
    // to 255.
    EXPECT_LT(ColourAt("RewriteRoot", QPointF(0, -owner_->Window().height() / 2 + 18)).lightness(), 60);
    EXPECT_GT(Item("RewriteStatus")->property("color").value<QColor>().lightness(), 110);
    Picture((name + "-dark").c_str());
    skin.ApplyAppearance({AppearanceStyle::Solid, AppearanceMode::Light});
  }

  // Members are built in declaration order, so this one comes first: the GUI application has to
  // exist before the QML engine and any window. The comma expression makes the call and then
  // yields true as the member's value.
  [[maybe_unused]] bool applicationMade_ = (EnsureGuiApplication(), true);
  ManualDispatcher ui_;
  HeldTextEngine textEngine_;
  TextRewriter rewriter_{textEngine_};
  FakeTextPaster paster_;
  FakeForeground foreground_;
  RewriteSettings stored_ = Presets({"Shorter", "Friendlier"});
  std::optional<std::string> modelName_ = "Small 1B";
  int activations_ = 0, settingsOpened_ = 0;
  std::vector<std::string> log_;
  // The objects passed in are declared above, so they exist before the services and outlive them.
  // The lambdas read stored_ and modelName_ when called, so a value a test sets before Open is the
  // one the model sees, and a save by the model lands back in stored_ for the test to check.
  RewriteServices services_{rewriter_,
                            paster_,
                            foreground_,
                            ui_,
                            ui_,
                            [] { return FocusedBox{}; },
                            [this](const std::string& line) { log_.push_back(line); },
                            [](const std::string&) {},
                            [] { return RewriteBlock::None; },
                            [this] { ++settingsOpened_; },
                            [this] { return stored_; },
                            [this](const RewriteSettings& settings) {
                              stored_ = settings;
                              return true;
                            },
                            [this] { return modelName_; },
                            77};
  QQmlEngine engine_;
  // Each activation request from a window only raises a counter, so no test depends on the desktop
  // really giving it the focus.
  const RewriteWindow::Setup setup_{QIcon(), [this](std::uint32_t) { ++activations_; }};
  RewriteWindowMaker maker_{engine_, setup_};
  // The test's own share of the model. A test that wants to know whether the window has let go of
  // a closed model must reset this first.
  std::shared_ptr<RewriteWindowModel> model_;
  QPointer<RewriteWindow> owner_;
};

TEST_F(RewriteWindowTest, TheWindowShowsItsElementsForEachKindOfOpening) {
  const struct Case {
    const char* Name;
    std::optional<RewriteSession> Session;
    bool NeedsModel;
    std::optional<std::string> ModelName;
    int Width, Height;
    bool Badge;
    const char* Cancel;
  } cases[] = {
      {"a session", Session("hello world"), false, "Small 1B", 600, 700, true, "Cancel"},
      {"a session without a chosen model", Session("hello world"), false, std::nullopt, 600, 700, false, "Cancel"},
      {"no model ready", std::nullopt, true, "Small 1B", 480, 260, false, "Close"},
  };
  // Made as it opens; then in the kept window twice over, so that each kind of opening follows
  // another kind in the same window.
  for (const char* opening : {"made as it opens", "the kept window", "the kept window again"}) {
    // Comparing with a std::string compares the characters, where two const char pointers would
    // compare addresses.
    const bool kept = opening != std::string("made as it opens");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", " + opening);
      // Set before Open, because the badge is expected to reflect the model name of this opening
      // and not that of the case before it.
      modelName_ = c.ModelName;
      RewriteWindow& window =
          Open(c.Session, c.NeedsModel, c.NeedsModel ? std::optional<std::string>("Get a model.") : std::nullopt, kept);
      EXPECT_EQ(window.Window().width(), c.Width);
      EXPECT_EQ(window.Window().height(), c.Height);
      EXPECT_EQ(window.Window().title(), "Rewrite with AI");
      EXPECT_TRUE(window.Window().flags().testFlag(Qt::WindowStaysOnTopHint));
      EXPECT_FALSE(window.Window().flags().testFlag(Qt::WindowMinimizeButtonHint));
      EXPECT_FALSE(window.Window().flags().testFlag(Qt::WindowMaximizeButtonHint));
      EXPECT_TRUE(Shows("RewriteIconTile"));
      EXPECT_TRUE(Shows("RewriteTitle"));
      // The badge needs both a session and a chosen model: the third case has a model name but no
      // session, and shows none.
      EXPECT_EQ(Shows("RewriteModelBadge"), c.Badge);
      const bool session = c.Session.has_value();
      for (const char* name :
           {"RewriteBody", "RewriteTextBox", "RewriteInstructionBox", "RewriteSaveButton", "RewriteHotkeyChoice",
            "RewriteExplainChoice", "RewritePrompts", "RewriteSubmitButton"}) {
        EXPECT_EQ(Shows(name), session) << name;
      }
      for (const char* name : {"RewriteExplanation", "RewriteOriginal", "RewriteCopyButton"}) {
        EXPECT_FALSE(Shows(name)) << name;
      }
      EXPECT_EQ(Shows("RewriteOpenSettingsButton"), c.NeedsModel);
      EXPECT_TRUE(Shows("RewriteStatus"));
      // The session is dereferenced only when no model is needed, which matters because the third
      // case has none.
      EXPECT_EQ(Text("RewriteStatus"), c.NeedsModel ? "Get a model." : c.Session->Status);
      EXPECT_EQ(Text("RewriteCancelButton"), c.Cancel);
      if (session) {
        EXPECT_EQ(Text("RewriteTextBox"), "hello world");
        // The space counts as a character but not as a word: 5 + 1 + 5 = 11.
        EXPECT_EQ(Text("RewriteCountLine"), "2 words · 11 characters");
        EXPECT_TRUE(Item("RewriteInstructionBox")->hasActiveFocus())
            << "a copied text puts the focus on the instruction";
        // Row 0 stands for no automatic button, so a preset's row is its position in the list plus
        // one. With "Shorter" and "Friendlier" stored, "Friendlier" is row 2.
        EXPECT_EQ(Item("RewriteHotkeyChoice")->property("currentIndex").toInt(), 0);
        EXPECT_TRUE(Shows("RewriteChip0"));
        EXPECT_TRUE(Shows("RewriteChip1"));
      } else {
        EXPECT_TRUE(Item("RewriteCancelButton")->hasActiveFocus());
      }
    }
  }
  EXPECT_GT(activations_, 0);
}

// Follows one kept window through two openings with different texts and buttons, then checks that
// closing leaves it made but empty, with no hold on the last model.
TEST_F(RewriteWindowTest, TheKeptWindowShowsOnlyItsOwnOpeningAndWaitsHiddenAfterItCloses) {
  Open(Session("an earlier text"), false, std::nullopt, true);
  RewriteWindow* const kept = owner_;
  model_->Close();
  Settle();
  ASSERT_TRUE(maker_.HasWindowWaiting());
  // The settings change between the openings.
  stored_ = Presets({"Formal"}, "Formal");
  // Held before the opening, because the automatic button starts its rewrite during Open. An
  // engine that answered at once would be finished before Busy and the Stop label could be
  // checked.
  textEngine_.Hold = true;
  Open(Session("hello world"), false, std::nullopt, true);
  EXPECT_EQ(owner_, kept) << "the same window opens again";
  EXPECT_FALSE(maker_.HasWindowWaiting());
  EXPECT_TRUE(owner_->Window().isVisible());
  EXPECT_EQ(owner_->Window().width(), 600);
  EXPECT_EQ(Text("RewriteTextBox"), "hello world");
  EXPECT_FALSE(Item("RewriteTextBox")->property("canUndo").toBool()) << "no undo back to the earlier opening";
  EXPECT_TRUE(Shows("RewriteChip0"));
  EXPECT_FALSE(Shows("RewriteChip1"));
  EXPECT_TRUE(Item("RewriteChip0")->property("checked").toBool()) << "the automatic button is pressed";
  EXPECT_EQ(Item("RewriteHotkeyChoice")->property("currentIndex").toInt(), 1) << "the automatic button's row";
  EXPECT_TRUE(model_->Busy()) << "the automatic button rewrites as the window loads";
  EXPECT_EQ(Text("RewriteCancelButton"), "Stop");
  textEngine_.Release();
  Settle();
  EXPECT_EQ(Text("RewriteTextBox"), "Fixed.");
  EXPECT_EQ(model_->Text(), "Fixed.");

  Key(Qt::Key_Escape);
  EXPECT_FALSE(model_->IsOpen());
  ASSERT_FALSE(owner_.isNull()) << "the kept window stays made";
  EXPECT_FALSE(owner_->Window().isVisible());
  EXPECT_TRUE(maker_.HasWindowWaiting());
  // The weak pointer watches the model without keeping it alive. Once model_ is reset, the model
  // can expire only if the hidden window and its callbacks have dropped their shares too.
  const std::weak_ptr<RewriteWindowModel> closed = model_;
  model_.reset();
  Settle();
  EXPECT_TRUE(closed.expired()) << "the hidden window lets go of the closed opening";
  EXPECT_EQ(Shown("RewriteTextBox"), "");
}

// Records the first opening in words and pixels, disturbs as much window state as it can, closes
// and opens with an equal session, and expects both records to match. The words say which state
// leaked, and the picture catches what no listed property covers.
TEST_F(RewriteWindowTest, ASecondOpeningOfTheKeptWindowShowsWhatTheFirstShowed) {
  // A caret that does not blink, so that two pictures of a focused box are alike.
  struct SteadyCaret {
    SteadyCaret() { QGuiApplication::styleHints()->setCursorFlashTime(0); }
    ~SteadyCaret() { QGuiApplication::styleHints()->setCursorFlashTime(flashTime); }
    // A member initialiser runs before the constructor's body, so this saves the old flash time
    // before it is set to 0. The setting is shared by the whole process, so the destructor
    // restores it even when an ASSERT leaves the test early.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
  } steadyCaret;
  // With explanations on, each rewrite asks the engine twice, first for the new text and then for
  // what changed. That is why each pass below queues two replies in that order.
  stored_.Explain = true;
  // What the window shows, in words and in pixels.
  const auto shownNow = [this] {
    const QQuickItem* focused = owner_->Window().activeFocusItem();
    const QObject* list = Item("RewriteHotkeyChoice")->property("popup").value<QObject*>();
    // The menu may not have been made yet, so it can be null here, and a missing menu is recorded
    // as closed.
    const QObject* menu = owner_->Window().findChild<QObject*>("RewriteChipMenu");
    const QObject* scroller = Item("RewriteScroller")->property("contentItem").value<QObject*>();
    std::vector<std::string> shown;
    for (const char* name :
         {"RewriteTextBox", "RewriteInstructionBox", "RewriteStatus", "RewriteCountLine", "RewriteCancelButton"}) {
      shown.push_back(std::string(name) + "=" + Text(name));
    }
    for (const char* name : {"RewriteExplanation", "RewriteOriginal", "RewriteOriginalBox", "RewriteCopyButton",
                             "RewriteProgress", "RewriteOpenSettingsButton"}) {
      shown.push_back(std::string(name) + (Shows(name) ? " shown" : " not shown"));
    }
    for (const char* name : {"RewriteTextBox", "RewriteInstructionBox"}) {
      for (const char* history : {"canUndo", "canRedo"}) {
        shown.push_back(std::string(name) + "." + history + "=" + (Item(name)->property(history).toBool() ? "1" : "0"));
      }
    }
    shown.push_back("focus=" + (focused ? focused->objectName().toStdString() : std::string()));
    shown.push_back(std::string("list ") + (list->property("visible").toBool() ? "open" : "closed"));
    shown.push_back(std::string("menu ") + (menu && menu->property("visible").toBool() ? "open" : "closed"));
    shown.push_back("scrolled=" + scroller->property("contentY").toString().toStdString());
    const QRect place = owner_->Window().geometry();
    shown.push_back("place=" + std::to_string(place.x()) + "," + std::to_string(place.y()) + " " +
                    std::to_string(place.width()) + "x" + std::to_string(place.height()));
    return std::pair(shown, Picture(nullptr));
  };
  // A function and not a value, because Open and Make take the session over, and each opening
  // needs a fresh but equal one.
  const auto session = [] { return Session("Teh quick brown fox."); };
  Open(session(), false, std::nullopt, true);
  const auto [firstShown, firstPicture] = shownNow();
  RewriteWindow* const kept = owner_;

  // Opened again once the UI thread was idle after the closing, then at once after it.
  for (const bool idleBetween : {true, false}) {
    SCOPED_TRACE(idleBetween ? "opened after idle time" : "opened at once after the closing");
    // A rewrite with its explanation, the original unfolded; typing and its undo in both boxes;
    // the window made smaller and scrolled; the list and the chip menu left open.
    textEngine_.Replies.push_back(Result<TextAnswer>::Success({"The quick brown fox.", false}));
    textEngine_.Replies.push_back(Result<TextAnswer>::Success({"\"Teh\" became \"The\": a spelling fix.", false}));
    Key(Qt::Key_Return, Qt::ControlModifier);
    Click(*Item("RewriteOriginalHeader"));
    ASSERT_TRUE(Shows("RewriteOriginalBox"));
    Focus("RewriteTextBox");
    // Leaves an undo step in the text box, while the typed and undone "a" below leaves a redo step
    // in the instruction box. Both canUndo and canRedo therefore have something to lose at the
    // next opening.
    Key(Qt::Key_Exclam, {}, "!");
    Focus("RewriteInstructionBox");
    Key(Qt::Key_A, {}, "a");
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Shown("RewriteInstructionBox"), "");
    ASSERT_TRUE(Item("RewriteInstructionBox")->property("canRedo").toBool());
    owner_->Window().resize(500, 300);
    Settle();
    QObject* scroller = Item("RewriteScroller")->property("contentItem").value<QObject*>();
    scroller->setProperty("contentY", 120);
    // A function written in QML takes its arguments as QVariant, so the chip is wrapped as a
    // QObject pointer inside one. With any other argument type the call would not find the
    // function.
    QMetaObject::invokeMethod(&owner_->Window(), "openChipMenu",
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(Item("RewriteChip0"))));
    Item("RewriteHotkeyChoice")->property("popup").value<QObject*>()->setProperty("visible", true);
    Settle();
    // Guards the test itself: if the steps above changed nothing that is recorded, the comparison
    // after the second opening would pass without proving anything.
    ASSERT_NE(shownNow().first, firstShown) << "the changes show before the window closes";
    model_->Close();
    if (idleBetween) Settle();
    // Opens by hand, because Open settles after closing. When idleBetween is false, the window has
    // to be shown again before any work queued by the closing has run.
    model_ = RewriteWindowModel::Make(services_, session(), std::nullopt, foreground_.InFront, false);
    owner_ = maker_.Show(model_);
    Settle();
    const auto [secondShown, secondPicture] = shownNow();
    EXPECT_EQ(owner_, kept);
    EXPECT_EQ(secondShown, firstShown);
    EXPECT_EQ(secondPicture, firstPicture) << "the second opening looks as the first did";
  }
}

// Works at the edge of the limits, which count UTF-16 units: 20,000 for the text and 500 for the
// instruction. The model has to end up with the same cut text as the box.
TEST_F(RewriteWindowTest, TheBoxesKeepWhatFitsOfAnInsertionPastTheirLimit) {
  RewriteWindow& window = Open(Session(""));
  Focus("RewriteTextBox");
  QQuickItem* box = Item("RewriteTextBox");
  // One unit short of the limit, so the "b" typed below just fits and the "c" after it does not.
  const QString full(RewriteWindow::kTextLimit - 1, QLatin1Char('a'));
  QMetaObject::invokeMethod(box, "insert", Q_ARG(int, 0), Q_ARG(QString, full));
  Settle();
  box->setProperty("cursorPosition", RewriteWindow::kTextLimit - 1);
  Key(Qt::Key_B, {}, "b");
  EXPECT_EQ(Shown("RewriteTextBox").size(), RewriteWindow::kTextLimit);
  Key(Qt::Key_C, {}, "c");
  EXPECT_EQ(Shown("RewriteTextBox").size(), RewriteWindow::kTextLimit) << "typing at the limit adds nothing";
  EXPECT_EQ(model_->Text(), Text("RewriteTextBox"));

  // A paste across the limit keeps its beginning, and never half of an emoji.
  QMetaObject::invokeMethod(box, "remove", Q_ARG(int, 0), Q_ARG(int, 3));
  Settle();
  // Removing three units left 19,997, which leaves room for 3 of the 5 inserted ones. "xy" takes
  // two, and the emoji needs two where one is left, so it goes along with the "z" behind it. The
  // result is 19,999, one below the limit.
  QMetaObject::invokeMethod(box, "insert", Q_ARG(int, 10), Q_ARG(QString, QStringLiteral("xy\U0001F600z")));
  Settle();
  const QString text = Shown("RewriteTextBox");
  EXPECT_EQ(text.size(), RewriteWindow::kTextLimit - 1);
  EXPECT_EQ(text.mid(10, 2), "xy") << "the emoji would need two units where one is left";
  EXPECT_EQ(text.mid(12, 1), "a");
  EXPECT_EQ(window.CountLine().toStdString(), "1 word · 19,999 characters");

  QQuickItem* instruction = Item("RewriteInstructionBox");
  QMetaObject::invokeMethod(instruction, "insert", Q_ARG(int, 0), Q_ARG(QString, QString(600, QLatin1Char('i'))));
  Settle();
  EXPECT_EQ(Shown("RewriteInstructionBox").size(), RewriteWindow::kInstructionLimit);
  // The model holds a std::string, whose size counts bytes. The inserted letters are ASCII, so
  // bytes and characters agree here.
  EXPECT_EQ(model_->Instruction().size(), 500u);
}

// Excess compares the text before and after an edit and gives the start and end of the part to
// remove from the new text, or an empty list when it fits. The cut comes from the end of what was
// inserted, so the text around it stays: "abcd" turned into "abXYZcd" with limit 5 is two over,
// loses 3 to 5 and becomes "abXcd".
TEST_F(RewriteWindowTest, ExcessCutsTheInsertionOnWholeCharacters) {
  // Two UTF-16 units. In "ab", emoji, "c" with limit 4 the text is one over, but cutting one unit
  // would split the pair, so 2 to 4 is removed whole.
  const QString emoji = QStringLiteral("\U0001F600");
  const struct Case {
    const char* Name;
    QString Before, After;
    int Limit;
    QVariantList Removed;
  } cases[] = {
      {"within the limit", "abc", "abcd", 4, {}},
      {"typed at the end", "abcd", "abcde", 4, {4, 5}},
      {"pasted in the middle", "abcd", "abXYZcd", 5, {3, 5}},
      {"an emoji that does not fit", "abc", "ab" + emoji + "c", 4, {2, 4}},
      {"an emoji that fits", "abc", "a" + emoji + "bc", 5, {}},
      {"the same letter repeated", "aaaa", "aaaaaa", 5, {5, 6}},
      {"replacing a selection", "abcd", "aXYZd", 4, {3, 4}},
      {"an over-long text made longer", "abcdef", "abcdefg", 4, {6, 7}},
  };
  for (const Case& c : cases) {
    // Only inserted text is ever cut in these cases. "abcdef" is already over a limit of 4, so
    // adding "g" removes 6 to 7 alone and leaves the old six characters. In a run of equal letters
    // the insertion is taken to be at the end: "aaaa" to "aaaaaa" with limit 5 removes 5 to 6.
    EXPECT_EQ(RewriteWindow::Excess(c.Before, c.After, c.Limit), c.Removed) << c.Name;
  }
}

TEST_F(RewriteWindowTest, EnterAndCtrlEnterRewriteAndEscapeClosesAfterAnyOpenList) {
  // Holding keeps each rewrite unanswered until Release, so the busy state can be examined. It
  // stays on after a Release, which is why the second rewrite below is busy again.
  textEngine_.Hold = true;
  Open(Session("hello world"));
  Focus("RewriteInstructionBox");
  Key(Qt::Key_Return);
  EXPECT_TRUE(model_->Busy()) << "Enter in the instruction box rewrites";
  EXPECT_EQ(Text("RewriteCancelButton"), "Stop");
  for (const char* name :
       {"RewriteTextBox", "RewriteInstructionBox", "RewriteSaveButton", "RewriteHotkeyChoice", "RewriteSubmitButton",
        "RewriteChip0", "RewriteEditToggle", "RewriteUndoButton", "RewriteRedoButton"}) {
    EXPECT_FALSE(Item(name)->isEnabled()) << name << " while busy";
  }
  EXPECT_TRUE(Item("RewriteExplainChoice")->isEnabled());
  EXPECT_TRUE(Item("RewriteProgress")->property("running").toBool());
  textEngine_.Release();
  Settle();
  EXPECT_FALSE(model_->Busy());
  EXPECT_EQ(Text("RewriteTextBox"), "Fixed.");
  EXPECT_TRUE(Shows("RewriteCopyButton"));
  EXPECT_TRUE(Shows("RewriteOriginal"));
  EXPECT_EQ(Text("RewriteCancelButton"), "Close");

  Focus("RewriteTextBox");
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(model_->Busy()) << "Ctrl+Enter rewrites from anywhere";
  // One ask for each rewrite, as explanations are off in the default settings.
  EXPECT_EQ(textEngine_.Asks.size(), 2u);
  textEngine_.Release();
  Settle();

  Focus("RewriteHotkeyChoice");
  QObject* list = Item("RewriteHotkeyChoice");
  QObject* popup = list->property("popup").value<QObject*>();
  // Opened through its property, so the test depends on how Escape is handled and not on how a
  // click opens the list.
  popup->setProperty("visible", true);
  Settle();
  ASSERT_TRUE(popup->property("visible").toBool());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(popup->property("visible").toBool()) << "Escape closes the open list first";
  EXPECT_TRUE(model_->IsOpen());

  QMetaObject::invokeMethod(&owner_->Window(), "openChipMenu",
                            Q_ARG(QVariant, QVariant::fromValue<QObject*>(Item("RewriteChip0"))));
  Settle();
  QObject* menu = owner_->Window().findChild<QObject*>("RewriteChipMenu");
  ASSERT_TRUE(menu);
  ASSERT_TRUE(menu->property("visible").toBool());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(menu->property("visible").toBool()) << "and the chip menu";
  EXPECT_TRUE(model_->IsOpen());

  // With the list and the menu closed, Escape now reaches the window. This window was not opened
  // as a kept one, so it is deleted while Key settles, and owner_ must not be dereferenced
  // afterwards.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(model_->IsOpen());
  EXPECT_TRUE(owner_.isNull()) << "the closed window deletes itself";
}

// Two undo stores meet in one box: the model's history of rewrites and the box's own record of
// typing. The test walks between them and checks that each Ctrl+Z takes back the latest change,
// whichever store holds it.
TEST_F(RewriteWindowTest, CtrlZAndCtrlYInTheTextBoxUseTheHistoryThenTheBoxsOwnUndo) {
  Open(Session("hello world"));
  Focus("RewriteTextBox");
  // The engine is not held here, so the answer arrives within Settle and replaces the text with
  // the fake's default, "Fixed.".
  model_->Submit();
  Settle();
  ASSERT_EQ(Text("RewriteTextBox"), "Fixed.");
  QQuickItem* box = Item("RewriteTextBox");
  EXPECT_EQ(box->property("cursorPosition").toInt(), 6) << "the caret goes to the end of a rewrite";
  // The box is disabled while a rewrite runs, so it is given the focus again before it gets keys.
  Focus("RewriteTextBox");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text("RewriteTextBox"), "hello world");
  Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Text("RewriteTextBox"), "Fixed.");
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Text("RewriteTextBox"), "Fixed.");

  // Typing, which the history does not hold: Ctrl+Z is the box's own undo.
  Key(Qt::Key_Exclam, {}, "!");
  ASSERT_EQ(Text("RewriteTextBox"), "Fixed.!");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text("RewriteTextBox"), "Fixed.") << "the history's redo step is gone, so the box undoes its typing";
  EXPECT_EQ(model_->Text(), "Fixed.");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text("RewriteTextBox"), "hello world") << "then the history again";
  Key(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(Text("RewriteTextBox"), "hello world") << "with Alt the keys are not the window's";
}

TEST_F(RewriteWindowTest, ChipsAndTheListWriteOnlyWhenTheUserActs) {
  stored_ = Presets({"Shorter", "Friendlier"});
  Open(Session("hello world"));
  QQuickItem* chip = Item("RewriteChip0");
  Click(*chip);
  EXPECT_TRUE(model_->Picked("Shorter"));
  EXPECT_TRUE(Item("RewriteChip0")->property("checked").toBool());
  // Six units in from the left edge, clear of the label, so the exact fill colour is read and not
  // a blended pixel of text.
  const QColor pressed = ColourAt("RewriteChip0", QPointF(-Item("RewriteChip0")->width() / 2 + 6, 0));
  EXPECT_EQ(pressed, QColor(0x2F, 0x6B, 0xEB)) << "a pressed chip is drawn in the accent";
  EXPECT_EQ(ColourAt("RewriteIconTile", QPointF(-12, -12)), QColor(0x2F, 0x6B, 0xEB));

  QQuickItem* list = Item("RewriteHotkeyChoice");
  // Setting the index from code moves the selection without the activated signal, which a combo
  // box sends only for a user's choice. Emitting that signal by name below stands in for the user
  // picking row 2.
  list->setProperty("currentIndex", 1);
  Settle();
  EXPECT_EQ(stored_.Auto, std::nullopt) << "a selection the user did not make writes nothing";
  QMetaObject::invokeMethod(list, "activated", Q_ARG(int, 2));
  Settle();
  EXPECT_EQ(stored_.Auto, "Friendlier");
  EXPECT_EQ(Text("RewriteStatus"), "The hotkey now rewrites with “Friendlier” straight away.");
  EXPECT_EQ(list->property("currentIndex").toInt(), 2);
  Picture("text-rewrite-session-light");
}

// Applies the dark skin before the window is made, where PicturesInBothSkins switches it while the
// window is open. Parts made later, on the first result, must pick up the dark colours too.
TEST_F(RewriteWindowTest, TheDarkSkinDrawsTheWindowDark) {
  testing::FakeDesktopAppearance desktop;
  WindowSkin skin(engine_, desktop);
  skin.ApplyAppearance({AppearanceStyle::Solid, AppearanceMode::Dark});
  stored_.Explain = true;
  textEngine_.Replies.push_back(Result<TextAnswer>::Success({"The quick brown fox.", false}));
  textEngine_.Replies.push_back(Result<TextAnswer>::Success({"\"Teh\" became \"The\": a spelling fix.", false}));
  Open(Session("Teh quick brown fox."));
  EXPECT_EQ(owner_->Window().color(), QColor(0x0E, 0x10, 0x14));
  const QColor background = ColourAt("RewriteRoot", QPointF(0, -owner_->Window().height() / 2 + 18));
  EXPECT_LT(background.lightness(), 60);
  Picture("text-rewrite-session-dark");

  // A result: what changed and the original, made as they first show, are dark too.
  Key(Qt::Key_Return, Qt::ControlModifier);
  Click(*Item("RewriteOriginalHeader"));
  ASSERT_TRUE(Shows("RewriteExplanationText"));
  ASSERT_TRUE(Shows("RewriteOriginalBox"));
  const QQuickItem* original = Item("RewriteOriginalBox");
  // Three units in from the left edge, so the point lies on the box's background and not on its
  // text.
  EXPECT_LT(ColourAt("RewriteOriginalBox", QPointF(-original->width() / 2 + 3, 0)).lightness(), 60);
  EXPECT_GT(Item("RewriteExplanationText")->property("color").value<QColor>().lightness(), 150);
  Picture("text-rewrite-result-dark");
  skin.ApplyAppearance({AppearanceStyle::Solid, AppearanceMode::Light});
}

TEST_F(RewriteWindowTest, AResultShowsWhatChangedTheOriginalAndTheButtonsInEditMode) {
  stored_.Explain = true;
  textEngine_.Replies.push_back(Result<TextAnswer>::Success({"The quick brown fox.", false}));
  textEngine_.Replies.push_back(Result<TextAnswer>::Success({"\"Teh\" became \"The\": a spelling fix.", false}));
  Open(Session("Teh quick brown fox."));
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(Text("RewriteTextBox"), "The quick brown fox.");
  EXPECT_TRUE(Shows("RewriteExplanation"));
  EXPECT_EQ(Text("RewriteExplanationText"), "\"Teh\" became \"The\": a spelling fix.");
  // The ring is hidden because both replies have arrived by the time Key has settled.
  EXPECT_FALSE(Item("RewriteExplanationRing")->isVisible());
  EXPECT_TRUE(Shows("RewriteOriginal"));
  EXPECT_FALSE(Shows("RewriteOriginalBox")) << "the original starts folded";
  Click(*Item("RewriteOriginalHeader"));
  EXPECT_TRUE(Shows("RewriteOriginalBox"));
  EXPECT_EQ(Text("RewriteOriginalBox"), "Teh quick brown fox.");
  EXPECT_EQ(Text("RewritePutBackLink"), "Put it back in the box");
  EXPECT_TRUE(Shows("RewriteCopyButton"));
  Picture("text-rewrite-result-light");

  Click(*Item("RewriteEditToggle"));
  EXPECT_TRUE(model_->EditMode());
  EXPECT_EQ(Text("RewriteStatus"), "Click a button to remove it. Click Edit again when done.");
  // A chip that stayed checkable would also toggle its pressed state on the click that is meant to
  // remove it.
  EXPECT_EQ(Item("RewriteChip0")->property("checkable").toBool(), false);
  PicturesInBothSkins("text-rewrite-edit-mode");
  EXPECT_EQ(ColourAt("RewriteEditToggle", QPointF(-Item("RewriteEditToggle")->width() / 2 + 6, 0)),
            QColor(0x2F, 0x6B, 0xEB))
      << "the pressed Edit toggle is the accent colour again in the light skin";
  // The last chip goes first, so the name RewriteChip0 still means "Shorter" for the second click.
  // Removing the final button also ends edit mode, as there is nothing left to edit.
  Click(*Item("RewriteChip1"));
  EXPECT_EQ(*stored_.Presets, std::vector<std::string>{"Shorter"}) << "a click in edit mode removes the button";
  Click(*Item("RewriteChip0"));
  EXPECT_TRUE(stored_.Presets->empty());
  EXPECT_FALSE(Shows("RewriteEditToggle"));
  EXPECT_TRUE(Shows("RewriteNoButtons"));
  EXPECT_FALSE(model_->EditMode());
}

TEST_F(RewriteWindowTest, WithoutAModelOnlyTheHeaderStatusAndButtonsShow) {
  Open(std::nullopt, true, "Rewrite needs a text model. Download one in Settings › System.");
  EXPECT_TRUE(Shows("RewriteOpenSettingsButton"));
  PicturesInBothSkins("text-rewrite-no-model");
  // The click both asks for the settings and closes this window, so only the counter and the model
  // are checked afterwards, and no element.
  Click(*Item("RewriteOpenSettingsButton"));
  EXPECT_EQ(settingsOpened_, 1);
  EXPECT_FALSE(model_->IsOpen());
}

}  // namespace
}  // namespace pelmorant
