#include "platform/desktop/TrayIcon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/PrivateXServer.h"
#include "support/RunEventsUntil.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "support/TrayHost.h"

namespace pelmorant {
namespace {

using testing::PrivateXServer;
using testing::RunEventsUntil;
using testing::ScopedEnvironment;
using testing::TempFolder;
using testing::TrayHost;

constexpr char kRetryLine[] =
    "Adding the tray icon failed (the taskbar may not be running yet); retrying every 2 s and when the taskbar starts.";
constexpr char kAddedLine[] = "Tray icon added after retrying.";

// One X server and one Qt application on it for the suite; each test brings its own tray host.
class TrayIconTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a session bus Qt docks through the X11 tray protocol, which the test's host speaks.
    runtime_ = new TempFolder();
    std::filesystem::permissions(runtime_->Path(), std::filesystem::perms::owner_all);
    environment_ = new ScopedEnvironment{{"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                         {"QT_QPA_PLATFORM", "xcb"},
                                         {"XDG_RUNTIME_DIR", runtime_->Path().string()}};
    server_ = new PrivateXServer();
    static int argc = 1;
    static char name[] = "pelmorant-tray-tests";
    static char* argv[] = {name, nullptr};
    application_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete application_;
    delete server_;
    delete environment_;
    delete runtime_;
  }

  TrayIconTest() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::darkBlue);
    icon_ = QIcon(pixmap);
  }

  std::unique_ptr<TrayIcon> MakeTray() {
    auto tray = std::make_unique<TrayIcon>("test", [this](const std::string& line) { lines_.push_back(line); });
    tray->SetCommandHandler([this](int command) { commands_.push_back(command); });
    return tray;
  }
  // Presses and releases `button` on the icon's own window in the tray, as the window receives a
  // click from the X server.
  static void ClickIcon(Qt::MouseButton button) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (!widget->isVisible() || std::string(widget->metaObject()->className()) != "QSystemTrayIconSys") continue;
      const QPointF middle(widget->width() / 2.0, widget->height() / 2.0);
      QMouseEvent press(QEvent::MouseButtonPress, middle, widget->mapToGlobal(middle), button, button, Qt::NoModifier);
      QApplication::sendEvent(widget, &press);
      QMouseEvent release(QEvent::MouseButtonRelease, middle, widget->mapToGlobal(middle), button, Qt::NoButton,
                          Qt::NoModifier);
      QApplication::sendEvent(widget, &release);
      return;
    }
    ADD_FAILURE() << "no icon window in the tray";
  }
  long LinesOf(const std::string& line) const { return std::count(lines_.begin(), lines_.end(), line); }

  static TempFolder* runtime_;
  static ScopedEnvironment* environment_;
  static PrivateXServer* server_;
  static QApplication* application_;
  QIcon icon_;
  std::vector<std::string> lines_;
  std::vector<int> commands_;
};

TempFolder* TrayIconTest::runtime_ = nullptr;
ScopedEnvironment* TrayIconTest::environment_ = nullptr;
PrivateXServer* TrayIconTest::server_ = nullptr;
QApplication* TrayIconTest::application_ = nullptr;

TEST_F(TrayIconTest, DocksWhenATrayAppearsLateAndAgainAfterTheTrayRestarts) {
  const std::unique_ptr<TrayIcon> tray = MakeTray();
  EXPECT_EQ(tray->Name(), "Pelmorant.Tray.test");
  tray->Update(icon_, "Pelmorant: starting");
  EXPECT_FALSE(tray->Added());
  EXPECT_EQ(lines_, std::vector<std::string>{kRetryLine});

  auto host = std::make_unique<TrayHost>();
  ASSERT_TRUE(RunEventsUntil([&] { return !host->Docked().empty() && LinesOf(kAddedLine) == 1; }));
  EXPECT_TRUE(tray->Added());
  EXPECT_EQ(LinesOf(kRetryLine), 1);

  // The tray quits and a new one starts: the icon docks in the new one by itself.
  host.reset();
  host = std::make_unique<TrayHost>();
  ASSERT_TRUE(RunEventsUntil([&] { return !host->Docked().empty(); }));
  EXPECT_EQ(LinesOf(kRetryLine), 1);
  EXPECT_EQ(LinesOf(kAddedLine), 1);
}

TEST_F(TrayIconTest, ALeftClickOpensAndARightClickShowsTheMenu) {
  TrayHost host;
  const std::unique_ptr<TrayIcon> tray = MakeTray();
  tray->Update(icon_, "Pelmorant");
  EXPECT_TRUE(tray->Added());
  EXPECT_TRUE(lines_.empty());
  ASSERT_TRUE(RunEventsUntil([&] { return !host.Docked().empty(); }));

  ClickIcon(Qt::LeftButton);
  ASSERT_TRUE(RunEventsUntil([&] { return !commands_.empty(); }));
  EXPECT_EQ(commands_, std::vector<int>{TrayIcon::kOpenCommand});

  tray->SetSwitchText("Switch to Stand-In");
  tray->SetSwitchEnabled(false);
  tray->SetUpdateText("Restart to update");
  ClickIcon(Qt::RightButton);
  QMenu* menu = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
  std::vector<std::string> texts;
  std::vector<bool> enabled;
  for (QAction* action : menu->actions()) {
    texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    enabled.push_back(action->isEnabled());
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{"&Open Pelmorant", "Switch to Stand-In", "Restart to update", "-", "&Quit"}));
  EXPECT_FALSE(enabled[1]) << "the switch is greyed while it cannot run";
  menu->actions().back()->trigger();
  menu->close();
  EXPECT_EQ(commands_, (std::vector<int>{TrayIcon::kOpenCommand, TrayIcon::kQuitCommand}));
}

TEST_F(TrayIconTest, TheMenuLeavesOutTheItemsWithoutText) {
  const std::unique_ptr<TrayIcon> tray = MakeTray();
  std::vector<std::string> texts;
  for (const TrayIcon::MenuItem& item : tray->MenuItems()) texts.push_back(item.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"&Open Pelmorant", "", "&Quit"}));
  tray->SetScreenInkText("Stop drawing");
  const std::vector<TrayIcon::MenuItem> items = tray->MenuItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].Text, "Stop drawing");
  EXPECT_EQ(items[1].Command, TrayIcon::kScreenInkCommand);
}

TEST_F(TrayIconTest, TooltipsAreCutTo127UnitsOnAWholeCharacter) {
  const std::unique_ptr<TrayIcon> tray = MakeTray();
  EXPECT_EQ(tray->Tooltip(), "Pelmorant");
  const std::string emoji = "\xF0\x9F\x8E\xA5";  // two UTF-16 units
  struct Case {
    std::string Tooltip;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {std::string(127, 'a'), std::string(127, 'a')},
      {std::string(128, 'a'), std::string(127, 'a')},
      {std::string(125, 'a') + emoji, std::string(125, 'a') + emoji},
      {std::string(126, 'a') + emoji, std::string(126, 'a')},
      {std::string(126, 'a') + "\xC3\xA9" + "bc", std::string(126, 'a') + "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    tray->Update(icon_, c.Tooltip);
    EXPECT_EQ(tray->Tooltip(), c.Expected);
  }
}

}  // namespace
}  // namespace pelmorant
