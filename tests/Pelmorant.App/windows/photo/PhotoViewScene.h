/*
 * Hosts the photo canvas, loaded from its QML, in a real window over a live view model, so tests
 * can drive it with files and mouse events. The view model's work goes through an executor that
 * can be held, which lets a test look at the state before that work runs. Results come back
 * through the Qt event loop, so helpers run events until work and rendering have ended before
 * anything is measured. Setup relies on the order in which the members are declared, and teardown
 * lets outstanding work finish before they go.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Pelmorant.App/bindings/RegisterBindings.h"
#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "Pelmorant.App/windows/RegisterWindows.h"
#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "engine/photo/PhotoImagingService.h"
#include "model/core/ThreadPool.h"
#include "support/ImagesLoading.h"
#include "support/ManualTimeProvider.h"
#include "support/MemoryClipboard.h"
#include "support/QmlScene.h"
#include "support/RunEventsUntil.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant::testing {

// A pool that a test can hold: while held, work waits in a queue (counted) until released.
class HeldPool final : public IExecutor {
 public:
  explicit HeldPool(std::shared_ptr<ThreadPool> inner) : inner_(std::move(inner)) {}

  // Counts the work whether it is held or not. The lock is dropped before passing work on, so the
  // inner pool is never entered with the mutex taken.
  void Post(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      ++posted_;
      if (held_) {
        waiting_.push_back(std::move(work));
        return;
      }
    }
    inner_->Post(std::move(work));
  }
  // Affects only later posts; work already handed to the inner pool carries on.
  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  // Takes the queue out under the lock and posts it afterwards in its original order. Work posted
  // by another thread meanwhile goes straight through and may get ahead of the queued work.
  void Release() {
    std::deque<std::function<void()>> waiting;
    {
      std::lock_guard lock(mutex_);
      held_ = false;
      waiting.swap(waiting_);
    }
    for (auto& work : waiting) inner_->Post(std::move(work));
  }
  // The total since construction. Released work is not counted again, as it goes directly to the
  // inner pool.
  int Posted() {
    std::lock_guard lock(mutex_);
    return posted_;
  }
  int Waiting() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(waiting_.size());
  }

 private:
  std::shared_ptr<ThreadPool> inner_;
  std::mutex mutex_;
  bool held_ = false;
  int posted_ = 0;
  std::deque<std::function<void()>> waiting_;
};

// The photo canvas alone in an offscreen window of 900 x 700 with the software renderer, over a
// photo view model with the real imaging service and a pool the test can hold.
class PhotoViewScene : public ::testing::Test {
 protected:
  // A load failure is recorded and leaves root_ empty, so the window is never shown and the
  // destructor has to allow for a missing root.
  PhotoViewScene() {
    RegisterBindings(engine_, [](const std::string&) {});
    RegisterWindows();
    RegisterControls(engine_);
    view_ = std::make_unique<PhotoView>();
    QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Pelmorant/Windows/photo/PhotoView.qml")));
    if (!component.isReady()) {
      ADD_FAILURE() << component.errorString().toStdString();
      return;
    }
    // The view is handed over as an initial property so that it is already set when the QML
    // bindings are first evaluated.
    root_.reset(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"view", QVariant::fromValue<QObject*>(view_.get())}})));
    if (!root_) {
      ADD_FAILURE() << component.errorString().toStdString();
      return;
    }
    window_.resize(900, 700);
    // This sets only the visual parent; root_ still owns the item and must delete it.
    root_->setParentItem(window_.contentItem());
    root_->setSize(QSizeF(900, 700));
    window_.show();
    EXPECT_TRUE(RunEventsUntil([this] { return window_.isExposed(); }));
    view_->SetRoot(root_.get());
    photo_->SetShowError([this](const std::string& text) { errors_.push_back(text); });
  }

  // Held work is released first, since the waits below could not end while it sits in the queue.
  // Images then finish loading while their items still exist, and the view goes before its root
  // item. The last wait lasts until the fixture has the only reference to the view model, because
  // running coroutines can keep their own and would otherwise outlive the members they use.
  ~PhotoViewScene() override {
    pool_->Release();
    if (root_) RunEventsUntil([this] { return !ImagesLoading(*root_); });
    view_.reset();
    root_.reset();
    RunEventsUntil([this] { return photo_.use_count() == 1; });
  }

  void Attach() {
    view_->Attach(photo_, nullptr);
    Settle();
  }

  // A w x h PNG file: the left half red, the right half blue.
  std::filesystem::path Picture(const std::string& name, int width, int height) const {
    const std::filesystem::path path = folder_ / name;
    // Widening before the multiplication keeps large sizes from overflowing int.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t* pixel = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
        // Integer division gives an odd column to the right half: a width of 5 has 2 red and 3
        // blue columns. Bytes are in blue, green, red, alpha order.
        const bool left = x < width / 2;
        pixel[0] = left ? 0 : 255;
        pixel[1] = 0;
        pixel[2] = left ? 255 : 0;
        pixel[3] = 255;
      }
    }
    WritePng(path, width, height, bgra);
    return path;
  }

  // Attaches the canvas with the picture open, shown and rendered.
  void AttachWith(int width, int height) {
    Attach();
    photo_->OpenFileAsync(Picture("picture.png", width, height));
    Settle();
  }

  // Runs the event loop until the view model's tracked work has ended.
  void WaitForPendingWork() {
    bool done = false;
    // The lambda captures nothing and takes its state as parameters, because those live in the
    // coroutine frame while captures would die with the temporary lambda. An exception is
    // swallowed, leaves the flag false and so fails the expectation below.
    StartDetached(
        [](std::shared_ptr<PhotoViewModel> photo, bool& flag) -> Task<> {
          co_await photo->PendingWork();
          flag = true;
        }(photo_, done),
        [](std::exception_ptr) {});
    EXPECT_TRUE(RunEventsUntil([&] { return done; }));
  }

  // Lets the view model's work and the canvas's render end, then lays out and draws a frame.
  void Settle() {
    WaitForPendingWork();
    EXPECT_TRUE(RunEventsUntil([this] { return !view_->IsRendering(); }));
    // The image is dropped; the grab is made because it forces layout and drawing at once.
    window_.grabWindow();
  }

  QQuickItem* Item(const char* name) const { return view_->Element(name); }
  // Position is relative to the item's parent, not the window. A missing item fails the test and
  // gives an empty rectangle.
  QRectF Geometry(const char* name) const {
    QQuickItem* item = Item(name);
    EXPECT_NE(item, nullptr) << name;
    return item ? QRectF(item->position(), item->size()) : QRectF();
  }
  // A missing item counts as not shown, and an item under a hidden parent is not visible either.
  bool Shows(const char* name) const {
    QQuickItem* item = Item(name);
    return item && item->isVisible();
  }

  // Delivered synchronously, at a point in window coordinates. The button is the one that changed
  // and held is the state after it: a left press passes left for both, a left release passes left
  // and no buttons.
  void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, window_.mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&window_, &event);
  }

  // What the window shows; also saved as NAME.png into $PELMORANT_TEST_PICTURES when that is set.
  QImage Picture(const char* name) {
    QImage picture = window_.grabWindow();
    // The folder must already exist, as saving does not create it.
    if (const char* folder = std::getenv("PELMORANT_TEST_PICTURES")) {
      picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) + ".png");
    }
    return picture;
  }

  // Must stay the first member: the Qt objects below need the application, and members are built
  // in declaration order.
  [[maybe_unused]] bool applicationMade_ = (EnsureGuiApplication(), true);
  TempFolder folder_;
  std::shared_ptr<ThreadPool> threads_ = std::make_shared<ThreadPool>(2, "photo view test");
  std::shared_ptr<HeldPool> pool_ = std::make_shared<HeldPool>(threads_);
  std::shared_ptr<QtDispatcher> ui_ = std::make_shared<QtDispatcher>();
  MemoryClipboard clipboard_;
  // The service gets the thread pool itself, not the holding one, so Hold does not stop work it
  // posts there.
  std::shared_ptr<PhotoImagingService> imaging_ = std::make_shared<PhotoImagingService>(*threads_, *ui_, clipboard_);
  // The callback captures this fixture, so the view model must not call it after the fixture is
  // gone.
  std::shared_ptr<PhotoViewModel> photo_ = PhotoViewModel::Create(
      imaging_, [this] { return std::optional<std::string>((folder_ / "Snapshots").string()); },
      std::make_shared<ManualTimeProvider>(), ui_, pool_);
  std::vector<std::string> errors_;
  // Declared before root_ so that the engine is destroyed after the items it created.
  QQmlEngine engine_;
  QQuickWindow window_;
  std::unique_ptr<PhotoView> view_;
  std::unique_ptr<QQuickItem> root_;
};

}  // namespace pelmorant::testing
