#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/windows/RewriteWindow.h"
#include "Pelmorant.App/windows/RewriteWindowMaker.h"
#include "bench/BenchUtil.h"
#include "bench/OffscreenApplication.h"
#include "viewmodels/text/RewriteFakes.h"

namespace pelmorant::bench {
namespace {

constexpr char kText[] = "Teh quick brown fox jumpd over the lazy dog, and then it ran back home.";

// A window with one text area holding the same text: what any window showing the text costs.
constexpr char kBare[] = R"(
import QtQuick
import QtQuick.Controls.Basic
Window {
    required property string shown
    width: 600
    height: 700
    TextArea { anchors.fill: parent; text: shown; wrapMode: TextEdit.Wrap }
}
)";

// Lets the window's deletion and the posted work of this turn run.
void Settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The rewrite window's services, the engine with the controls, and the bare window's markup.
struct Scene {
  Scene() {
    RegisterControls(Engine);
    Fakes.Stored = RewriteSettings{
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"Shorter", "Friendlier", "Formal"}),
        std::nullopt, false};
    Bare.setData(kBare, QUrl());
  }
  std::shared_ptr<RewriteWindowModel> Model() {
    RewriteSession session;
    session.Text = kText;
    session.Status = "Pick any, type anything else, or just Rewrite to fix spelling and grammar.";
    return RewriteWindowModel::Make(Fakes.Services, session, std::nullopt, Fakes.Foreground.InFront, false);
  }
  // Draws the window's first frame; false when its text box does not hold the text.
  static bool Drawn(RewriteWindow& window) {
    window.Window().grabWindow();
    const QQuickItem* box = window.Element(QStringLiteral("RewriteTextBox"));
    return box && box->property("text").toString() == QLatin1String(kText);
  }
  // Makes, shows and draws the bare window; the caller deletes it.
  std::unique_ptr<QQuickWindow> BareShown() {
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow*>(Bare.createWithInitialProperties({{"shown", QString::fromLatin1(kText)}})));
    if (!window) throw std::runtime_error(Bare.errorString().toStdString());
    window->show();
    window->grabWindow();
    return window;
  }

  [[maybe_unused]] bool applicationMade =
      (OffscreenApplication(), QQuickWindow::setGraphicsApi(QSGRendererInterface::Software), true);
  QQmlEngine Engine;
  FakeRewriteServices Fakes;
  QQmlComponent Bare{&Engine};
};

// Opening the rewrite window on a copied text, made as it opens, until its first frame shows the
// text, then closing it, as a multiple of showing and closing a bare window with one text area
// holding that text; and the first opening of the run alone ("firstMs", wall time).
void BM_RewriteWindowOpen(benchmark::State& state) {
  Scene scene;
  bool shown = true;
  const auto open = [&] {
    const auto model = scene.Model();
    shown = Scene::Drawn(*RewriteWindow::Show(scene.Engine, model, {})) && shown;
    model->Close();
    Settle();
  };
  const auto bareOpen = [&] {
    scene.BareShown().reset();
    Settle();
  };
  // The first opening of the run, which loads and compiles the window's markup.
  const auto first = std::chrono::steady_clock::now();
  open();
  const std::chrono::duration<double, std::milli> firstOpen = std::chrono::steady_clock::now() - first;
  state.counters["firstMs"] = firstOpen.count();
  for (auto _ : state) open();
  ReportRatio(state, "xBareWindow", open, bareOpen);
  if (!shown) state.SkipWithError("the window did not show the text");
}
BENCHMARK(BM_RewriteWindowOpen)->Unit(benchmark::kMillisecond);

// Processor seconds of `timed` at its best over a few runs of 20 calls, each call after `before`
// and followed by `after`, which are not timed.
template <typename Before, typename Timed, typename After>
double BestTimedSeconds(const Before& before, const Timed& timed, const After& after) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    std::clock_t spent = 0;
    for (int i = 0; i < 20; ++i) {
      before();
      const std::clock_t start = std::clock();
      timed();
      spent += std::clock() - start;
      after();
    }
    best = std::min(best, static_cast<double>(spent) / CLOCKS_PER_SEC / 20);
  }
  return best;
}

// Opening the rewrite window the way the shell does after its first opening: in the kept window,
// hidden since the last closing and set back while the UI thread was idle; from the opening until
// its first frame shows the text. As a multiple of two bare windows with one text area, measured
// the same way in the same run: "xBareWindow", made, shown and drawn with the text; "xBareKept",
// one bare window kept hidden, given the text, shown and drawn. Closing is timed in none of them;
// "closeUs" is the processor time of closing the kept window and setting it back.
void BM_RewriteWindowOpenKept(benchmark::State& state) {
  Scene scene;
  RewriteWindowMaker maker(scene.Engine, {});
  bool shown = true;
  std::shared_ptr<RewriteWindowModel> model;
  const auto newModel = [&] { model = scene.Model(); };
  const auto open = [&] { shown = Scene::Drawn(*maker.Show(model)) && shown; };
  // Closes the window; the idle time after it sets the window back.
  const auto close = [&] {
    model->Close();
    Settle();
    Settle();
  };
  // The first opening makes the kept window.
  newModel();
  open();
  close();
  for (auto _ : state) {
    state.PauseTiming();
    newModel();
    state.ResumeTiming();
    open();
    state.PauseTiming();
    close();
    if (!maker.HasWindowWaiting()) state.SkipWithError("the window was not kept after a close");
    state.ResumeTiming();
  }
  const double openSeconds = BestTimedSeconds(newModel, open, close);
  const double closeSeconds = BestTimedSeconds(
      [&] {
        newModel();
        open();
      },
      close, [] {});
  std::unique_ptr<QQuickWindow> bare;
  const double bareSeconds = BestTimedSeconds([] {}, [&] { bare = scene.BareShown(); },
                                              [&] {
                                                bare.reset();
                                                Settle();
                                              });
  // The kept bare window: hidden with an empty text, then given the text and shown.
  bare = scene.BareShown();
  const double bareKeptSeconds = BestTimedSeconds(
      [&] {
        bare->hide();
        bare->setProperty("shown", QString());
        Settle();
      },
      [&] {
        bare->setProperty("shown", QString::fromLatin1(kText));
        bare->show();
        bare->grabWindow();
      },
      [] {});
  state.counters["us"] = openSeconds * 1e6;
  state.counters["closeUs"] = closeSeconds * 1e6;
  state.counters["bareUs"] = bareSeconds * 1e6;
  state.counters["bareKeptUs"] = bareKeptSeconds * 1e6;
  state.counters["xBareWindow"] = openSeconds / bareSeconds;
  state.counters["xBareKept"] = openSeconds / bareKeptSeconds;
  if (!shown) state.SkipWithError("the window did not show the text");
}
BENCHMARK(BM_RewriteWindowOpenKept)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmorant::bench
