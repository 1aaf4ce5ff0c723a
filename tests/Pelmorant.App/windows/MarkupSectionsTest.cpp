// The Present tab's Markup stretches in the real main window over the real view model and a fake
// relay, offscreen: the guest stage, its input, its pictures and full screen; joining and hosting.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QQuickItem>
#include <string>
#include <vector>

#include "Pelmorant.App/windows/GuestStageItem.h"
#include "Pelmorant.App/windows/MainWindowScene.h"
#include "Pelmorant.App/windows/MarkupSections.h"
#include "support/FakeMarkupRelay.h"
#include "support/RunEventsUntil.h"
#include "support/StillWriter.h"

namespace pelmorant {
namespace {

class MarkupSectionsTest : public testing::MainWindowScene {
 protected:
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
    Type("JoinCodeBox", "abc234");
    Type("GuestNameBox", "Ann");
    Click("JoinButton");
    EXPECT_TRUE(testing::RunEventsUntil([&] { return !relay_->calls.empty(); }));
    return *relay_->Last().Connection;
  }
  // A text from the relay to the guest.
  void ToGuest(const std::string& text) {
    relay_->Last().Text(text);
    Settle();
  }
  // Joined, let in as member 5 (drawing unless told) and told the host's picture is 1280x800.
  testing::FakeMarkupConnection& JoinAndGetIn(bool canDraw = true) {
    testing::FakeMarkupConnection& connection = Join();
    ToGuest(R"({"t":"you","id":5})");
    ToGuest(R"({"t":"allow","to":5,"color":1,"rgb":"#FFD60A"})");
    if (!canDraw) ToGuest(R"({"t":"draw","to":5,"on":false})");
    ToGuest(R"({"t":"aspect","w":1280,"h":800})");
    connection.TakeSent();
    Window().grabWindow();
    return connection;
  }
  // Types `text` into the named box as the user does: every keystroke writes it back.
  void Type(const char* name, const std::string& text) {
    QQuickItem* box = Item(name);
    ASSERT_NE(box, nullptr) << name;
    box->forceActiveFocus();
    for (const char c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
      QCoreApplication::sendEvent(&Window(), &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(QChar(c)));
      QCoreApplication::sendEvent(&Window(), &release);
    }
    Settle();
  }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &release);
    Settle();
  }
  // The window point at fractions (x, y) of the stage.
  QPointF OnStage(double x, double y) const {
    QQuickItem* stage = Item("GuestStage");
    return stage->mapToScene(QPointF(x * stage->width(), y * stage->height()));
  }
  GuestStageItem& Stage() const { return *qobject_cast<GuestStageItem*>(Item("GuestStage")); }
  // The messages of kind `kind` sent since the last look.
  static std::vector<std::string> SentOfKind(testing::FakeMarkupConnection& connection, const std::string& kind) {
    std::vector<std::string> found;
    for (const std::string& text : connection.TakeSent()) {
      if (text.find("\"t\":\"" + kind + "\"") != std::string::npos) found.push_back(text);
    }
    return found;
  }

  std::shared_ptr<testing::FakeMarkupRelay> relay_ = std::make_shared<testing::FakeMarkupRelay>(*ui_);
};

TEST_F(MarkupSectionsTest, TheJoinBoxUpperCasesTheCodeAndJoinWaitsForACodeAndAName) {
  OnPresent();
  EXPECT_TRUE(Shows("JoinPrompt"));
  EXPECT_FALSE(Read("JoinButton", "enabled").toBool());
  Type("JoinCodeBox", "abc2");
  EXPECT_EQ(Read("JoinCodeBox", "text").toString(), "ABC2");
  Type("JoinCodeBox", "34");
  EXPECT_EQ(Read("JoinCodeBox", "text").toString(), "ABC234");
  EXPECT_FALSE(Read("JoinButton", "enabled").toBool());
  Type("GuestNameBox", "Ann");
  EXPECT_TRUE(Read("JoinButton", "enabled").toBool());
  // No session hosted: the session panel, Clear all and Stop are collapsed, code and link empty.
  EXPECT_FALSE(Shows("MarkupSessionPanel"));
  EXPECT_FALSE(Shows("ClearAllMarkupButton"));
  EXPECT_FALSE(Shows("StopMarkupButton"));
  EXPECT_EQ(Read("MarkupCodeText", "text").toString(), "");
  EXPECT_EQ(Read("MarkupLinkBox", "text").toString(), "");
}

TEST_F(MarkupSectionsTest, TheGuestsStatesShowTheirElements) {
  MainViewModel& vm = OnPresent();
  Picture("markup-join-box");
  Join();
  Picture("markup-guest-waiting");
  // Waiting for the host: Cancel shows, the tools stay hidden.
  EXPECT_TRUE(Shows("CancelJoinButton"));
  EXPECT_FALSE(Shows("GuestTools"));
  EXPECT_FALSE(Shows("GuestView"));
  ToGuest(R"({"t":"you","id":5})");
  ToGuest(R"({"t":"allow","to":5,"color":1,"rgb":"#FFD60A"})");
  ToGuest(R"({"t":"draw","to":5,"on":false})");
  ToGuest(
      R"({"t":"roster","list":[{"id":5,"name":"Ann","color":1,"rgb":"#FFD60A"},{"id":6,"name":"Bo","color":2,"rgb":"#00C853"}]})");
  Window().grabWindow();
  // In without drawing: the tools show, disabled.
  EXPECT_TRUE(Shows("GuestView"));
  EXPECT_TRUE(Shows("GuestTools"));
  EXPECT_FALSE(Shows("JoinPrompt"));
  EXPECT_FALSE(Read("GuestToolChoice", "enabled").toBool());
  EXPECT_FALSE(Read("GuestPenWidth", "enabled").toBool());
  EXPECT_FALSE(Read("GuestFadeSwitch", "enabled").toBool());
  EXPECT_TRUE(Read("GuestInkCanvas", "enabled").toBool());
  EXPECT_TRUE(Shows("GuestColour0"));
  // The guest's own swatch: border 3, full opacity; a taken one faint and disabled.
  const auto mine = vm.GuestColours()->Items();
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const std::string name = "GuestColour" + std::to_string(i);
    if (mine[i]->IsMine()) {
      EXPECT_DOUBLE_EQ(Read(name.c_str(), "opacity").toDouble(), 1) << name;
    } else if (!mine[i]->CanChoose()) {
      EXPECT_DOUBLE_EQ(Read(name.c_str(), "opacity").toDouble(), 0.2) << name;
      EXPECT_FALSE(Read(name.c_str(), "enabled").toBool()) << name;
    }
  }
  // Ended with a picture kept: greyed, the status under it, the canvas takes no input.
  relay_->Last().Picture(std::vector<std::uint8_t>(16, 1));
  Settle();
  relay_->Last().Closed(4001);
  Settle();
  Window().grabWindow();
  EXPECT_TRUE(vm.IsGuestEnded());
  EXPECT_DOUBLE_EQ(Read("GuestStage", "opacity").toDouble(), 0.35);
  EXPECT_TRUE(Shows("GuestEndStatus"));
  EXPECT_EQ(Read("GuestEndStatus", "text").toString(), "The Markup Session ended.");
  EXPECT_FALSE(Read("GuestInkCanvas", "enabled").toBool());
  Picture("markup-guest-ended");
}

TEST_F(MarkupSectionsTest, TheStageFillsTheHostsWidthAndTheTickRunsWhileIn) {
  OnPresent();
  EXPECT_FALSE(window_->Markup().IsGuestTickRunning());
  JoinAndGetIn();
  EXPECT_TRUE(window_->Markup().IsGuestTickRunning());
  QQuickItem* host = Item("GuestStageHost");
  EXPECT_GT(host->width(), 100);
  EXPECT_DOUBLE_EQ(Stage().width(), host->width());
  EXPECT_NEAR(Stage().height(), host->width() / 1.6, 1e-9);
  ClickInside("PresentBoard", "LeaveMarkupButton");
  EXPECT_FALSE(window_->Markup().IsGuestTickRunning());
  EXPECT_FALSE(Shows("GuestView"));
}

TEST_F(MarkupSectionsTest, TheTextToolTypesAtThePressAndEnterSendsEscapeDoesNot) {
  MainViewModel& vm = OnPresent();
  testing::FakeMarkupConnection& connection = JoinAndGetIn();
  vm.SetGuestToolIndex(1);
  const QPointF at = OnStage(0.25, 0.5);
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  Settle();
  ASSERT_TRUE(Shows("GuestTypingBox"));
  EXPECT_TRUE(Focused("GuestTypingBox"));
  EXPECT_NEAR(Item("GuestTypingBox")->x(), 0.25 * Stage().width(), 1);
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
  EXPECT_TRUE(SentOfKind(connection, "text").empty());

  // A press elsewhere while typing commits the text first, then acts with the pen.
  Mouse(QEvent::MouseButtonPress, OnStage(0.5, 0.5), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, OnStage(0.5, 0.5), Qt::NoButton);
  Settle();
  Item("GuestTypingBox")->setProperty("text", "Kept");
  vm.SetGuestToolIndex(0);
  Mouse(QEvent::MouseButtonPress, OnStage(0.75, 0.25), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, OnStage(0.75, 0.25), Qt::NoButton);
  Settle();
  const auto sent = connection.TakeSent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_NE(sent[0].find("Kept"), std::string::npos);
  EXPECT_NE(sent[1].find("\"t\":\"down\""), std::string::npos);
}

TEST_F(MarkupSectionsTest, ADotDrawnOnTheStageShowsAndLeavingEmptiesIt) {
  MainViewModel& vm = OnPresent();
  JoinAndGetIn();
  vm.SetGuestPenWidth(20);
  const QPointF at = OnStage(0.5, 0.5);
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  Settle();
  ASSERT_EQ(Stage().Scene().Strokes->size(), 1u);
  const QImage shown = Picture("markup-guest-dot");
  const QPoint pixel = (at * Window().devicePixelRatio()).toPoint();
  EXPECT_EQ(QColor(shown.pixel(pixel)).name(), "#ffd60a");
  ClickInside("PresentBoard", "LeaveMarkupButton");
  EXPECT_TRUE(Stage().Scene().Strokes->empty());
}

TEST_F(MarkupSectionsTest, PicturesAreShownAndAnsweredAndAPngIsRefusedButAnswered) {
  OnPresent();
  testing::FakeMarkupConnection& connection = JoinAndGetIn();
  const testing::TempFolder pictures;
  testing::WriteJpeg(pictures / "p.jpg", 64, 40, 200, 30, 30);
  const std::string jpeg = testing::ReadText(pictures / "p.jpg");
  relay_->Last().Picture(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()));
  ASSERT_TRUE(testing::RunEventsUntil([&] { return Stage().HasPicture(); }));
  EXPECT_TRUE(testing::RunEventsUntil([&] { return !SentOfKind(connection, "got").empty(); }));
  testing::WritePng(pictures / "p.png", 2, 2, std::vector<std::uint8_t>(16, 255));
  const std::string png = testing::ReadText(pictures / "p.png");
  relay_->Last().Picture(std::vector<std::uint8_t>(png.begin(), png.end()));
  EXPECT_TRUE(testing::RunEventsUntil([&] { return !SentOfKind(connection, "got").empty(); }));
  EXPECT_EQ(Stage().Picture().width(), 64);
}

TEST_F(MarkupSectionsTest, EscapeLeavesFullScreenOnlyFromFullScreen) {
  MainViewModel& vm = OnPresent();
  JoinAndGetIn();
  Key(Qt::Key_Escape);
  EXPECT_FALSE(vm.IsGuestFullScreen());
  ClickInside("PresentBoard", "GuestFullScreenButton");
  ASSERT_TRUE(vm.IsGuestFullScreen());
  EXPECT_TRUE(Shows("GuestFullScreenLayer"));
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

TEST_F(MarkupSectionsTest, TheHostsGuestRowsShowByState) {
  MainViewModel& vm = OnPresent();
  Click("StartMarkupButton");
  ASSERT_TRUE(testing::RunEventsUntil([&] { return !relay_->calls.empty(); }));
  for (const char* message : {R"({"t":"room","code":"ABC234","link":"https://relay/j/ABC234"})",
                              R"({"from":1,"t":"join","name":"Ann","v":1})",
                              R"({"from":2,"t":"join","name":"Bo","v":1})",
                              R"({"from":3,"t":"join","name":"Cy","v":1})"}) {
    relay_->Last().Text(message);
  }
  ASSERT_TRUE(testing::RunEventsUntil([&] { return vm.MarkupGuests()->Count() == 3; }));
  vm.AllowGuest(2);
  vm.AllowGuest(3);
  relay_->Last().Text(R"({"from":3,"t":"bye"})");
  Settle();
  Window().grabWindow();
  EXPECT_TRUE(Shows("MarkupSessionPanel"));
  EXPECT_TRUE(Shows("StopMarkupButton"));
  EXPECT_EQ(Read("MarkupCodeText", "text").toString(), "ABC234");
  Picture("markup-host-three-guests");
  const auto rows = vm.MarkupGuests()->Items();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QQuickItem* row = Item(("GuestRow" + std::to_string(i)).c_str());
    ASSERT_NE(row, nullptr);
    const auto shows = [&](const char* part) {
      const auto* item = row->findChild<QQuickItem*>(QLatin1String(part));
      return item != nullptr && item->isVisible();
    };
    SCOPED_TRACE(rows[i]->Name());
    EXPECT_EQ(shows("GuestRowRequest"), rows[i]->IsWaiting());
    EXPECT_EQ(shows("GuestRowRemove"), rows[i]->CanRemove());
    EXPECT_EQ(shows("GuestRowCanDraw"), rows[i]->ShowsCanDraw());
    EXPECT_EQ(shows("GuestRowClear"), rows[i]->CanClear());
    EXPECT_TRUE(shows("GuestRowUnverified"));
    EXPECT_DOUBLE_EQ(row->opacity(), rows[i]->IsLeft() ? 0.35 : 1.0);
  }
}

}  // namespace
}  // namespace pelmorant
