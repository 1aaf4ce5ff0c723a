// The rewrite hotkey's whole road as the program runs it, on the X display and session bus of its
// environment, for the road's benchmark: the shell's rewriter with the real paster, focus reader
// and window in front, the stand-in language-model server, the rewrite window on the same display
// and the test program "textpeer" as the app in front. Each round starts a fresh peer holding
// "hello world" selected, waits until it can be read, then times from the hotkey's call until the
// peer shows "HELLO WORLD" with the user's clipboard back (the automatic button rewrites at load),
// and closes the window. Prints "first MS" for the first round (it also starts the server and
// makes the first window), then "round MS" for each of ROUNDS more; exit code 1 when a round fails.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "Pelmorant.App/shell/ShellRewriter.h"
#include "engine/text/FocusedField.h"
#include "engine/text/TextPaster.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/AccessibilitySession.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "viewmodels/text/SelectionRewriter.h"

namespace {

using namespace pelmorant;
using Clock = std::chrono::steady_clock;

// Runs Qt's events until `done`, for at most half a minute; whether it came.
bool RunUntil(const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

// Runs Qt's events for `span`: the user's pause before the next hotkey, in which the next window
// is made.
void RunFor(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

int Fail(const char* why) {
  std::printf("failed: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Xvfb has no graphics card.
  setenv("QT_QUICK_BACKEND", "software", 0);
  QGuiApplication application(argc, argv);
  QQmlEngine qml;
  RegisterControls(qml);

  // The stand-in server as the runtime, with a model file that scripts nothing.
  testing::TempFolder folder;
  const TextCatalog catalog(folder / "Models");
  const std::filesystem::path server = catalog.Runtime().Folder / "build" / "bin" / "llama-server";
  std::filesystem::create_directories(server.parent_path());
  std::filesystem::copy_file(PELMORANT_FAKE_LLAMA_SERVER, server);
  std::filesystem::create_directories(catalog.Fast().File.Path.parent_path());
  testing::WriteText(catalog.Fast().File.Path, "");

  const auto ui = std::make_shared<QtDispatcher>();
  const auto pool = std::make_shared<ThreadPool>(2, "Road pool");
  const auto ignore = [](const std::string&) {};
  const auto failed = [](std::exception_ptr) { std::printf("failed: the rewrite threw\n"); };
  TextPaster paster(*ui, ignore, ignore);
  RewriteSettings settings{std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"Upper case"}),
                           "Upper case", false};
  std::optional<ShellRewriter> rewrite(std::in_place, ShellRewriter::Setup{
      .Catalog = &catalog,
      .DataFolder = folder / "Data",
      .Log = ignore,
      .Ui = ui,
      .Pool = pool,
      .Engine = &qml,
      .Icon = {},
      .Paster = [&paster]() -> TextPaster& { return paster; },
      .ShowError = ignore,
      .Blocked = [] { return RewriteBlock::None; },
      .OpenSettings = [] {},
      .CurrentSettings = [&settings] { return settings; },
      .SaveSettings = [&settings](const RewriteSettings& saved) {
        settings = saved;
        return true;
      },
      .ModelName = [] { return std::optional<std::string>("Stand-in"); }});
  ManualDispatcher reader;
  FocusedField field(reader);

  int result = 0;
  for (int round = 0; round <= rounds && result == 0; ++round) {
    testing::TextPeer peer = testing::AccessiblePeer({"--text", "hello world", "--selected"});
    if (testing::FirstReading(reader, field).Value != "hello world") {
      result = Fail("the peer's field could not be read");
      break;
    }
    const auto start = Clock::now();
    StartDetached(rewrite->Rewriter().StartAsync(), failed);
    const auto window = [&] { return rewrite->Rewriter().Window(); };
    if (!RunUntil([&] { return window() && window()->PastedIntoApp(); }) || !peer.Shows("HELLO WORLD")) {
      result = Fail("the rewrite was not pasted");
      break;
    }
    const std::chrono::duration<double, std::milli> spent = Clock::now() - start;
    std::printf("%s %.3f\n", round == 0 ? "first" : "round", spent.count());
    std::fflush(stdout);
    bool closed = false;
    auto close = [](ShellRewriter& shell, bool& closed) -> Task<void> {
      co_await shell.CloseWindowAsync();
      closed = true;
    };
    StartDetached(close(*rewrite, closed), failed);
    if (!RunUntil([&] { return closed; })) result = Fail("the window did not close");
    RunFor(std::chrono::milliseconds(300));
  }
  rewrite->DisposeServer();
  rewrite.reset();
  RunFor(std::chrono::milliseconds(50));
  return result;
}
