// The rewrite window's place on a desktop of two screens (Qt's offscreen platform with a screen
// layout of its own): a Qt application of its own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <memory>
#include <optional>

#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/windows/RewriteWindow.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "viewmodels/text/RewriteFakes.h"

namespace pelmorant {
namespace {

// A wide screen on the left and a small one to its right, below its top.
constexpr char kScreens[] = R"({"screens": [
  {"name": "Left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "Right", "x": 1920, "y": 200, "width": 1024, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";

// The order of the members is the order of the setup: the layout file is written, the environment
// names it, and only then is the application built, which loads the platform at that moment.
// Destruction runs in reverse, so the folder outlives the application.
struct TwoScreens {
  testing::TempFolder Folder;
  // The comma operator runs the write for its effect and leaves true as the member's value.
  bool Written = (testing::WriteText(Folder / "screens.json", kScreens), true);
  bool Platform = (qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + (Folder / "screens.json").string()).c_str()),
                   qputenv("QT_QUICK_BACKEND", "software"), true);
  // QGuiApplication keeps references to the count and the argument array, so they are members
  // declared before it and live longer.
  int Argc = 1;
  char Name[32] = "pelmorant-rewrite-screens-tests";
  char* Argv[2] = {Name, nullptr};
  QGuiApplication Application{Argc, Argv};
};

// The tests share one application, since a process can have only one at a time, while each test
// gets its own QML engine and fake services.
class RewriteWindowScreensTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { screens_ = new TwoScreens; }
  static void TearDownTestSuite() { delete screens_; }
  RewriteWindowScreensTest() { RegisterControls(engine_); }

  // The window's frame when the text came from a window at `source` (none: no X window in front).
  QRect PlacedFor(std::optional<FrontWindow> source, bool session) {
    // With a session the model gets copied text. Without one it gets none and the opposite flag,
    // which leads to the small window.
    RewriteSession copied;
    copied.Text = "hello world";
    const auto model = RewriteWindowModel::Make(services_, session ? std::optional(copied) : std::nullopt, std::nullopt,
                                                std::move(source), !session);
    RewriteWindow* window = RewriteWindow::Show(engine_, model, {});
    // Lets the window take its place before its geometry is read, which must happen before
    // closing, as the window may be gone afterwards.
    QCoreApplication::processEvents();
    const QRect placed = window->Window().geometry();
    model->Close();
    QCoreApplication::processEvents();
    // Objects given to deleteLater are not freed by processEvents outside a running event loop.
    // Sending these events by hand clears the window away before the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return placed;
  }
  static FrontWindow At(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return FrontWindow{0x400001, 0x400000, 4242, "gedit", "Gedit", x, y, width, height};
  }

  // A pointer rather than an object, so the application is made and destroyed within the suite and
  // not during static initialisation.
  static inline TwoScreens* screens_ = nullptr;
  FakeRewriteServices fakes_;
  // Refers into fakes_, which therefore has to be declared first.
  RewriteServices& services_ = fakes_.Services;
  QQmlEngine engine_;
};

TEST_F(RewriteWindowScreensTest, TheWindowIsCentredAndCappedOnTheScreenOfItsSource) {
  // Proves that the layout file was read. Without it the places below would mean nothing.
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  ASSERT_EQ(QGuiApplication::screens()[1]->availableGeometry(), QRect(1920, 200, 1024, 600));
  // On the wide screen 600 x 700 is centred at ((1920 - 600) / 2, (1080 - 700) / 2) = (660, 190).
  // On the small one the height is capped to 600, giving x = 1920 + (1024 - 600) / 2 = 2132 and y
  // = 200. The last source has its centre at (3100, 1000), right of and below the small screen,
  // which is the nearer one.
  const struct Case {
    const char* Name;
    std::optional<FrontWindow> Source;
    bool Session;
    QRect Placed;
  } cases[] = {
      {"a source on the wide screen", At(100, 100, 800, 600), true, QRect(660, 190, 600, 700)},
      {"a source on the small screen, capped to its height", At(2000, 300, 400, 300), true, QRect(2132, 200, 600, 600)},
      {"the small window on the small screen", At(2000, 300, 400, 300), false, QRect(2192, 370, 480, 260)},
      {"a source whose centre is off both screens goes to the nearest", At(3000, 900, 200, 200), true,
       QRect(2132, 200, 600, 600)},
  };
  for (const Case& c : cases) EXPECT_EQ(PlacedFor(c.Source, c.Session), c.Placed) << c.Name;
}

}  // namespace
}  // namespace pelmorant
