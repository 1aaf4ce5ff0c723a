#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QQmlEngine>
#include <QQuickWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Pelmorant.App/bindings/RegisterBindings.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "Pelmorant.App/windows/MainWindow.h"
#include "bench/BenchEngine.h"
#include "bench/OffscreenApplication.h"
#include "model/core/ThreadPool.h"
#include "model/time/TimeProvider.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngineHost.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant::bench {

// What a benchmark of the main window runs on: the offscreen application with software drawing, a
// bench engine in a temporary folder and a main view model over it whose UI thread is the Qt event
// loop, and on demand the main window on one of its tabs. `prepare` runs before the view model
// initialises. The window goes first, the engine last.
struct BenchWindowSetup {
  explicit BenchWindowSetup(const std::function<void(MainViewModel&)>& prepare = {}) {
    if (prepare) prepare(*Vm);
    testing::RunToEnd(Vm->InitializeAsync(), [](const std::function<bool()>& done) {
      while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
  }
  ~BenchWindowSetup() {
    if (Window) Window->PrepareToQuit();
    Window.reset();
    Qml.reset();
    Vm.reset();
    Engine->DisposeAsync().Wait();
  }
  BenchWindowSetup(const BenchWindowSetup&) = delete;
  BenchWindowSetup& operator=(const BenchWindowSetup&) = delete;

  // The main window, the view model attached, shown on `tab`.
  MainWindow& ShowWindow(const std::string& tab) {
    Qml = std::make_unique<QQmlEngine>();
    RegisterBindings(*Qml, [](const std::string&) {});
    Window = std::make_unique<MainWindow>(*Qml, false);
    Vm->SetSelectedRailTab(tab);
    Window->Attach(Vm, Engine);
    Window->Window().show();
    return *Window;
  }

  [[maybe_unused]] bool Started = (OffscreenApplication(),
                                   QQuickWindow::setGraphicsApi(QSGRendererInterface::Software), true);
  testing::TempFolder Folder;
  std::shared_ptr<PelmorantEngine> Engine = StartBenchEngine(Folder.Path());
  std::shared_ptr<QtDispatcher> Ui = std::make_shared<QtDispatcher>();
  std::shared_ptr<ThreadPool> Pool = std::make_shared<ThreadPool>(1);
  std::shared_ptr<MainViewModel> Vm =
      MainViewModel::Create(std::make_shared<testing::TestEngineHost>(Engine, Pool, Folder / "ai"), nullptr,
                            Folder.Path(), Folder / "program", std::make_shared<SystemTimeProvider>(), Ui, Pool);
  std::unique_ptr<QQmlEngine> Qml;
  std::unique_ptr<MainWindow> Window;
};

}  // namespace pelmorant::bench
