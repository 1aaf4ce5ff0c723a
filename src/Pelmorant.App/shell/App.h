#pragma once

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Pelmorant.App/shell/FatalHandler.h"
#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "model/data/RollingLog.h"

namespace pelmorant {

class AddOns;
class PelmorantEngine;

// The application object: the one log of the run, the three last-chance error handlers and the
// reporting dispatcher through which every other thread hands work to the UI thread. Made on the
// UI thread; Log, ReportUnobserved and Ui().Post may be called from any thread.
class App {
 public:
  struct Hooks {
    // Shows a modal error box titled "Pelmorant" (tests replace it).
    std::function<void(const std::string&)> ShowErrorBox;
    // Runs the quit sequence without confirmation.
    std::function<void()> Quit;
  };

  // `ui` runs work on the UI thread's event loop.
  App(std::shared_ptr<Dispatcher> ui, Hooks hooks);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The reporting dispatcher: work posted here that throws ends in ReportUiException.
  const std::shared_ptr<Dispatcher>& Ui() const { return reporting_; }

  // Opens the run's log; lines before it are dropped.
  void OpenLog(std::shared_ptr<RollingLog> log);
  // The log's path, empty before it opens.
  std::string LogPath() const;
  // Appends one line; never throws. The first failed write of the run is shown in the error bar
  // (when there is one by the time the UI thread gets to it); later failures are not.
  void Log(const std::string& text);

  // Where errors are shown once the main view model exists; until then an error ends the run
  // with a message box. On the UI thread.
  void SetErrorBar(std::function<void(const std::string&)> show);

  // An exception of work on the UI thread: logged, then shown in the error bar, or before there
  // is one in a message box followed by the quit.
  void ReportUiException(std::exception_ptr failure);
  // A failed task that nobody awaited: logged and shown in the error bar, never fatal.
  void ReportUnobserved(std::exception_ptr failure);
  // Starts `task` without awaiting it; its failure goes to ReportUnobserved.
  void Forget(Task<> task);

  // The add-on catalogue of the run: the add-ons of the built-in manifest, installed in "AddOns"
  // of `dataFolder`, downloaded from `address` (the add-on site; empty when this build names
  // none) by an HTTP client that gives up after 30 s without data, its work on `pool`, its
  // progress handed to the UI thread through Ui() and its lines written to this log. On the UI
  // thread; throws FormatError when the built-in manifest is not valid.
  std::shared_ptr<AddOns> NewAddOns(const std::filesystem::path& dataFolder, std::string_view address,
                                    std::shared_ptr<IExecutor> pool);

  // The running engine, or none; read by the fatal handler on any thread.
  void SetEngine(std::shared_ptr<PelmorantEngine> engine);
  std::shared_ptr<PelmorantEngine> Engine() const;

  // 0 until the quit or a fatal error takes it (once, by exchange).
  std::atomic<int>& Quitting() { return quitting_; }

  FatalHandler& Fatal() { return fatal_; }

 private:
  void ShowError(const std::string& text);

  const std::shared_ptr<Dispatcher> ui_;
  const Hooks hooks_;
  std::shared_ptr<Dispatcher> reporting_;
  std::atomic<int> quitting_{0};
  std::atomic<std::shared_ptr<RollingLog>> log_;
  std::atomic<bool> logFailed_{false};
  std::atomic<std::shared_ptr<PelmorantEngine>> engine_;
  std::function<void(const std::string&)> errorBar_;  // UI thread
  FatalHandler fatal_;
};

}  // namespace pelmorant
