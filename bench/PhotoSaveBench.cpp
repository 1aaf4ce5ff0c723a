// The photo editor saving the 4000 x 3000 photo as PNG (flattening, encoding, writing a new file
// through its ".part" file and moving it to a free name), beside Debian's ImageMagick writing the
// same raw BGRA as PNG in the same run. "ms" is ours, "magickMs" ImageMagick's (its best run less
// its best run of only reading the raw file), "xMagick" their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "AstronautPhoto.h"
#include "BenchUtil.h"
#include "MagickBeside.h"
#include "MediaBenchUtil.h"
#include "PhotoViewModelBench.h"
#include "engine/photo/PhotoCodec.h"
#include "engine/photo/PhotoImagingService.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/EmptyClipboard.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace {

namespace fs = std::filesystem;
using pelmorant::bench::MediaFolder;
using pelmorant::bench::Quote;
using pelmorant::bench::RunOnUi;
using pelmorant::bench::SettlePhoto;

void BM_PhotoSavePng(benchmark::State& state) {
  const fs::path folder = MediaFolder() / "photo-save";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path source = folder / "astronaut.png";
  const auto bytes = pelmorant::PhotoCodec::Encode(pelmorant::bench::PhotoPicture(), pelmorant::PhotoFormat::Png, 100);
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const fs::path magickFile = MediaFolder() / "magick-save.png";
  const double magick =
      pelmorant::bench::MagickSeconds(pelmorant::bench::RawInput() + " " + pelmorant::bench::kMagickPng,
                                      Quote(magickFile), pelmorant::bench::RawInput());

  auto ui = std::make_shared<pelmorant::ManualDispatcher>();
  auto pool = std::make_shared<pelmorant::ThreadPool>(2, "photo save bench");
  pelmorant::testing::EmptyClipboard clipboard;
  auto imaging = std::make_shared<pelmorant::PhotoImagingService>(*pool, *ui, clipboard);
  auto clock = std::make_shared<pelmorant::SystemTimeProvider>();
  {
    auto photo = pelmorant::PhotoViewModel::Create(
        imaging, [] { return std::nullopt; }, clock, ui, pool);
    photo->OpenFileAsync(source);
    SettlePhoto(*ui, photo);
    double total = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      if (!RunOnUi(*ui, photo->SaveAsync())) throw std::runtime_error("not saved");
      const double seconds = pelmorant::bench::SecondsSince(start);
      total += seconds;
      state.SetIterationTime(seconds);
      // The save lists the new file, which starts a size estimate: it ends outside the timing.
      SettlePhoto(*ui, photo);
    }
    const double ours = total / static_cast<double>(state.iterations());
    state.counters["ms"] = ours * 1e3;
    state.counters["magickMs"] = magick * 1e3;
    state.counters["xMagick"] = ours / magick;
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_PhotoSavePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
