#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/BenchUtil.h"
#include "model/audio/AudioClock.h"
#include "model/audio/AudioMixer.h"
#include "model/audio/LinearResampler.h"
#include "model/audio/PcmConverter.h"

namespace {

using namespace pelmorant;

constexpr std::int64_t kFrequency = 10'000'000;

// One 10 ms block of two sources as the audio thread makes it: a 44.1 kHz mono 16-bit microphone
// packet converted and resampled, a 48 kHz stereo float system-sound packet converted, both put,
// and the block mixed and copied out. Compared with a memcpy of the block's 1,920 bytes; the
// counter "allocationsPerBlock" counts operator new calls per block after a warm-up.
void BM_AudioBlockOfTwoSources(benchmark::State& state) {
  const PcmFormat microphone{44'100, 1, SampleEncoding::Int16};
  const PcmFormat systemSound{48'000, 2, SampleEncoding::Float32};
  std::vector<std::uint8_t> microphoneBytes(441 * 2), systemBytes(480 * 8);
  for (std::size_t i = 0; i < microphoneBytes.size(); ++i) microphoneBytes[i] = static_cast<std::uint8_t>(i * 37);
  for (std::size_t i = 0; i < 480 * 2; ++i) {
    const float sample = static_cast<float>(i % 97) / 200.0f;
    std::memcpy(&systemBytes[4 * i], &sample, 4);
  }
  LinearResampler resampler(44'100);
  AudioMixer mixer(2, 0, kFrequency, 48'000);
  std::vector<float> microphoneStereo(441 * 2), resampled(2 * resampler.MaxOutputFrames(441)), systemStereo(480 * 2);
  std::array<std::int16_t, AudioMixer::kBlockSamples> copied{};
  std::int64_t block = 0;

  const auto step = [&] {
    const std::int64_t stamp = AudioClock::FramesToTicks(block * AudioMixer::kBlockFrames, kFrequency);
    const std::int64_t frames = PcmConverter::ToStereo(microphoneBytes, microphone, microphoneStereo);
    const std::int64_t produced =
        resampler.Process(std::span(microphoneStereo).first(static_cast<std::size_t>(2 * frames)), resampled);
    mixer.Put(0, std::span(resampled).first(static_cast<std::size_t>(2 * produced)), produced, stamp, false, false);
    PcmConverter::ToStereo(systemBytes, systemSound, systemStereo);
    mixer.Write(1, systemStereo, stamp, false, false);
    ++block;
    mixer.Advance(AudioClock::FramesToTicks(block * AudioMixer::kBlockFrames, kFrequency),
                  [&](std::span<const std::int16_t> samples, std::int64_t) {
                    std::memcpy(copied.data(), samples.data(), samples.size_bytes());
                  });
    benchmark::DoNotOptimize(copied.data());
  };

  for (int warmUp = 0; warmUp < 100; ++warmUp) step();
  const std::int64_t allocationsBefore = bench::AllocationCount();
  for (auto _ : state) step();
  const std::int64_t allocations = bench::AllocationCount() - allocationsBefore;
  state.counters["allocationsPerBlock"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.SetItemsProcessed(state.iterations());
  bench::ReportRatioToMemcpy(state, sizeof(copied), bench::Regime::Hot);
}
BENCHMARK(BM_AudioBlockOfTwoSources);

}  // namespace
