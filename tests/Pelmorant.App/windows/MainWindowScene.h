#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Pelmorant.App/bindings/RegisterBindings.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "Pelmorant.App/windows/MainWindow.h"
#include "engine/camera/PelmorantEngine.h"
#include "model/core/Task.h"
#include "model/core/ThreadPool.h"
#include "support/EngineClocks.h"
#include "support/FakeDesktopAppearance.h"
#include "support/FakeLiveSources.h"
#include "support/Files.h"
#include "support/ManualTimeProvider.h"
#include "support/MediaFiles.h"
#include "support/QmlScene.h"
#include "support/RunEventsUntil.h"
#include "support/RunTask.h"
#include "support/SpawnedProgram.h"
#include "support/TempFolder.h"
#include "support/TestEngineHost.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/screen/IScreenCapture.h"

namespace pelmorant::testing {

// Whether this test program, run again with `environment` added and only the tests of `filter`,
// passes: what the application reads when it starts (the screen's scale, the screens) takes a
// process of its own. The environment is given back afterwards.
inline bool PassesInAProcessOfItsOwn(const std::string& filter,
                                     const std::vector<std::pair<std::string, std::string>>& environment) {
  std::vector<std::pair<std::string, std::optional<std::string>>> before;
  for (const auto& [name, value] : environment) {
    const char* old = std::getenv(name.c_str());
    before.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  SpawnedProgram run(std::filesystem::read_symlink("/proc/self/exe"),
                     {"--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"});
  const int status = run.Wait();
  for (const auto& [name, old] : before) {
    if (old) {
      setenv(name.c_str(), old->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the tests of `filter` pass at a screen scale of 1.5: their process sees
// PELMORANT_SCALED_WINDOW_RUN set.
inline bool PassesScaled(const std::string& filter) {
  return PassesInAProcessOfItsOwn(filter, {{"PELMORANT_SCALED_WINDOW_RUN", "1"}, {"QT_SCALE_FACTOR", "1.5"}});
}

// What a screen reader reads of `item` (its name or description), empty without one.
inline QString AccessibleText(QQuickItem* item, QAccessible::Text kind) {
  QAccessibleInterface* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
  return accessible ? accessible->text(kind) : QString();
}

// The main window shown offscreen over a desktop look the test sets, and on demand a main view model over a real engine
// whose ticks nobody runs (a fake camera, no virtual camera), on the test's thread as UI thread.
class MainWindowScene : public ::testing::Test {
 protected:
  MainWindowScene() {
    RegisterBindings(engine_, [](const std::string&) {});
    auto desktop = std::make_unique<FakeDesktopAppearance>();
    desktop_ = desktop.get();
    window_ = std::make_unique<MainWindow>(engine_, false, std::move(desktop));
    window_->Window().show();
    window_->Window().requestActivate();
    EXPECT_TRUE(RunEventsUntil([this] { return window_->Window().isExposed() && window_->Window().isActive(); }));
  }

  ~MainWindowScene() override {
    window_.reset();
    if (vm_) {
      vm_.reset();
      QCoreApplication::processEvents();
      host_.reset();
      cameraEngine_->DisposeAsync().Wait();
    }
  }

  // A view model over the engine, initialised with `appJson` as its "app.json" when given.
  const std::shared_ptr<MainViewModel>& MakeViewModel(const std::string& appJson = {}) {
    if (!appJson.empty()) WriteText(folder_ / "app.json", appJson);
    EngineOptions options;
    options.DataFolder = folder_.Path();
    options.FaceModelsFolder = folder_ / "models";
    options.CreateVirtualCamera = false;
    source_ = std::make_shared<FakeLiveSource>();
    cameraEngine_ = PelmorantEngine::StartAsync(
                        options, source_, [](const std::string&) {}, clocks_.Services())
                        .Engine;
    host_ = std::make_shared<TestEngineHost>(cameraEngine_, pool_, folder_ / "ai");
    host_->ProgramFolder = folder_ / "program";
    vm_ = MainViewModel::Create(host_, nullptr, folder_.Path(), folder_ / "program", clock_, ui_, pool_);
    if (screenCapture_) vm_->SetScreenCapture(screenCapture_, screenTargetPicture_);
    Run(vm_->InitializeAsync());
    return vm_;
  }
  // The view model made and attached.
  MainViewModel& Attached(const std::string& appJson = {}) {
    MakeViewModel(appJson);
    window_->Attach(vm_, cameraEngine_);
    Settle();
    return *vm_;
  }
  // The view model made with the Clip `name` imported and selected, then attached.
  MainViewModel& AttachedWithClip(const std::string& name = "Wave") {
    MakeViewModel();
    ImportClip(name);
    vm_->SetSelectedClip(Row(name));
    Run(vm_->PendingWork());
    window_->Attach(vm_, cameraEngine_);
    Settle();
    return *vm_;
  }

  // A small numbered video made with ffmpeg.
  std::filesystem::path ClipFile(const std::string& name) {
    const std::filesystem::path path = folder_ / "media" / (name + ".mp4");
    std::filesystem::create_directories(path.parent_path());
    MakeNumberedClip(path, 45);
    return path;
  }
  void ImportClip(const std::string& name) { Run(vm_->ImportClipAsync(ClipFile(name))); }
  // The list's row of the Clip `name`, or null.
  std::shared_ptr<ClipItemViewModel> Row(const std::string& name) const {
    for (const auto& row : vm_->Clips()->Items()) {
      if (row->Name == name) return row;
    }
    return nullptr;
  }

  // One engine tick 1/30 s later with a fresh camera frame (or none), then what it posted.
  void Tick(bool withFrame = true) {
    if (withFrame) source_->Send(++seed_);
    clocks_.Advance(333'333);
    cameraEngine_->RunTick();
    Settle();
  }
  // No frame for over 0.5 s: the engine reports the camera lost.
  void LoseCamera() {
    clocks_.Advance(6 * kTicksPerSecond / 10);
    Tick(false);
  }

  // Runs `task` to its end, running the event loop meanwhile.
  void Run(Task<> task) {
    RunToEnd(std::move(task), [](const std::function<bool()>& done) { EXPECT_TRUE(RunEventsUntil(done)); });
  }

  QQuickWindow& Window() const { return window_->Window(); }
  // The element named `name`; "Outer/Inner" is the element Inner inside Outer (a part of a row).
  QQuickItem* Item(const char* name) const {
    const QString path = QString::fromLatin1(name);
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    QQuickItem* item = window_->Element(path.left(slash));
    return slash < 0 || !item ? item : item->findChild<QQuickItem*>(path.mid(slash + 1));
  }
  QVariant Read(const char* name, const char* property) const {
    QQuickItem* item = Item(name);
    EXPECT_NE(item, nullptr) << name;
    return item ? item->property(property) : QVariant();
  }
  bool Shows(const char* name) const {
    QQuickItem* item = Item(name);
    return item && item->isVisible();
  }
  bool Focused(const char* name) const {
    QQuickItem* item = Item(name);
    return item && item->hasActiveFocus();
  }
  QTimer* Timer(const char* name) const { return window_->findChild<QTimer*>(QString::fromLatin1(name)); }
  // Fires a timer as if its time had come.
  static void Fire(QTimer* timer) {
    ASSERT_NE(timer, nullptr);
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
  }

  // Lets the window handle what is queued (posted focus moves, layout, bindings).
  void Settle() const {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  void Click(const char* name, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QQuickItem* item = Item(name);
    ASSERT_NE(item, nullptr) << name;
    ASSERT_TRUE(item->isVisible()) << name;
    Window().grabWindow();  // lays out what changed since the last frame
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
    Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
    Settle();
  }
  // Scrolls the named Flickable until the named element shows near its top, then clicks it.
  void ClickInside(const char* scroller, const char* name) const {
    QQuickItem* flickable = Item(scroller);
    QQuickItem* item = Item(name);
    ASSERT_NE(flickable, nullptr) << scroller;
    ASSERT_NE(item, nullptr) << name;
    Window().grabWindow();
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    flickable->setProperty("contentY", std::max(0.0, item->mapToItem(content, QPointF()).y() - 20));
    Click(name);
  }
  void MoveTo(const char* name) const {
    QQuickItem* item = Item(name);
    ASSERT_NE(item, nullptr) << name;
    Window().grabWindow();  // lays out what changed since the last frame
    Mouse(QEvent::MouseMove, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)), Qt::NoButton);
    Settle();
  }
  void MoveAway() const {
    Mouse(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton);
    Settle();
  }
  void Mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {}) const {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, Window().mapToGlobal(at), button, held, modifiers);
    QCoreApplication::sendEvent(&Window(), &event);
  }

  // Qt's own file picker (or another `kind` of its pickers) once it is open over the window (the
  // offscreen platform offers no desktop dialog).
  QObject* OpenPicker(const char* kind = "QQuickFileDialogImpl") const {
    QObject* picker = nullptr;
    RunEventsUntil([&] {
      for (QObject* object : Window().findChildren<QObject*>()) {
        if (object->inherits(kind) && object->property("visible").toBool()) picker = object;
      }
      return picker != nullptr;
    });
    return picker;
  }

  // What the window shows; also saved as NAME.png into $PELMORANT_TEST_PICTURES when that is set.
  QImage Picture(const char* name) const {
    Settle();
    QImage picture = Window().grabWindow();
    if (const char* folder = std::getenv("PELMORANT_TEST_PICTURES")) {
      picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) + ".png");
    }
    return picture;
  }

  [[maybe_unused]] bool applicationMade_ = (EnsureGuiApplication(), true);
  TempFolder folder_;
  ManualClocks clocks_;
  std::shared_ptr<ManualTimeProvider> clock_ = std::make_shared<ManualTimeProvider>();
  std::shared_ptr<QtDispatcher> ui_ = std::make_shared<QtDispatcher>();
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(2, "Pelmorant test pool");
  QQmlEngine engine_;
  std::unique_ptr<MainWindow> window_;
  // The desktop's look, which the window owns: light without high contrast until a test changes it.
  FakeDesktopAppearance* desktop_ = nullptr;
  std::shared_ptr<FakeLiveSource> source_;
  std::uint64_t seed_ = 0;
  std::shared_ptr<PelmorantEngine> cameraEngine_;
  std::shared_ptr<TestEngineHost> host_;
  std::shared_ptr<MainViewModel> vm_;
  // The screen capture service the view model is made with, when the test sets one first.
  std::shared_ptr<IScreenCapture> screenCapture_;
  // What takes the remembered target's picture, when the test sets it first.
  ScreenTargetPictureFunction screenTargetPicture_;
};

}  // namespace pelmorant::testing
