#include <benchmark/benchmark.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <memory>
#include <stdexcept>

#include "Pelmorant.App/bindings/RegisterBindings.h"
#include "Pelmorant.App/bindings/WindowBindings.h"
#include "bench/BenchUtil.h"
#include "bench/OffscreenApplication.h"
#include "model/core/BindableMembers.h"

namespace pelmorant::bench {
namespace {

// The microphone's level as the main view model announces it.
class LevelViewModel : public Observable {
 public:
  static const BindMemberList& BindableMembers() {
    static const BindMemberList members(
        BindMembers<LevelViewModel>().OneWay("MicrophoneLevel", &LevelViewModel::Level).Build());
    return members;
  }
  double Level() const { return level_; }
  void SetLevel(double level) { Set(level_, level, "MicrophoneLevel"); }

 private:
  double level_ = 0;
};

// The Recording tab's level bar and the preview's, both bound to the level of `vm`.
constexpr char kBars[] = R"(
import QtQuick
import QtQuick.Controls.Basic
Item {
    required property QtObject vm
    property alias tabBar: tabBar
    property alias previewBar: previewBar
    ProgressBar { id: tabBar; from: 0; to: 1; value: vm?.MicrophoneLevel ?? 0 }
    ProgressBar { id: previewBar; from: 0; to: 1; value: vm?.MicrophoneLevel ?? 0 }
}
)";

// The two bars over `vm`.
class Bars {
 public:
  Bars(QQmlEngine& engine, QObject* vm) {
    QQmlComponent component(&engine);
    component.setData(kBars, QUrl());
    root_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties({{"vm", QVariant::fromValue(vm)}})));
    if (!root_) throw std::runtime_error(component.errorString().toStdString());
    tab_ = root_->property("tabBar").value<QObject*>();
    preview_ = root_->property("previewBar").value<QObject*>();
  }
  bool Hold(double level) const {
    return tab_->property("value").toDouble() == level && preview_->property("value").toDouble() == level;
  }

 private:
  std::unique_ptr<QQuickItem> root_;
  QObject* tab_ = nullptr;
  QObject* preview_ = nullptr;
};

// A change of the microphone's level through the window's bindings until both bars hold it, as a
// multiple of inserting the same value into a plain property map that two such bars are bound to.
void BM_LevelBarChange(benchmark::State& state) {
  OffscreenApplication();
  QQmlEngine engine;
  RegisterBindings(engine, [](const std::string&) {});
  const auto vm = std::make_shared<LevelViewModel>();
  WindowBindings bindings;
  bindings.SetViewModel(std::get<BindObject>(ToBindValue(vm)));
  bindings.Update();
  const Bars bound(engine, bindings.ViewModel());
  QQmlPropertyMap plain;
  plain.insert(QStringLiteral("MicrophoneLevel"), 0.0);
  const Bars mapped(engine, &plain);

  int step = 0;
  // Levels the meter reports, a new one each time.
  const auto next = [&step] { return static_cast<double>(++step % 1000) / 1000.0; };
  bool held = true;
  const auto change = [&] {
    const double level = next();
    vm->SetLevel(level);
    held = held && bound.Hold(level);
  };
  const auto insert = [&] {
    const double level = next();
    plain.insert(QStringLiteral("MicrophoneLevel"), level);
    held = held && mapped.Hold(level);
  };
  for (auto _ : state) {
    change();
    benchmark::DoNotOptimize(held);
  }
  // A hundred of each a call, so that the processor clock resolves them.
  const auto hundred = [](const auto& work) {
    return [&work] {
      for (int i = 0; i < 100; ++i) work();
    };
  };
  ReportRatio(state, "xInsert", hundred(change), hundred(insert));
  state.counters["us"] = state.counters["us"] / 100;
  if (!held) state.SkipWithError("a bar did not hold the level");
}
BENCHMARK(BM_LevelBarChange);

}  // namespace
}  // namespace pelmorant::bench
