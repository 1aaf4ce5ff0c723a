// Rewrite with AI from its hotkey on a private X server and session bus without a window
// manager: the shell's hotkeys and rewriter, the real paster, focus reader and window in front,
// the stand-in language-model server, the rewrite window on the same server, and the test program
// "textpeer" as the app the text comes from, pressed through XTest.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/shell/ShellHotkeys.h"
#include "Pelmorant.App/shell/ShellRewriter.h"
#include "engine/text/TextPaster.h"
#include "platform/desktop/front/X11Clipboard.h"
#include "support/AccessibilitySession.h"
#include "support/ClipboardKept.h"
#include "support/CommandOutput.h"
#include "support/Files.h"
#include "support/X11Keys.h"
#include "viewmodels/main/MainViewModelTestKit.h"
#include "viewmodels/text/SelectionRewriter.h"

namespace pelmorant {
namespace {

using namespace testing;

constexpr char kNotPasted[] = "⚠ The rewrite was not pasted, so it is here and on the clipboard: paste it with Ctrl+V.";

// The bus and X server, and the test program's one Qt application on that server, drawing in
// software (Mesa's drawing libraries keep memory they never free).
struct RewriteDesktop {
  // The order of these members matters. The session comes first and the variables next, because
  // QGuiApplication picks its platform and display while it is being built; destruction runs
  // backwards, so the application leaves before its X server does.
  AccessibilitySession Session;
  ScopedEnvironment Platform{{"QT_QPA_PLATFORM", "xcb"}, {"QT_QUICK_BACKEND", "software"}};
  // QGuiApplication keeps referring to the argument count and array, so they are members that
  // outlive it and not temporaries. The name is 23 characters and its closing zero, which fills
  // the 24.
  int Argc = 1;
  char Name[24] = "pelmorant-rewrite-tests";
  char* Argv[2] = {Name, nullptr};
  QGuiApplication Application{Argc, Argv};
};

// Joins the shell's hotkeys and rewriter to the test kit's view model, UI dispatcher and pool. A
// test presses the real keys, decides when the server may reply, and reads the outcome in the
// rewrite window, the peer app and the clipboard.
class RewriteHotkeyX11Test : public MainViewModelTest {
 protected:
  // One desktop serves the whole suite, since a process can have only one Qt application at a
  // time.
  static void SetUpTestSuite() { desktop_ = new RewriteDesktop; }
  static void TearDownTestSuite() { delete desktop_; }

  // Builds from the bottom up: saved settings, then the server and model files, then the rewriter
  // that uses them, and last the hotkeys that call the rewriter.
  void SetUp() override {
    Run(vm_->InitializeAsync());
    ASSERT_TRUE(vm_->SaveRewrite(
        RewriteSettings{std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"Upper case"}),
                        "Upper case", false}));
    // The stand-in server as the runtime, its script as the model.
    const std::filesystem::path server = catalog_.Runtime().Folder / "build" / "bin" / "llama-server";
    std::filesystem::create_directories(server.parent_path());
    std::filesystem::copy_file(PELMORANT_FAKE_LLAMA_SERVER, server);
    std::filesystem::create_directories(catalog_.Fast().File.Path.parent_path());
    WriteText(catalog_.Fast().File.Path, "hold-replies-until " + Release().string() + "\n");
    RegisterControls(qml_);
    rewrite_.emplace(ShellRewriter::Setup{
        .Catalog = &catalog_,
        .DataFolder = folder_ / "Data",
        .Log = [](const std::string&) {},
        .Ui = ui_,
        .Pool = pool_,
        .Engine = &qml_,
        .Paster = [this]() -> TextPaster& { return paster_; },
        .ShowError = [this](const std::string& text) { ui_->Post([this, text] { vm_->SetErrorMessage(text); }); },
        .Blocked = [] { return RewriteBlock::None; },
        .OpenSettings = [] {},
        .CurrentSettings = [this] { return vm_->Rewrite(); },
        .SaveSettings = [this](const RewriteSettings& settings) { return vm_->SaveRewrite(settings); },
        .ModelName = [] { return std::optional<std::string>("Stand-in"); }});
    // Comes after the rewriter, which its Rewrite callback uses without a check.
    hotkeys_.emplace(ShellHotkeys::Setup{
        .Log = [](const std::string&) {},
        .Ui = ui_,
        .Pool = pool_,
        .Quitting = &quitting_,
        .SetHolding = [](bool) {},
        .Rewrite =
            [this] { StartDetached(rewrite_->Rewriter().StartAsync(), [](std::exception_ptr) { ADD_FAILURE(); }); }});
    hotkeys_->RegisterHotkeys(vm_);
  }
  void TearDown() override {
    // The hotkeys go first, so no key press can start a rewrite while the window is closing.
    hotkeys_.reset();
    // Empty when an assertion in SetUp() ended it early; TearDown() still runs then.
    if (rewrite_) {
      bool closed = false;
      auto close = [](ShellRewriter& rewrite, bool& closed) -> Task<void> {
        co_await rewrite.CloseWindowAsync();
        closed = true;
      };
      StartDetached(close(*rewrite_, closed), [](std::exception_ptr) { ADD_FAILURE(); });
      // Closing needs the UI thread's work and Qt's events to go on, so it is pumped to its end
      // before the server and the rewriter go.
      Pump([&] { return closed; });
      rewrite_->DisposeServer();
      rewrite_.reset();
    }
    // The condition holds at once, so this is a single round that runs work already posted while
    // the objects it refers to still exist.
    Pump([] { return true; });
    MainViewModelTest::TearDown();
  }

  // The file whose making lets the server's replies go.
  std::filesystem::path Release() const { return folder_ / "release-replies"; }
  void LetRepliesGo() const { WriteText(Release(), ""); }

  // Runs the UI thread's work and Qt's events until `done`, for at most a minute.
  bool Pump(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Runs one round before it first asks, so work already queued counts even for a condition that
    // is true from the start.
    do {
      ui_->RunPending();
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
      if (done()) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  // Null until the rewriter has made a window, so the waits test the pointer before they use it.
  std::shared_ptr<RewriteWindowModel> Window() { return rewrite_->Rewriter().Window(); }
  bool WindowShows(const std::string& status) {
    return Pump([&] { return Window() && Window()->Status() == status; });
  }
  void PressRewrite() {
    user_.Type({XK_Control_L, XK_Shift_L, XK_e});
    user_.Sync();
  }

  static inline RewriteDesktop* desktop_ = nullptr;
  static inline std::atomic<int> quitting_{0};
  X11Client user_;
  TextCatalog catalog_{folder_ / "Models"};
  QQmlEngine qml_;
  TextPaster paster_{*ui_, [](const std::string&) {},
                     [this](const std::string& text) { ui_->Post([this, text] { vm_->SetErrorMessage(text); }); }};
  // Optional so that SetUp() can build these two after the settings are saved and TearDown() can
  // end them in its own order.
  std::optional<ShellRewriter> rewrite_;
  std::optional<ShellHotkeys> hotkeys_;
  // Another client of the clipboard, for the test to look with.
  std::unique_ptr<X11Clipboard> watcher_ = X11Clipboard::Open();
};

TEST_F(RewriteHotkeyX11Test, TheHotkeyWithAnAutomaticButtonPastesTheRewriteAndUndoTakesItBack) {
  // Read before the holder starts, so a change it makes at once cannot be missed by the wait
  // below.
  const std::uint32_t seen = watcher_->Sequence();
  TextPeer holder({"--offer-rich"}, false);
  ASSERT_TRUE(holder.Printed("offered"));
  ASSERT_TRUE(watcher_->WaitForChange(seen, std::chrono::seconds(10)));
  const std::optional<ClipboardSnapshot> before = watcher_->Take();
  ASSERT_TRUE(before && before->Find("text/html"));
  TextPeer peer = AccessiblePeer({"--text", "hello world", "--selected"});
  // The release file is there before the keys are pressed, so the reply is not held in this test.
  LetRepliesGo();
  PressRewrite();
  ASSERT_TRUE(Pump([&] { return Window() && Window()->PastedIntoApp(); }));
  EXPECT_TRUE(peer.Shows("HELLO WORLD"));
  EXPECT_EQ(Window()->Text(), "HELLO WORLD");
  const std::optional<ClipboardSnapshot> after = watcher_->Take();
  ASSERT_TRUE(after);
  // What another app had on the clipboard, rich text included, must be back after the paste.
  ExpectKeptByteForByte(*before, *after);

  Window()->PutBack();
  EXPECT_TRUE(WindowShows("Put back in the app (its own Undo). The original is in the box here too."));
  EXPECT_TRUE(peer.Shows("hello world"));
  EXPECT_EQ(Window()->Text(), "hello world");
}

TEST_F(RewriteHotkeyX11Test, AnAppGoneBeforeTheReplyLeavesTheRewriteOnTheClipboard) {
  // On the heap so that the test can end the app in the middle of the rewrite.
  auto peer = std::make_unique<TextPeer>(std::vector<std::string>{"--text", "hello world", "--selected"}, true,
                                         kAccessibleEnvironment);
  PressRewrite();
  // A busy window shows that the rewrite is under way with its reply held. Only then may the app
  // go, and only after that the reply, or the paste could still find its target.
  ASSERT_TRUE(Pump([&] { return Window() && Window()->Busy(); }));
  peer.reset();
  LetRepliesGo();
  EXPECT_TRUE(WindowShows(kNotPasted));
  EXPECT_EQ(Window()->Text(), "HELLO WORLD");
  // Read by a separate program, which shows that other apps can get the text too.
  EXPECT_EQ(CommandOutput("xclip -o -selection clipboard"), "HELLO WORLD");
  // The message is posted to the UI thread separately from the window's status, so it has its own
  // wait.
  EXPECT_TRUE(Pump([&] { return vm_->ErrorMessage().has_value(); }));
  EXPECT_EQ(vm_->ErrorMessage(),
            "The app you were in did not come back to the front, so the rewrite is on the clipboard: paste it with "
            "Ctrl+V.");
}

}  // namespace
}  // namespace pelmorant
