// The text tools' road through the app in front on a private Xvfb, beside the command-line tools
// a script would use in the same run: a copy of the selection (our copy also puts the user's
// clipboard back) beside `xdotool key ctrl+c` + `xclip -o`; a paste until the app shows it and the
// user's clipboard is back beside `xclip -i` + `xdotool key ctrl+v` until the app shows it; a
// focus read beside a bare libatspi walk in a program of its own. Also what a clipboard owner
// that never answers and a stopped app cost one copy or one focus read.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <memory>
#include <string>

#include "engine/text/TextPaster.h"
#include "platform/desktop/front/X11Clipboard.h"
#include "platform/desktop/front/XcbAtoms.h"
#include "tests/support/AccessibilitySession.h"
#include "tests/support/CommandOutput.h"

namespace {

using pelmorant::ManualDispatcher;
using pelmorant::TextPaster;
using pelmorant::testing::CommandOutput;
using pelmorant::testing::RunOnDispatcher;
using pelmorant::testing::TextPeer;

void Ignore(const std::string&) {}

// The accessibility library joins one bus per process: one session serves every focus benchmark.
pelmorant::testing::AccessibilitySession& Session() {
  static pelmorant::testing::AccessibilitySession session;
  return session;
}

// The user's own clipboard, held by xclip until another owner takes it.
void OfferWithXclip(const std::string& text) {
  CommandOutput("printf %s '" + text + "' | xclip -selection clipboard -i >/dev/null 2>&1");
}

void BM_CopySelection(benchmark::State& state) {
  pelmorant::testing::PrivateXServer x;
  OfferWithXclip("the user text");
  TextPeer peer({"--text", "hello world", "--selected"});
  ManualDispatcher ui;
  TextPaster paster(ui, Ignore, Ignore);
  for (auto _ : state) {
    const TextPaster::Copied copied = RunOnDispatcher(ui, paster.CopySelectionAsync([] { return false; }));
    if (!copied.Text.Ok() || copied.Text.Value() != "hello world") state.SkipWithError("the copy failed");
  }
}
BENCHMARK(BM_CopySelection)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CopyWithXdotoolAndXclip(benchmark::State& state) {
  pelmorant::testing::PrivateXServer x;
  OfferWithXclip("the user text");
  TextPeer peer({"--text", "hello world", "--selected"});
  for (auto _ : state) {
    if (CommandOutput("xdotool key ctrl+c && xclip -selection clipboard -o") != "hello world") {
      state.SkipWithError("the copy failed");
    }
  }
}
BENCHMARK(BM_CopyWithXdotoolAndXclip)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PasteUntilShownAndClipboardBack(benchmark::State& state) {
  pelmorant::testing::PrivateXServer x;
  OfferWithXclip("the user text");
  TextPeer peer({"--field", "multi"});
  ManualDispatcher ui;
  TextPaster paster(ui, Ignore, Ignore);
  std::string shown;
  for (auto _ : state) {
    if (!RunOnDispatcher(ui, paster.Paste("x"))) state.SkipWithError("the paste failed");
    shown += "x";
    if (!peer.Shows(shown)) state.SkipWithError("the app did not show the paste");
  }
}
BENCHMARK(BM_PasteUntilShownAndClipboardBack)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PasteWithXclipAndXdotool(benchmark::State& state) {
  pelmorant::testing::PrivateXServer x;
  TextPeer peer({"--field", "multi"});
  std::string shown;
  for (auto _ : state) {
    CommandOutput("printf x | xclip -selection clipboard -i >/dev/null 2>&1 && xdotool key ctrl+v");
    shown += "x";
    if (!peer.Shows(shown)) state.SkipWithError("the app did not show the paste");
  }
}
BENCHMARK(BM_PasteWithXclipAndXdotool)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peer in front on the accessibility session, once it answers.
struct FocusOnPeer {
  explicit FocusOnPeer(benchmark::State& state) {
    if (pelmorant::testing::FirstReading(ui, field).Value != "some words") state.SkipWithError("no reading");
  }
  pelmorant::testing::AccessibilitySession& session = Session();
  TextPeer peer{{"--text", "some words"}, true, pelmorant::testing::kAccessibleEnvironment};
  ManualDispatcher ui;
  pelmorant::FocusedField field{ui};
};

// One focus read of the peer's field.
void BM_FocusRead(benchmark::State& state) {
  FocusOnPeer focus(state);
  for (auto _ : state) {
    if (focus.field.Query().Value != "some words") state.SkipWithError("the read failed");
  }
}
BENCHMARK(BM_FocusRead)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same read, 200 times in a bare libatspi program; each iteration is the mean of one such run.
void BM_FocusReadBareWalk(benchmark::State& state) {
  FocusOnPeer focus(state);
  const std::string command = std::string(PELMORANT_BARE_FOCUS_WALK) + " " + std::to_string(focus.peer.Pid()) + " 200";
  for (auto _ : state) {
    const std::string out = CommandOutput(command);
    if (out.find(" some words") == std::string::npos) state.SkipWithError("the bare read failed");
    state.SetIterationTime(std::stod(out) / 1e9);
  }
}
BENCHMARK(BM_FocusReadBareWalk)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

// A copy while the clipboard's owner never answers: the busy sentence.
void BM_CopyWithASilentOwner(benchmark::State& state) {
  pelmorant::testing::PrivateXServer x;
  xcb_connection_t* silent = xcb_connect(nullptr, nullptr);
  const xcb_window_t window = xcb_generate_id(silent);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(silent)).data;
  xcb_create_window(silent, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    screen->root_visual, 0, nullptr);
  xcb_set_selection_owner(silent, window, pelmorant::InternAtom(silent, "CLIPBOARD"), XCB_CURRENT_TIME);
  std::free(xcb_get_input_focus_reply(silent, xcb_get_input_focus(silent), nullptr));
  TextPeer peer({"--text", "words", "--selected"});
  ManualDispatcher ui;
  TextPaster paster(ui, Ignore, Ignore);
  for (auto _ : state) {
    if (RunOnDispatcher(ui, paster.CopySelectionAsync([] { return false; })).Text.Ok()) {
      state.SkipWithError("the copy did not find the clipboard busy");
    }
  }
  xcb_disconnect(silent);
}
BENCHMARK(BM_CopyWithASilentOwner)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// A focus read of a stopped app: the empty reading.
void BM_FocusReadOfAStoppedApp(benchmark::State& state) {
  FocusOnPeer focus(state);
  kill(focus.peer.Pid(), SIGSTOP);
  for (auto _ : state) {
    if (focus.field.Query().Value) state.SkipWithError("a stopped app answered");
  }
  kill(focus.peer.Pid(), SIGCONT);
}
BENCHMARK(BM_FocusReadOfAStoppedApp)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
