/*
 * Failures from any thread are written to the log first and then brought to the UI thread, where
 * the error bar shows them. The log and the engine are atomic shared pointers because other
 * threads read them, while the error bar is touched only on the UI thread and needs no lock.
 */
#include "Pelmorant.App/shell/App.h"

#include "Pelmorant.App/shell/ReportingDispatcher.h"
#include "model/core/ExceptionText.h"

namespace pelmorant {

App::App(std::shared_ptr<Dispatcher> ui, Hooks hooks)
    : ui_(std::move(ui)),
      hooks_(std::move(hooks)),
      fatal_([this](const std::string& line) { Log(line); }, quitting_, [this] { return Engine(); }) {
  reporting_ = std::make_shared<ReportingDispatcher>(
      ui_, [this](std::exception_ptr failure) { ReportUiException(std::move(failure)); });
}

App::~App() = default;

void App::OpenLog(std::shared_ptr<RollingLog> log) { log_.store(std::move(log)); }

std::string App::LogPath() const {
  const std::shared_ptr<RollingLog> log = log_.load();
  return log ? log->Path().string() : std::string();
}

void App::Log(const std::string& text) {
  try {
    // The local copy keeps the log alive during the write, even if another thread replaces the
    // pointer.
    const std::shared_ptr<RollingLog> log = log_.load();
    if (!log) return;
    const Result<> written = log->Write(text);
    // The exchange runs only after a failed write, so exactly one failure gets past this line,
    // even with several threads logging.
    if (written.Ok() || logFailed_.exchange(true)) return;
    reporting_->Post([this, failure = *written.Error()] {
      if (errorBar_) errorBar_(failure);
    });
  } catch (...) {
    // The log is the last place a failure can go; nothing more can be done with this one.
  }
}

void App::SetErrorBar(std::function<void(const std::string&)> show) { errorBar_ = std::move(show); }

void App::ShowError(const std::string& message) {
  // Callers check errorBar_ first, since calling an empty std::function throws.
  errorBar_("Something went wrong: " + message + " (details in " + LogPath() + ")");
}

void App::ReportUiException(std::exception_ptr failure) {
  Log("Unhandled exception (UI): " + DescribeException(failure));
  if (errorBar_) {
    ShowError(ExceptionMessage(failure));
    return;
  }
  hooks_.ShowErrorBox("Pelmorant could not start: " + ExceptionMessage(failure) + "\n\nDetails: " + LogPath());
  hooks_.Quit();
}

void App::ReportUnobserved(std::exception_ptr failure) {
  Log("Unobserved task exception: " + DescribeException(failure));
  // The message text is taken here, and errorBar_ is tested only inside the posted work, on the UI
  // thread.
  reporting_->Post([this, message = ExceptionMessage(failure)] {
    if (errorBar_) ShowError(message);
  });
}

void App::Forget(Task<> task) {
  StartDetached(std::move(task), [this](std::exception_ptr failure) { ReportUnobserved(std::move(failure)); });
}

void App::SetEngine(std::shared_ptr<PelmorantEngine> engine) { engine_.store(std::move(engine)); }

std::shared_ptr<PelmorantEngine> App::Engine() const { return engine_.load(); }

}  // namespace pelmorant
