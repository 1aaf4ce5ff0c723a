#include "Pelmorant.App/controls/CapturePickerWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/CaptureCandidateMakers.h"
#include "support/QmlScene.h"
#include "support/RunEventsUntil.h"
#include "viewmodels/screen/CapturePickerViewModel.h"

namespace pelmorant {
namespace {

using testing::RunEventsUntil;

// A plain picture of one colour (blue, green, red bytes).
CaptureThumbnail Plain(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  // Four bytes for each pixel in the order blue, green, red, alpha, so 240 * 135 * 4 = 129600
  // bytes; alpha 255 makes them opaque.
  CaptureThumbnail picture{{}, 240, 135};
  for (int i = 0; i < 240 * 135; ++i) picture.Bgra.insert(picture.Bgra.end(), {blue, green, red, 255});
  return picture;
}

// The picker over two displays and a window; the second display is minimised in spirit: it never
// gives a picture.
class CapturePickerWindowTest : public ::testing::Test {
 protected:
  // Registers the controls with the engine before `Open` has it load the window's markup.
  CapturePickerWindowTest() { RegisterControls(engine_); }

  QQuickWindow* Open(std::vector<CaptureCandidate> candidates, std::optional<ScreenTarget> remembered) {
    picker_ =
        std::make_shared<CapturePickerViewModel>(candidates, remembered, "Choose what to record", "Record", false);
    window_ = CapturePickerWindow::Show(
        engine_, picker_, nullptr, ui_, pool_, [this](const std::string& line) { logged_.push_back(line); },
        [](const CaptureCandidate& candidate) -> std::optional<CaptureThumbnail> {
          // Handle 2 gets no picture, handle 1 a red one and the others a blue one, so a tile
          // without a picture can be told from its neighbours.
          if (candidate.Handle == 2) return std::nullopt;
          return candidate.Handle == 1 ? Plain(0, 0, 255) : Plain(255, 0, 0);
        });
    // Only a change to hidden adds to the count, so showing the window leaves it at 0.
    QObject::connect(window_, &QQuickWindow::visibleChanged, [this](bool visible) { closes_ += visible ? 0 : 1; });
    EXPECT_TRUE(RunEventsUntil([this] { return window_->isActive(); }));
    return window_;
  }
  std::vector<CaptureCandidate> Three() const {
    return {testing::DisplayCandidate(1, "DP-1", 0), testing::DisplayCandidate(2, "DP-2", 1920),
            testing::WindowCandidate(3, "Notes", "/usr/bin/editor")};
  }

  // The item of that name in the window's visual tree (a view's tiles have no object parent).
  QQuickItem* Item(const char* name) const { return Below(window_->contentItem(), QString::fromLatin1(name)); }
  // Depth first, starting with the item itself; null when no item has the name, which also happens
  // while a view has not made its tiles yet.
  static QQuickItem* Below(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = Below(child, name)) return found;
    }
    return nullptr;
  }

  void Key(int key) const {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &release);
  }
  void DoubleClick(QQuickItem& item) const {
    const QPointF at = item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
    // The whole sequence of a double click: the first press and release, then the second press,
    // the double click event and the last release.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      // A mouse event carries the buttons still held after it, so a release of the only button has
      // none.
      const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QMouseEvent event(type, at, item.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
      QCoreApplication::sendEvent(window_, &event);
    }
  }

  // The pick's outcome once it is complete, and the window closed (then events run out).
  std::optional<CaptureCandidate> Outcome() {
    // The outer optional tells whether the pick has ended, the inner one whether something was
    // chosen. A cancelled pick is therefore an outer value with an empty inner one, which a single
    // optional could not tell from a pick still running.
    std::optional<std::optional<CaptureCandidate>> outcome;
    StartDetached(
        [](std::shared_ptr<CapturePickerViewModel> picker, std::shared_ptr<QtDispatcher> ui,
           std::optional<std::optional<CaptureCandidate>>& out) -> Task<> {
          Task<std::optional<CaptureCandidate>> wait = picker->Choice().WaitAsync(*ui);
          out = co_await std::move(wait);
        }(picker_, ui_, outcome),
        [](std::exception_ptr) {});
    // Waits for both because the choice and the closing are reported separately and a test may
    // look at either.
    EXPECT_TRUE(RunEventsUntil([&] { return outcome.has_value() && closes_ > 0; }));
    // Lets queued events run, so that a second close would be counted before a test compares
    // `closes_` with 1.
    QCoreApplication::processEvents();
    // A pick that never ended also comes out empty here, but the check above has then already
    // failed the test.
    return outcome.value_or(std::nullopt);
  }

  // What the window shows; also saved as NAME.png into $PELMORANT_TEST_PICTURES when that is set.
  QImage Picture(const char* name) const {
    QImage picture = window_->grabWindow();
    if (const char* folder = std::getenv("PELMORANT_TEST_PICTURES")) {
      picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) + ".png");
    }
    return picture;
  }

  // The comma expression makes the application as a side effect. It stands first because members
  // are initialised in the order of declaration, and the engine and dispatcher below need the
  // application to exist.
  [[maybe_unused]] bool applicationMade_ = (EnsureGuiApplication(), true);
  QQmlEngine engine_;
  std::shared_ptr<QtDispatcher> ui_ = std::make_shared<QtDispatcher>();
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(2, "Pelmorant test pool");
  std::shared_ptr<CapturePickerViewModel> picker_;
  QQuickWindow* window_ = nullptr;
  int closes_ = 0;
  std::vector<std::string> logged_;
};

TEST_F(CapturePickerWindowTest, TheRememberedTileIsSelectedFocusedAndConfirmable) {
  const auto candidates = Three();
  // The second candidate is remembered, not the first, so index 1 cannot be mistaken for a default
  // selection.
  Open(candidates, candidates[1].Target);
  EXPECT_EQ(window_->title(), "Choose what to record");
  EXPECT_EQ(Item("Tiles")->property("currentIndex").toInt(), 1);
  EXPECT_TRUE(Item("ConfirmButton")->isEnabled());
  EXPECT_TRUE(Item("Tiles")->hasActiveFocus());
  EXPECT_EQ(logged_,
            std::vector<std::string>{"Pelmorant's picker opened: 3 display(s) and window(s), 'Screen DP-2' selected."});
  const QRect geometry = window_->geometry();
  EXPECT_LE(geometry.width(), 900);
  EXPECT_LE(geometry.height(), 640);
  Key(Qt::Key_Return);
  EXPECT_EQ(Outcome(), candidates[1]);
  EXPECT_EQ(closes_, 1);
}

TEST_F(CapturePickerWindowTest, EachWayOutEndsThePickOnceAndClosesOnce) {
  struct Case {
    const char* name;
    std::function<void()> act;
    // The handle of the expected candidate, or empty for a way out that chooses nothing.
    std::optional<std::uint64_t> chosen;
  } cases[] = {
      {"double-click",
       [this] {
         // The view makes its tiles some time after the window is shown, so the third one is
         // waited for. The double click must give handle 3 although the first tile, handle 1, is
         // the remembered one.
         ASSERT_TRUE(RunEventsUntil([this] { return Item("Tile2") != nullptr; }));
         DoubleClick(*Item("Tile2"));
       },
       3},
      {"Enter", [this] { Key(Qt::Key_Enter); }, 1},
      {"Enter on Cancel",
       [this] {
         // Return acts on the focused button here, so the same kind of key that confirms from the
         // tiles now cancels.
         Item("CancelButton")->forceActiveFocus();
         Key(Qt::Key_Return);
       },
       std::nullopt},
      {"Escape", [this] { Key(Qt::Key_Escape); }, std::nullopt},
      {"close", [this] { window_->close(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is shared by all the rounds, so the count starts again for each new window.
    closes_ = 0;
    const auto candidates = Three();
    Open(candidates, candidates[0].Target);
    c.act();
    const std::optional<CaptureCandidate> outcome = Outcome();
    EXPECT_EQ(outcome ? std::optional(outcome->Handle) : std::nullopt, c.chosen);
    EXPECT_EQ(closes_, 1);
  }
}

TEST_F(CapturePickerWindowTest, WithoutTilesItSaysSoAndFocusesCancel) {
  Open({}, std::nullopt);
  EXPECT_EQ(Item("Heading")->property("text").toString(), "There is no display or window to choose.");
  EXPECT_FALSE(Item("ConfirmButton")->isEnabled());
  EXPECT_TRUE(Item("CancelButton")->hasActiveFocus());
  Picture("CapturePickerWithoutTiles");
  // With the focus on Cancel, Return ends the pick without a candidate.
  Key(Qt::Key_Return);
  EXPECT_EQ(Outcome(), std::nullopt);
}

TEST_F(CapturePickerWindowTest, AMinimisedWindowsTileStaysBlack) {
  const auto candidates = Three();
  Open(candidates, std::nullopt);
  // Both neighbours must have their pictures first. Checked any earlier, the middle tile could
  // lack one merely because nothing had been delivered yet.
  ASSERT_TRUE(RunEventsUntil([&] { return Item("Tile0") && Item("Tile0")->property("hasPicture").toBool(); }));
  ASSERT_TRUE(RunEventsUntil([&] { return Item("Tile2")->property("hasPicture").toBool(); }));
  EXPECT_FALSE(Item("Tile1")->property("hasPicture").toBool());
  const QImage picture = Picture("CapturePickerWithTiles");
  QQuickItem* black = Item("Tile1");
  // The division is between integers, so the point lies 4 + 67 = 71 below the tile's top, halfway
  // across.
  const QPointF middle = black->mapToScene(QPointF(black->width() / 2, 4 + 135 / 2));
  // The grabbed image is in device pixels while items are placed in logical ones: at a ratio of 2,
  // the point (100, 71) is pixel (200, 142).
  const qreal ratio = window_->devicePixelRatio();
  EXPECT_EQ(picture.pixelColor((middle * ratio).toPoint()), QColor(Qt::black));
  // Closes the window and waits for the pick to end, so that nothing is left running when the
  // fixture goes.
  window_->close();
  EXPECT_EQ(Outcome(), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
