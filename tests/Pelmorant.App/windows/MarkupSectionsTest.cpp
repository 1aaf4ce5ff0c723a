// The Present tab's Markup stretches in the real main window over the real view model and a fake
// relay, offscreen: the guest stage, its input, its pictures and full screen; joining and hosting.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QQuickItem>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Pelmorant.App/windows/GuestStageItem.h"
#include "Pelmorant.App/windows/MainWindowScene.h"
#include "Pelmorant.App/windows/MarkupSections.h"
#include "model/time/Ticks.h"
#include "support/FakeMarkupRelay.h"
#include "support/Files.h"
#include "support/RunEventsUntil.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

// A resume token as the relay gives a guest.
constexpr char kToken[] = "0123abcd-4567-89ab-cdef-0123456789ab.0123456789abcdef0123456789abcdef";

// Each test starts with OnPresent, which hands the fake relay to the view model and opens the tab.
// A guest test then calls Join or JoinAndGetIn, which leave a recorded call in the relay. ToGuest
// and ShowHostPicture speak through that latest call, so they need a join to have happened first.
class MarkupSectionsTest : public testing::MainWindowScene {
 protected:
  // The relay is set before the tab opens, so the tab finds it there. The large window gives the
  // tab room, and the grab at the end renders a frame, so elements have sizes and places before a
  // test maps points onto them.
  MainViewModel& OnPresent() {
    MainViewModel& vm = Attached();
    vm.SetMarkupServices(relay_, nullptr);
    Window().resize(1400, 1400);
    Click("RailPresent");
    Window().grabWindow();
    return vm;
  }
  // Joins as "Ann" through the window's boxes and button: the connection of that join.
  testing::FakeMarkupConnection& Join() {
    // The code goes in in lower case and the box turns it into ABC234. The join button stays
    // disabled until both a whole code and a name are there, so both boxes are filled before the
    // click.
    Type("JoinCodeBox", "abc234");
    Type("GuestNameBox", "Ann");
    Click("JoinButton");
    // The connection exists once the relay has recorded the call, so Last() has to wait for it. A
    // method that returns a value cannot use a fatal assertion, hence EXPECT. The wait suits the
    // first join of a test, as an earlier call would satisfy it at once.
    EXPECT_TRUE(testing::RunEventsUntil([&] { return !relay_->calls.empty(); }));
    return *relay_->Last().Connection;
  }
  // A text from the relay to the guest.
  void ToGuest(const std::string& text) {
    // Last() is the newest call, so after a reconnection the text travels on the new connection,
    // not on the lost one.
    relay_->Last().Text(text);
    Settle();
  }
  // Joined, let in as member 5 and told the host's picture is 1280x800.
  testing::FakeMarkupConnection& JoinAndGetIn() {
    testing::FakeMarkupConnection& connection = Join();
    // The relay first gives the guest its id, 5, because the message that lets it in names the
    // guest by that id. The aspect message then gives the stage its shape, 1280 / 800 = 1.6.
    ToGuest(R"({"t":"you","id":5})");
    ToGuest(R"({"t":"allow","to":5,"color":1,"rgb":"#FFD60A"})");
    ToGuest(R"({"t":"aspect","w":1280,"h":800})");
    // Empties the list of messages sent while joining, so that a test which looks at the
    // connection later finds just what its own steps sent.
    connection.TakeSent();
    Window().grabWindow();
    return connection;
  }
  // Types `text` into the named box as the user does: every keystroke writes it back.
  void Type(const char* name, const std::string& text) {
    QQuickItem* box = Item(name);
    // A fatal failure here ends this method alone and the calling test goes on, unless it checks
    // HasFatalFailure itself.
    ASSERT_NE(box, nullptr) << name;
    box->forceActiveFocus();
    for (const char c : text) {
      // The key code is 0 and the event's text carries the character, which is what a text box
      // inserts. One char becomes one QChar, so `text` has to be plain ASCII.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
      QCoreApplication::sendEvent(&Window(), &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(QChar(c)));
      QCoreApplication::sendEvent(&Window(), &release);
    }
    Settle();
  }
  // The events go to the window, which passes them to the element with the focus. What Return or
  // Escape does in a test therefore depends on what was focused before the call.
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &release);
    Settle();
  }
  // The window point at fractions (x, y) of the stage.
  QPointF OnStage(double x, double y) const {
    // The stage's size is read at the time of the call, so a point has to be taken again after the
    // stage changes size. On a stage of 1000x625, (0.25, 0.5) is (250, 312.5) on the stage, then
    // shifted by the stage's place in the window.
    QQuickItem* stage = Item("GuestStage");
    return stage->mapToScene(QPointF(x * stage->width(), y * stage->height()));
  }
  // Usable once the window holds the GuestStage element, as the result of the cast is dereferenced
  // directly.
  GuestStageItem& Stage() const { return *qobject_cast<GuestStageItem*>(Item("GuestStage")); }
  // The bytes of a JPEG of one colour.
  std::vector<std::uint8_t> Jpeg(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
    // The picture passes through a file that the next call overwrites. That does no harm, since
    // the bytes are copied out before the method returns.
    testing::WriteJpeg(folder_ / "host.jpg", width, height, red, green, blue);
    const std::string bytes = testing::ReadText(folder_ / "host.jpg");
    return {bytes.begin(), bytes.end()};
  }
  // A 1280x800 picture of the host's screen sent to the guest, shown on the stage and answered.
  void ShowHostPicture(testing::FakeMarkupConnection& connection) {
    relay_->Last().Picture(Jpeg(1280, 800, 40, 110, 160));
    // This wait proves a new picture just when the stage had none before; with an earlier picture
    // it is true at once. The wait for the answer below covers that case.
    ASSERT_TRUE(testing::RunEventsUntil([&] { return Stage().HasPicture(); }));
    // Looking for the answer takes the sent messages out of the connection. A later wait for "got"
    // can thus be met by the answer to a later picture alone.
    ASSERT_TRUE(testing::RunEventsUntil([&] { return !SentOfKind(connection, "got").empty(); }));
  }
  // The value of `property` of the element `name`; "background.border.width" reads through the
  // element's grouped properties.
  QVariant ValueOf(const char* name, const char* property) const {
    QObject* object = Item(name);
    QVariant value;
    // For "background.border.width" the steps are the element's background, the background's
    // border and the border's width. The width is a number and gives a null object, which does not
    // matter because the loop ends there.
    for (const QString& part : QString::fromLatin1(property).split(QLatin1Char('.'))) {
      // A missing element, or a path that goes on past a plain value, gives an invalid QVariant
      // instead of a crash, and the caller's comparison reports it.
      if (!object) return {};
      value = object->property(part.toLatin1().constData());
      object = value.value<QObject*>();
    }
    return value;
  }
  // The messages of kind `kind` sent since the last look.
  static std::vector<std::string> SentOfKind(testing::FakeMarkupConnection& connection, const std::string& kind) {
    std::vector<std::string> found;
    // TakeSent empties the connection's list, so messages of other kinds are dropped as well. A
    // test that needs the order of different kinds calls TakeSent itself.
    for (const std::string& text : connection.TakeSent()) {
      // The search includes both quotes around the kind, so a longer kind that merely begins the
      // same way does not match. It relies on JSON written without spaces around the colon.
      if (text.find("\"t\":\"" + kind + "\"") != std::string::npos) found.push_back(text);
    }
    return found;
  }

  // Shared with the view model, which gets it in OnPresent. The tests keep this handle to read the
  // recorded calls and to play the relay's side.
  std::shared_ptr<testing::FakeMarkupRelay> relay_ = std::make_shared<testing::FakeMarkupRelay>(*ui_);
};

// Every state of both stretches, one after the other as a user meets them, with what each shows:
// the elements' visibility, enabling and texts, and whether the guest's tick runs.
TEST_F(MarkupSectionsTest, EachStateShowsItsElements) {
  MainViewModel& vm = OnPresent();
  // Set by the state that clicks the join button and used by a later one. The states share this
  // and the view model, so they work in the listed order and cannot be run singly.
  testing::FakeMarkupConnection* connection = nullptr;
  struct Shown {
    std::string element;
    const char* property;
    QVariant value;
  };
  struct State {
    const char* name;
    // Leads here from the state before it in the list, not from a fresh window.
    std::function<void()> reach;
    std::vector<Shown> shows;
    // Compared in each state, so an entry that leaves it out claims that the tick is stopped.
    bool ticks = false;
    const char* picture = nullptr;
  };
  // Used for the first state and again after hosting is stopped, which proves that stopping
  // empties the code and the link and does not just hide the panel.
  const std::vector<Shown> noSession = {
      {"MarkupSessionPanel", "visible", false},
      {"ClearAllMarkupButton", "visible", false},
      {"StopMarkupButton", "visible", false},
      {"MarkupCodeText", "text", ""},
      {"MarkupLinkBox", "text", ""},
  };
  // Joins several lists into one, so that a state can combine shared expectations, rows and its
  // own entries.
  const auto all = [](std::initializer_list<std::vector<Shown>> lists) {
    std::vector<Shown> shows;
    for (const std::vector<Shown>& list : lists) shows.insert(shows.end(), list.begin(), list.end());
    return shows;
  };
  enum class Guest { Waiting, In, Left };
  // The host's row `index` of the guest `name`: the request panel while waiting; Remove and Can
  // draw (checked) while in; Clear unless waiting; the unverified caption always; greyed once left.
  const auto row = [](int index, const char* name, Guest guest) {
    // The rows hold elements of the same names, so a path with a slash picks one inside a row:
    // "GuestRow1/GuestRowName" is the name in the second row, as the index counts from 0.
    const std::string at = "GuestRow" + std::to_string(index);
    std::vector<Shown> shows{{at + "/GuestRowName", "text", name},
                             {at + "/GuestRowRequest", "visible", guest == Guest::Waiting},
                             {at + "/GuestRowRemove", "visible", guest == Guest::In},
                             {at + "/GuestRowCanDraw", "visible", guest == Guest::In},
                             {at + "/GuestRowClear", "visible", guest != Guest::Waiting},
                             {at + "/GuestRowUnverified", "visible", true},
                             {at, "opacity", guest == Guest::Left ? 0.35 : 1.0}};
    // The switch is hidden for a guest who waits or has left, so its checked state is claimed just
    // for one who is in.
    if (guest == Guest::In) shows.push_back({at + "/GuestRowCanDraw", "checked", true});
    return shows;
  };
  const std::vector<State> states = {
      {"no session", [] {},
       all({noSession,
            {{"JoinPrompt", "visible", true},
             {"JoinButton", "enabled", false},
             {"GuestStatus", "visible", false},
             {"CancelJoinButton", "visible", false},
             {"GuestView", "visible", false},
             {"StartMarkupButton", "enabled", true}}}),
       false, "markup-join-box"},
      {"a code begun in lower case",
       [&] { Type("JoinCodeBox", "abc2"); },
       {{"JoinCodeBox", "text", "ABC2"}, {"JoinButton", "enabled", false}}},
      {"a whole code",
       [&] { Type("JoinCodeBox", "34"); },
       {{"JoinCodeBox", "text", "ABC234"}, {"JoinButton", "enabled", false}}},
      {"a code and a name", [&] { Type("GuestNameBox", "Ann"); }, {{"JoinButton", "enabled", true}}},
      {"waiting for the host",
       [&] {
         Click("JoinButton");
         // A fatal failure inside this lambda leaves the lambda alone. The loop at the end looks
         // for it before it reads elements, so `connection` is not used unset.
         ASSERT_TRUE(testing::RunEventsUntil([&] { return !relay_->calls.empty(); }));
         connection = relay_->Last().Connection.get();
         Settle();
       },
       {{"GuestStatus", "text", "Waiting for the Host to let you in\u2026"},
        {"CancelJoinButton", "visible", true},
        {"JoinButton", "enabled", false},
        {"GuestTools", "visible", false},
        {"GuestView", "visible", false},
        {"StartMarkupButton", "enabled", false}},
       false,
       "markup-guest-waiting"},
      {"in without drawing",
       [&] {
         ToGuest(R"({"t":"you","id":5})");
         // The token given here is the one that the "back in" state repeats after the connection
         // is lost.
         ToGuest(R"({"t":"allow","to":5,"color":1,"rgb":"#FFD60A","resume":")" + std::string(kToken) + "\"}");
         // Drawing is turned off after the guest was let in, so the status line shows this later
         // message. The tools stay visible but disabled.
         ToGuest(R"({"t":"draw","to":5,"on":false})");
         // The list makes colours 0 (the host), 1 (Ann, the guest here) and 2 (Bo) taken. Colour 3
         // is then a free one, which the swatch expectations below rely on.
         ToGuest(
             R"({"t":"guests","host":0,"list":[{"id":5,"name":"Ann","color":1,"rgb":"#FFD60A"},{"id":6,"name":"Bo","color":2,"rgb":"#00C853"}]})");
         ToGuest(R"({"t":"aspect","w":1280,"h":800})");
       },
       {{"GuestStatus", "text", "The Host turned off your drawing. You can still watch."},
        {"GuestView", "visible", true},
        {"GuestTools", "visible", true},
        {"JoinPrompt", "visible", false},
        {"CancelJoinButton", "visible", false},
        {"GuestToolChoice", "enabled", false},
        {"GuestPenWidth", "enabled", false},
        {"GuestFadeSwitch", "enabled", false},
        {"GuestInkCanvas", "enabled", true},
        {"GuestEndStatus", "visible", false},
        {"GuestStage", "opacity", 1.0},
        // The guest's own colour (1): border 3, full opacity; the host's (0) and another guest's (2):
        // faint and disabled; a free one: border 1, chosen by a click.
        {"GuestColour1", "opacity", 1.0},
        {"GuestColour1", "background.border.width", 3.0},
        {"GuestColour0", "opacity", 0.2},
        {"GuestColour0", "enabled", false},
        {"GuestColour2", "opacity", 0.2},
        {"GuestColour2", "enabled", false},
        {"GuestColour3", "opacity", 1.0},
        {"GuestColour3", "enabled", true},
        {"GuestColour3", "background.border.width", 1.0}},
       true},
      {"in and drawing, with a picture and a mark",
       [&] {
         ToGuest(R"({"t":"draw","to":5,"on":true})");
         // The picture comes before the stroke, so the state's screenshot shows the mark over the
         // host's screen.
         ShowHostPicture(*connection);
         vm.SetGuestPenWidth(20);
         const QPointF at = OnStage(0.5, 0.5);
         Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
         // The move carries the left button as still held and the release carries none; without
         // the held button the move would be a hover and not part of a stroke.
         Mouse(QEvent::MouseMove, OnStage(0.7, 0.6), Qt::LeftButton);
         Mouse(QEvent::MouseButtonRelease, OnStage(0.7, 0.6), Qt::NoButton);
         Settle();
       },
       {{"GuestStatus", "text", "You can draw again."},
        {"GuestToolChoice", "enabled", true},
        {"GuestPenWidth", "enabled", true},
        {"GuestFadeSwitch", "enabled", true}},
       true,
       "markup-guest-in-with-marks"},
      {"reconnecting",
       [&] {
         // Closing with 1006 counts as a lost connection: the stage keeps its full opacity, the
         // tick goes on and the guest can cancel. The later close with 4001 ends the session
         // instead.
         relay_->Last().Closed(1006);
         Settle();
       },
       {{"GuestStatus", "text", "The connection was lost. Reconnecting\u2026"},
        {"GuestView", "visible", true},
        {"CancelJoinButton", "visible", true},
        {"JoinPrompt", "visible", false},
        {"GuestTools", "visible", false},
        {"GuestInkCanvas", "enabled", false},
        {"GuestEndStatus", "visible", false},
        {"GuestStage", "opacity", 1.0}},
       true,
       "markup-guest-reconnecting"},
      {"back in",
       [&] {
         // The retry follows the test's clock, so the clock is moved on by a second. The second
         // entry in `calls` is the new connection, and it has to exist before ToGuest speaks, or
         // the text would go to the lost one.
         clock_->Advance(kTicksPerSecond);
         ASSERT_TRUE(testing::RunEventsUntil([&] { return relay_->calls.size() == 2; }));
         // The relay answers with the guest's old id and token. No second "allow" is needed for
         // the tools to come back.
         ToGuest(R"({"t":"you","id":5,"resume":")" + std::string(kToken) + "\"}");
       },
       {{"GuestStatus", "text", "You're back in."},
        {"GuestTools", "visible", true},
        {"CancelJoinButton", "visible", false},
        {"GuestInkCanvas", "enabled", true}},
       true},
      {"ended",
       [&] {
         // After this close the guest view stays, faded to 0.35 and with its end status, until the
         // user leaves it in the next state.
         relay_->Last().Closed(4001);
         Settle();
       },
       {{"GuestStage", "opacity", 0.35},
        {"GuestEndStatus", "visible", true},
        {"GuestEndStatus", "text", "The Markup Session ended."},
        {"GuestInkCanvas", "enabled", false},
        {"GuestTools", "visible", false},
        {"CancelJoinButton", "visible", false}},
       false,
       "markup-guest-ended"},
      {"left",
       [&] { ClickInside("PresentBoard", "LeaveMarkupButton"); },
       {{"GuestView", "visible", false}, {"JoinPrompt", "visible", true}, {"StartMarkupButton", "enabled", true}}},
      {"hosting, three guests asking",
       [&] {
         Click("StartMarkupButton");
         // `calls` already holds the guest's two connections, so a check for a non-empty list
         // would pass too early. The kind of the newest call tells when hosting has begun.
         ASSERT_TRUE(
             testing::RunEventsUntil([&] { return relay_->Last().What == testing::FakeMarkupRelay::Kind::Host; }));
         for (const char* message :
              {R"({"t":"room","code":"ABC234","link":"https://relay/j/ABC234"})",
               R"({"from":1,"t":"join","name":"Ann","v":1})", R"({"from":2,"t":"join","name":"Bo","v":1})",
               R"({"from":3,"t":"join","name":"Cy","v":1})"}) {
           relay_->Last().Text(message);
         }
         // The rows are checked by index, so the state waits until the three requests have become
         // guests.
         ASSERT_TRUE(testing::RunEventsUntil([&] { return vm.MarkupGuests()->Count() == 3; }));
       },
       all({{{"MarkupSessionPanel", "visible", true},
             {"ClearAllMarkupButton", "visible", true},
             {"StopMarkupButton", "visible", true},
             {"MarkupCodeText", "text", "ABC234"},
             {"MarkupLinkBox", "text", "https://relay/j/ABC234"},
             {"JoinButton", "enabled", false}},
            row(0, "Ann", Guest::Waiting),
            row(1, "Bo", Guest::Waiting),
            row(2, "Cy", Guest::Waiting)})},
      // Rows come waiting first, then the others in the order they asked: Bo's Allow is on the
      // second row, and then Cy's.
      {"one waiting, one in, one left with its mark kept",
       [&] {
         ClickInside("PresentBoard", "GuestRow1/GuestRowAllow");
         // The same row is clicked twice on purpose. The rows go from Ann, Bo, Cy to Ann, Cy, Bo
         // after the first click, and end as Ann, Bo, Cy, since Bo asked before Cy.
         ClickInside("PresentBoard", "GuestRow1/GuestRowAllow");
         // Cy finishes one stroke before leaving. The row then shows the left state, still with
         // Clear but without Remove and Can draw.
         relay_->Last().Text(R"({"from":3,"t":"down","id":1,"x":0.5,"y":0.5,"w":4})");
         relay_->Last().Text(R"({"from":3,"t":"up","id":1})");
         relay_->Last().Text(R"({"from":3,"t":"bye"})");
         // Scrolls the tab back to its top, so that the picture is taken from the same place
         // wherever the clicks left it.
         Item("PresentBoard")->setProperty("contentY", 0);
         Settle();
       },
       all({row(0, "Ann", Guest::Waiting),
            row(1, "Bo", Guest::In),
            row(2, "Cy", Guest::Left),
            {{"GuestRow2/GuestRowState", "text", "left \u00B7 Green"}}}),
       false, "markup-host-three-guests"},
      {"stopped", [&] { ClickInside("PresentBoard", "StopMarkupButton"); },
       all({noSession, {{"StartMarkupButton", "enabled", true}, {"JoinButton", "enabled", true}}})},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    state.reach();
    // Later states build on this one, so after a fatal failure in its steps the rest would just
    // report follow-on errors.
    if (HasFatalFailure()) return;
    // Renders a frame first, so that bindings and layout have caught up with the state before the
    // values are read.
    Window().grabWindow();
    for (const Shown& shown : state.shows) {
      const QVariant value = ValueOf(shown.element.c_str(), shown.property);
      // Opacities and border widths are compared with a tolerance because they are floating-point
      // numbers. Texts and booleans have to match exactly.
      const bool same = shown.value.typeId() == QMetaType::Double
                            ? std::abs(value.toDouble() - shown.value.toDouble()) < 1e-9
                            : value == shown.value;
      EXPECT_TRUE(same) << shown.element << " " << shown.property << ": " << value.toString().toStdString() << ", not "
                        << shown.value.toString().toStdString();
    }
    EXPECT_EQ(window_->Markup().IsGuestTickRunning(), state.ticks);
    if (state.picture) Picture(state.picture);
  }
}

TEST_F(MarkupSectionsTest, TheStageFillsTheHostsWidthAndTheTickRunsWhileIn) {
  OnPresent();
  EXPECT_FALSE(window_->Markup().IsGuestTickRunning());
  JoinAndGetIn();
  EXPECT_TRUE(window_->Markup().IsGuestTickRunning());
  QQuickItem* host = Item("GuestStageHost");
  // Keeps the two comparisons below from passing on a stage that was not laid out, where both
  // widths would be 0.
  EXPECT_GT(host->width(), 100);
  EXPECT_DOUBLE_EQ(Stage().width(), host->width());
  // The height follows from the aspect message, 1280 / 800 = 1.6: a host element 800 wide gives a
  // stage 500 high.
  EXPECT_NEAR(Stage().height(), host->width() / 1.6, 1e-9);
  ClickInside("PresentBoard", "LeaveMarkupButton");
  EXPECT_FALSE(window_->Markup().IsGuestTickRunning());
  EXPECT_FALSE(Shows("GuestView"));
}

TEST_F(MarkupSectionsTest, TheTextToolTypesAtThePressAndEnterSendsEscapeDoesNot) {
  MainViewModel& vm = OnPresent();
  testing::FakeMarkupConnection& connection = JoinAndGetIn();
  // Index 1 is the text tool and 0 the pen, which the last part of this test goes back to.
  vm.SetGuestToolIndex(1);
  const QPointF at = OnStage(0.25, 0.5);
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  Settle();
  ASSERT_TRUE(Shows("GuestTypingBox"));
  EXPECT_TRUE(Focused("GuestTypingBox"));
  EXPECT_NEAR(Item("GuestTypingBox")->x(), 0.25 * Stage().width(), 1);
  // Sets the text in one go instead of key by key; the key under test is the one that ends the
  // typing.
  Item("GuestTypingBox")->setProperty("text", "Hello");
  Key(Qt::Key_Return);
  EXPECT_FALSE(Shows("GuestTypingBox"));
  const auto texts = SentOfKind(connection, "text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("Hello"), std::string::npos);

  Mouse(QEvent::MouseButtonPress, OnStage(0.5, 0.5), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, OnStage(0.5, 0.5), Qt::NoButton);
  Settle();
  Item("GuestTypingBox")->setProperty("text", "Gone");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Shows("GuestTypingBox"));
  // The look after "Hello" took that message out of the list, so a text found here could come just
  // from the cancelled typing.
  EXPECT_TRUE(SentOfKind(connection, "text").empty());

  // A press elsewhere while typing commits the text first, then acts with the pen.
  Mouse(QEvent::MouseButtonPress, OnStage(0.5, 0.5), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, OnStage(0.5, 0.5), Qt::NoButton);
  Settle();
  Item("GuestTypingBox")->setProperty("text", "Kept");
  // The tool changes while the typing box is still open. The next press therefore has two things
  // to do: commit "Kept" and start a pen stroke.
  vm.SetGuestToolIndex(0);
  Mouse(QEvent::MouseButtonPress, OnStage(0.75, 0.25), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, OnStage(0.75, 0.25), Qt::NoButton);
  Settle();
  // Takes the whole list and not one kind, because the order matters: the text has to be sent
  // before the stroke's "down".
  const auto sent = connection.TakeSent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_NE(sent[0].find("Kept"), std::string::npos);
  EXPECT_NE(sent[1].find("\"t\":\"down\""), std::string::npos);
}

TEST_F(MarkupSectionsTest, ADotDrawnOnTheStageShowsAndLeavingEmptiesIt) {
  MainViewModel& vm = OnPresent();
  JoinAndGetIn();
  // A wide pen makes the dot cover the pixel that is read below, whatever the rounding of its
  // centre.
  vm.SetGuestPenWidth(20);
  const QPointF at = OnStage(0.5, 0.5);
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  Settle();
  ASSERT_EQ(Stage().Scene().Strokes->size(), 1u);
  const QImage shown = Picture("markup-guest-dot");
  // The picture is in device pixels while `at` is in window units, so the point is scaled: at a
  // ratio of 2, (300, 200) is read at (600, 400).
  const QPoint pixel = (at * Window().devicePixelRatio()).toPoint();
  // The ink is the colour that the "allow" message gave this guest, #FFD60A.
  EXPECT_EQ(QColor(shown.pixel(pixel)).name(), "#ffd60a");
  ClickInside("PresentBoard", "LeaveMarkupButton");
  EXPECT_TRUE(Stage().Scene().Strokes->empty());
}

// A picture the stage refuses is logged and still answered, and the last one shown stays.
TEST_F(MarkupSectionsTest, APngOrAJpegOverThePixelCapIsRefusedLoggedAndAnswered) {
  MainViewModel& vm = OnPresent();
  std::vector<std::string> log;
  vm.SetLog([&](const std::string& line) { log.push_back(line); });
  testing::FakeMarkupConnection& connection = JoinAndGetIn();
  // A good picture is shown first, so that there is one to keep when the next ones are refused. It
  // also uses up its own answer.
  ShowHostPicture(connection);
  // 2 x 2 pixels of four bytes each make the 16 bytes.
  testing::WritePng(folder_ / "p.png", 2, 2, std::vector<std::uint8_t>(16, 255));
  const std::string png = testing::ReadText(folder_ / "p.png");
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* logged;
  } cases[] = {
      {"PNG", {png.begin(), png.end()}, "it is not a JPEG picture."},
      {"JPEG claiming 16000x8000", testing::JpegClaiming(Jpeg(16, 8, 0, 0, 255), 16000, 8000),
       "it is 16000x8000 pixels, more than the 67108864 pixels a picture may have."},
  };
  // The second case has a small real picture whose header claims 16000 x 8000 = 128000000 pixels,
  // above the limit of 67108864. The refusal can rest on the claimed size alone, without a huge
  // file.
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.name);
    log.clear();
    relay_->Last().Picture(refused.bytes);
    EXPECT_TRUE(testing::RunEventsUntil([&] { return !SentOfKind(connection, "got").empty(); }));
    // Compares the whole log, so a second line for the same picture would fail as well.
    EXPECT_EQ(log, std::vector<std::string>{
                       std::string("Markup: a picture from the Host could not be shown: Could not read the picture of "
                                   "the Host's screen: ") +
                       refused.logged});
    // The width is still that of the picture shown first; the refused ones are 2 and a claimed
    // 16000 wide.
    EXPECT_EQ(Stage().Picture().width(), 1280);
  }
}

TEST_F(MarkupSectionsTest, EscapeLeavesFullScreenOnlyFromFullScreen) {
  MainViewModel& vm = OnPresent();
  JoinAndGetIn();
  // Escape outside full screen has to change nothing; this is checked before the button is used.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(vm.IsGuestFullScreen());
  ClickInside("PresentBoard", "GuestFullScreenButton");
  ASSERT_TRUE(vm.IsGuestFullScreen());
  EXPECT_TRUE(Shows("GuestFullScreenLayer"));
  // Full screen moves the same guest view to another parent and does not build a second one, so
  // its stage and marks go along. Leaving has to put it back in GuestPage, as checked at the end.
  EXPECT_EQ(Item("GuestView")->parentItem(), Item("GuestFullScreenLayer"));
  EXPECT_EQ(Read("GuestFullScreenButton", "text").toString(), "Exit full screen");
  Window().grabWindow();
  QQuickItem* host = Item("GuestStageHost");
  // Fitted inside the layer: the picture's shape kept, within the host's width and height.
  EXPECT_LE(Stage().height(), host->height() + 1e-9);
  EXPECT_LE(Stage().width(), host->width() + 1e-9);
  EXPECT_NEAR(Stage().width() / Stage().height(), 1.6, 1e-6);
  Picture("markup-guest-full-screen");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(vm.IsGuestFullScreen());
  EXPECT_FALSE(Shows("GuestFullScreenLayer"));
  EXPECT_EQ(Item("GuestView")->parentItem(), Item("GuestPage"));
}

// Full screen ends in the state the window had before it: normal or maximised.
TEST_F(MarkupSectionsTest, LeavingFullScreenGivesTheWindowItsStateBefore) {
  OnPresent();
  JoinAndGetIn();
  for (const QWindow::Visibility before : {QWindow::Windowed, QWindow::Maximized}) {
    SCOPED_TRACE(before == QWindow::Maximized ? "maximised" : "normal");
    if (before == QWindow::Maximized) {
      Window().showMaximized();
    } else {
      Window().showNormal();
    }
    // The window system changes the state through events, so the test waits for it. Going full
    // screen too early could record the wrong state to return to.
    ASSERT_TRUE(testing::RunEventsUntil([&] { return Window().visibility() == before; }));
    ClickInside("PresentBoard", "GuestFullScreenButton");
    EXPECT_TRUE(testing::RunEventsUntil([&] { return Window().visibility() == QWindow::FullScreen; }));
    // In full screen the guest view is no longer inside the Present board, so the button is
    // clicked without naming the board.
    Click("GuestFullScreenButton");
    EXPECT_TRUE(testing::RunEventsUntil([&] { return Window().visibility() == before; }));
  }
}

// On a 1920x1080 screen (its own process: the screens are read when the application starts) full
// screen fits a 1280x800 picture to the screen's height, with bars at its sides.
TEST_F(MarkupSectionsTest, FullScreenOnA1920By1080ScreenShowsThePictureAt1728By1080) {
  // The variable is set by MarkupFullScreenTest below, which starts this test again in a process
  // with the right screen. In an ordinary run the test skips itself.
  if (!std::getenv("PELMORANT_FULL_HD_SCREEN_RUN")) GTEST_SKIP() << "runs on the 1920x1080 screen";
  OnPresent();
  ShowHostPicture(JoinAndGetIn());
  ClickInside("PresentBoard", "GuestFullScreenButton");
  ASSERT_TRUE(testing::RunEventsUntil([&] { return Window().visibility() == QWindow::FullScreen; }));
  // The visibility can change before the new size arrives, and the stage is measured from that
  // size.
  ASSERT_TRUE(testing::RunEventsUntil([&] { return Window().size() == QSize(1920, 1080); }));
  Settle();
  // The height limits the fit: 1080 x 1.6 = 1728, which leaves 192 of the 1920 for the two bars.
  EXPECT_DOUBLE_EQ(Stage().width(), 1728);
  EXPECT_DOUBLE_EQ(Stage().height(), 1080);
  // Bars of 96 at the sides.
  EXPECT_DOUBLE_EQ(Stage().mapToScene(QPointF()).x(), 96);
  EXPECT_DOUBLE_EQ(Stage().mapToScene(QPointF()).y(), 0);
  const QImage shown = Picture("markup-guest-full-screen-1920");
  EXPECT_EQ(shown.size(), QSize(1920, 1080));
}

TEST(MarkupFullScreenTest, OnA1920By1080ScreenThePictureFillsTheHeight) {
  // Skips where the variable is already set, so the process started below cannot start a further
  // one.
  if (std::getenv("PELMORANT_FULL_HD_SCREEN_RUN")) GTEST_SKIP() << "this is the 1920x1080 process";
  const testing::TempFolder folder;
  // Describes one screen to Qt's offscreen platform. With a pixel ratio of 1 the window's units
  // equal the picture's pixels, so the inner test can expect a picture of exactly 1920x1080.
  testing::WriteText(folder / "screen.json", R"({"screens": [{"name": "FullHd", "x": 0, "y": 0, "width": 1920,
    "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  // Names the other test by suite and test name, so renaming it means changing this text too. The
  // folder lives until the call has returned, as the new process reads the screen file from it.
  EXPECT_TRUE(testing::PassesInAProcessOfItsOwn(
      "MarkupSectionsTest.FullScreenOnA1920By1080ScreenShowsThePictureAt1728By1080",
      {{"PELMORANT_FULL_HD_SCREEN_RUN", "1"},
       {"QT_QPA_PLATFORM", "offscreen:configfile=" + (folder / "screen.json").string()}}));
}

}  // namespace
}  // namespace pelmorant
