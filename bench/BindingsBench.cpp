#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQmlPropertyMap>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/bindings/WindowBindings.h"
#include "bench/BenchUtil.h"
#include "model/core/BindableMembers.h"

namespace pelmorant::bench {
namespace {

constexpr std::size_t kMembers = 200;

// A view model of 200 one-way whole-number members, "M0" to "M199".
class WideViewModel : public Observable {
 public:
  static const BindMemberList& BindableMembers() {
    static const std::vector<std::string> names = [] {
      std::vector<std::string> made;
      for (std::size_t i = 0; i < kMembers; ++i) made.push_back("M" + std::to_string(i));
      return made;
    }();
    static const BindMemberList members = [] {
      BindMembers<WideViewModel> list;
      for (std::size_t i = 0; i < kMembers; ++i) {
        list.OneWay(names[i], [i](const WideViewModel& vm) { return vm.Values[i]; });
      }
      return BindMemberList(list.Build());
    }();
    return members;
  }
  std::array<std::int32_t, kMembers> Values{};
  using Observable::Notify;
};

// A change update of one member, by name, as a multiple of a plain insert of the same value into
// a property map (the least any bridge does).
void BM_NamedChangeUpdate(benchmark::State& state) {
  int argc = 1;
  char name[] = "bench";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  const auto vm = std::make_shared<WideViewModel>();
  WindowBindings bindings;
  bindings.SetViewModel(std::get<BindObject>(ToBindValue(vm)));
  bindings.Update();
  QQmlPropertyMap plain;
  const QString key = QStringLiteral("M123");
  plain.insert(key, 0);
  std::int32_t value = 0;
  const auto update = [&] {
    vm->Values[123] = ++value;
    vm->Notify("M123");
  };
  const auto insert = [&] { plain.insert(key, QVariant(++value)); };
  for (auto _ : state) {
    update();
    benchmark::DoNotOptimize(value);
  }
  // A thousand of each a call, so that the processor clock resolves them.
  const auto thousand = [](const auto& work) {
    return [&work] {
      for (int i = 0; i < 1'000; ++i) work();
    };
  };
  ReportRatio(state, "xInsert", thousand(update), thousand(insert));
  state.counters["us"] = state.counters["us"] / 1'000;
}
BENCHMARK(BM_NamedChangeUpdate);

}  // namespace
}  // namespace pelmorant::bench
