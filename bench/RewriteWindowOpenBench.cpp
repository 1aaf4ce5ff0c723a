#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/windows/RewriteWindow.h"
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

// Opening the rewrite window on a copied text until its first frame shows the text, then closing
// it, as a multiple of showing and closing a bare window with one text area holding that text;
// and the first opening of the run alone ("firstMs", wall time).
void BM_RewriteWindowOpen(benchmark::State& state) {
  OffscreenApplication();
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QQmlEngine engine;
  RegisterControls(engine);
  FakeRewriteServices fakes;
  fakes.Stored = RewriteSettings{
      std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"Shorter", "Friendlier", "Formal"}),
      std::nullopt, false};
  bool shown = true;
  const auto open = [&] {
    RewriteSession session;
    session.Text = kText;
    session.Status = "Pick any, type anything else, or just Rewrite to fix spelling and grammar.";
    const auto model = RewriteWindowModel::Make(fakes.Services, session, std::nullopt, fakes.Foreground.InFront, false);
    RewriteWindow* window = RewriteWindow::Show(engine, model, {});
    window->Window().grabWindow();
    const QQuickItem* box = window->Element(QStringLiteral("RewriteTextBox"));
    shown = shown && box && box->property("text").toString() == QLatin1String(kText);
    model->Close();
    Settle();
  };
  QQmlComponent bare(&engine);
  bare.setData(kBare, QUrl());
  const auto bareOpen = [&] {
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow*>(bare.createWithInitialProperties({{"shown", QString::fromLatin1(kText)}})));
    if (!window) throw std::runtime_error(bare.errorString().toStdString());
    window->show();
    window->grabWindow();
    window.reset();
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

}  // namespace
}  // namespace pelmorant::bench
