// The photo codec on a 4000 x 3000 photo (the shared astronaut, scaled by the ffmpeg program),
// each beside Debian's ImageMagick (/usr/bin/convert) doing the same in the same run, with the
// same settings and one thread (our codecs use one). ImageMagick's figure is its best run less
// its best run of the same reading into nothing ("null:"): a decoder's reading of a 1 x 1 canvas, an
// encoder's reading of the raw BGRA, so neither starting the program nor the raw file counts. "ms" is
// ours, "magickMs" ImageMagick's, "xMagick" their ratio; encoders also report both file sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "AstronautPhoto.h"
#include "MagickBeside.h"
#include "MediaBenchUtil.h"
#include "engine/photo/PhotoCodec.h"

namespace {

using pelmorant::PhotoFormat;
using pelmorant::bench::MagickSeconds;
using pelmorant::bench::MediaFolder;
using pelmorant::bench::Quote;
using pelmorant::bench::RawInput;
using pelmorant::PhotoCodec::Decode;
using pelmorant::PhotoCodec::Encode;

// Our file of the photo in `format`, which both decoders read.
std::filesystem::path OurFile(PhotoFormat format, int quality, const char* name) {
  const auto path = MediaFolder() / name;
  const auto bytes = Encode(pelmorant::bench::PhotoPicture(), format, quality);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

template <typename Work>
void RunBeside(benchmark::State& state, double magickSeconds, Work work) {
  const double ours = pelmorant::bench::MeanManualSeconds(state, work);
  state.counters["ms"] = ours * 1e3;
  state.counters["magickMs"] = magickSeconds * 1e3;
  state.counters["xMagick"] = ours / magickSeconds;
}

void DecodeBeside(benchmark::State& state, PhotoFormat format, const char* name) {
  const auto file = OurFile(format, 90, name);
  const double magick = MagickSeconds(Quote(file), "null:", "-size 1x1 xc:black");
  RunBeside(state, magick, [&] { benchmark::DoNotOptimize(Decode(file).Bgra()->data()); });
}

void EncodeBeside(benchmark::State& state, PhotoFormat format, int quality, const std::string& magickSettings,
                  const char* magickName) {
  const auto magickFile = MediaFolder() / magickName;
  const double magick = MagickSeconds(RawInput() + " " + magickSettings, Quote(magickFile), RawInput());
  std::size_t size = 0;
  RunBeside(state, magick, [&] { size = Encode(pelmorant::bench::PhotoPicture(), format, quality).size(); });
  state.counters["kB"] = double(size) / 1e3;
  state.counters["magickKB"] = double(std::filesystem::file_size(magickFile)) / 1e3;
}

void BM_PhotoDecodeJpeg(benchmark::State& state) { DecodeBeside(state, PhotoFormat::Jpeg, "decode.jpg"); }
BENCHMARK(BM_PhotoDecodeJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PhotoDecodePng(benchmark::State& state) { DecodeBeside(state, PhotoFormat::Png, "decode.png"); }
BENCHMARK(BM_PhotoDecodePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// zlib level 6 with adaptive row filters, RGBA, on both sides.
void BM_PhotoEncodePng(benchmark::State& state) {
  EncodeBeside(state, PhotoFormat::Png, 100, pelmorant::bench::kMagickPng, "magick.png");
}
BENCHMARK(BM_PhotoEncodePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PhotoEncodeJpeg90(benchmark::State& state) {
  EncodeBeside(state, PhotoFormat::Jpeg, 90, "-quality 90 -sampling-factor 2x2", "magick.jpg");
}
BENCHMARK(BM_PhotoEncodeJpeg90)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PhotoEncodeWebp80(benchmark::State& state) {
  EncodeBeside(state, PhotoFormat::Webp, 80, "-quality 80", "magick.webp");
}
BENCHMARK(BM_PhotoEncodeWebp80)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PhotoEncodeWebpLossless(benchmark::State& state) {
  EncodeBeside(state, PhotoFormat::Webp, 100, "-define webp:lossless=true -quality 75", "magick-lossless.webp");
}
BENCHMARK(BM_PhotoEncodeWebpLossless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
