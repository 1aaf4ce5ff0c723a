#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchUtil.h"
#include "model/ink/InkPoint.h"
#include "model/markup/MarkupGuestWire.h"
#include "model/markup/MarkupWire.h"

namespace pelmorant::bench {
namespace {

// A stroke of 1,000 points spread over the picture, as a guest draws it.
std::vector<InkPoint> Stroke() {
  std::vector<InkPoint> points;
  unsigned seed = 12345;
  for (int i = 0; i < 1'000; ++i) {
    seed = seed * 1103515245u + 12345u;
    points.push_back({static_cast<float>(seed % 100'000) / 100'000, static_cast<float>(i) / 1'000});
  }
  return points;
}

// The largest text a receiver reads: 65,536 UTF-16 units, "v" made of characters of 4 bytes.
std::string LargestText() {
  const std::string head = R"({"t":"text","id":1,"x":0.5,"y":0.5,"v":")", tail = R"("})";
  std::string text = head;
  std::size_t units = head.size() + tail.size();
  for (; units + 2 <= 65'536; units += 2) text += "\xF0\x9F\x98\x80";
  if (units < 65'536) text += 'a';
  return text + tail;
}

std::optional<std::string> FilteredText(const MarkupElement& root) {
  const auto v = MarkupWire::String(root, "v");
  return v ? std::optional(MarkupWire::Text(*v)) : std::nullopt;
}

// Writing a "pts" of 1,000 points; the anchor writes the same (rounded) numbers with
// std::to_chars into one buffer.
void BM_MarkupWritePts(benchmark::State& state) {
  const std::vector<InkPoint> points = Stroke();
  const auto write = [&] {
    const std::string text = MarkupWire::Guest::Pts(1, points);
    benchmark::DoNotOptimize(text.data());
    return text.size();
  };
  std::size_t bytes = 0;
  for (auto _ : state) bytes = write();
  std::vector<double> numbers;
  for (const InkPoint point : points) {
    numbers.push_back(MarkupWire::Coordinate(point.X));
    numbers.push_back(MarkupWire::Coordinate(point.Y));
  }
  std::vector<char> buffer(bytes + 64);
  ReportRatio(state, "xToChars", write, [&] {
    char* at = buffer.data();
    for (const double number : numbers) {
      at = std::to_chars(at, buffer.data() + buffer.size(), number).ptr;
      *at++ = ',';
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  });
  ReportRatioToMemcpy(state, bytes, Regime::Hot);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MarkupWritePts)->Unit(benchmark::kMicrosecond);

// Reading `text` with `reader`; the anchor is nlohmann::json's bare parse of the same text.
template <typename Reader>
void MeasureReading(benchmark::State& state, const std::string& text, Reader reader) {
  const auto read = [&] {
    auto value = MarkupWire::Read(text, reader);
    benchmark::DoNotOptimize(value);
  };
  for (auto _ : state) read();
  ReportRatio(state, "xNlohmann", read, [&] {
    auto document = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(document);
  });
  ReportRatioToMemcpy(state, text.size(), Regime::Hot);
  state.counters["bytes"] = static_cast<double>(text.size());
}

// Reading the points of the "pts" above.
void BM_MarkupReadPts(benchmark::State& state) {
  MeasureReading(state, MarkupWire::Guest::Pts(1, Stroke()), MarkupWire::Points);
}
BENCHMARK(BM_MarkupReadPts)->Unit(benchmark::kMicrosecond);

// Reading the largest accepted text and filtering its "v".
void BM_MarkupReadLargestText(benchmark::State& state) { MeasureReading(state, LargestText(), FilteredText); }
BENCHMARK(BM_MarkupReadLargestText)->Unit(benchmark::kMicrosecond);

// Writing the largest text a writer sends: 500 units of characters outside ASCII, all escaped.
void BM_MarkupWriteLargestText(benchmark::State& state) {
  std::string v;
  for (int i = 0; i < 250; ++i) v += "\xF0\x9F\x98\x80";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = MarkupWire::Guest::Text(1, 0.5, 0.5, v);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  ReportRatioToMemcpy(state, bytes, Regime::Hot);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MarkupWriteLargestText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorant::bench
