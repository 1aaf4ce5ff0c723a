#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <string>

#include "bench/BenchUtil.h"
#include "bench/BenchWindow.h"

namespace pelmorant::bench {
namespace {

void SendKey(QQuickItem* box, int key, const QString& text) {
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &event);
  }
}

// A key typed at the end of the first saved text on the Present tab (offscreen, software drawing),
// which holds 9,999 characters, so that the key makes it 10,000 and a Backspace after it 9,999
// again: from the press until "app.json" is replaced, as a multiple of the same change made through
// the slot's `Text` setter alone, which saves too ("xSetter"). Both alternate the two texts.
void BM_SavedTextTyping(benchmark::State& state) {
  BenchWindowSetup bench;
  const std::string shorter(9'999, 'a');
  const std::string longer = shorter + "b";
  SavedTextRow& row = *bench.Vm->SavedTexts()->Items().at(0);
  row.SetText(shorter);
  row.SetShown(true);
  MainWindow& window = bench.ShowWindow("Present");
  QCoreApplication::processEvents();
  QQuickItem* box = window.Element(QStringLiteral("SavedTextBox1"));
  if (!box) {
    state.SkipWithError("no saved-text box");
    return;
  }
  box->forceActiveFocus();
  box->setProperty("cursorPosition", 9'999);

  bool typed = true;
  const auto typeKey = [&] {
    SendKey(box, Qt::Key_B, QStringLiteral("b"));
    typed = typed && row.Text() == longer;
    SendKey(box, Qt::Key_Backspace, QString());
    typed = typed && row.Text() == shorter;
  };
  const auto setText = [&] {
    row.SetText(longer);
    row.SetText(shorter);
  };
  for (auto _ : state) typeKey();
  ReportRatio(state, "xSetter", typeKey, setText);
  if (!typed) state.SkipWithError("a key did not reach the saved text");
  if (bench.Vm->HasError()) state.SkipWithError(bench.Vm->ErrorMessage()->c_str());
}
BENCHMARK(BM_SavedTextTyping)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmorant::bench
