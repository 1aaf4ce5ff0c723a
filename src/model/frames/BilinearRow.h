#pragma once

#include <cstdint>
#include <vector>

namespace pelmorant::BilinearRow {

// Rows interpolated horizontally in 256ths: output sample j is
// ((256 - weight[j]) x in[first[j]] + weight[j] x in[second[j]] + 128) >> 8, for samples of
// `sampleBytes` bytes (1 for luma, 2 for U, V pairs, which share their taps).
//
// The taps are prepared once for many rows: for each run of 8 output bytes, the 16 input bytes
// it reads from and where in them each output byte's two inputs lie, so that the vector rows
// gather them with byte shuffles. Runs whose inputs do not fit in 16 bytes, or lie past the
// bytes readable in a row, are interpolated one sample at a time.
class Taps {
 public:
  // Holds room for rows of up to `capacity` output bytes, so that Prepare allocates nothing.
  explicit Taps(int capacity);

  // Takes the taps of `count` output samples for input rows of which `readable` bytes may be
  // read from the start (at least those the taps name).
  void Prepare(const int* first, const int* second, const int* weight, int count, int sampleBytes, int readable);

  // One row, `count` x `sampleBytes` bytes out.
  void Interpolate(const std::uint8_t* in, std::uint8_t* out) const;

 private:
  int count_ = 0;
  int sampleBytes_ = 1;
  std::vector<int> first_, second_, weight_;
  std::vector<int> base_;                  // per run: the first of its 16 input bytes; -1 for a scalar run
  std::vector<std::uint8_t> vectorSteps_;  // per step of runs: 1 when all its runs are vector runs
  std::vector<std::uint8_t> firstBytes_;   // per run: pshufb indices of each output's first input, zero-extended
  std::vector<std::uint8_t> secondBytes_;
  std::vector<std::uint16_t> weights_;  // per run: the 8 second weights
};

}  // namespace pelmorant::BilinearRow
