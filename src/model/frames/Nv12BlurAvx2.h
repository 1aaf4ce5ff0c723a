#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelmorant::Nv12Blur {

// Where a column pass writes its output rows: rows First..End - 1 straight into the frame (row
// First at Frame, FramePitch bytes apart), every other row k at Window + WindowPitch x k.
struct RowsOut {
  std::uint8_t* Window = nullptr;
  std::size_t WindowPitch = 0;
  std::uint8_t* Frame = nullptr;
  std::size_t FramePitch = 0;
  int First = 0, End = 0;

  std::uint8_t* Row(int k) const {
    return k >= First && k < End ? Frame + FramePitch * std::size_t(k - First) : Window + WindowPitch * std::size_t(k);
  }
};

// Working memory on whole cache lines, so that no vector loaded or stored a multiple of its size
// from the start straddles two lines.
struct alignas(64) CacheLine {
  std::uint8_t Bytes[64];
};

// At least `size` elements of `buffer`, grown when it holds fewer.
template <typename T>
T* Grown(std::vector<T>& buffer, std::size_t size) {
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// At least `size` bytes of `buffer`, grown when it holds fewer.
std::uint8_t* GrownBytes(std::vector<CacheLine>& buffer, std::size_t size);

// Division by a box size as a multiply-high and a shift: value / size rounded down is
// ((value + Extra) x Multiplier) >> (16 + Shift) for every value 0..largest, all in 16 bits.
struct BoxDivision {
  int Extra, Multiplier, Shift;
};

// The division for `size` exact over 0..`largest` (at most 65,534), when there is one.
std::optional<BoxDivision> DivisionFor(int size, int largest);

// The blur's box filters in AVX2, 32 boxes side by side in 16-bit lanes. Output k of a line
// is the rounded mean (sum + size / 2) / size of the 2r + 1 samples around k, positions beyond the
// ends reflected. Each returns false and does nothing when it does not take the window.

// Whether they take lines of `width` samples, `components` of them interleaved in each row, and
// radius `radius`: rows of at least 32 bytes and boxes of at most 4,095 samples.
bool TakesAvx2(int width, int components, int radius);

// Every row of `source` (rows `sourcePitch` apart; may be `window` itself) into `window`. Each
// row holds `components` lines (1 or 2) interleaved: byte `components` x j + c is sample j of line c.
bool FilterRowsAvx2(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* window, int width, int height,
                    int radius, int components);

// Every column of `source` (rows `width` apart) into `out`; `rows[p + radius]` is the row that
// position p reflects to, for p in -radius..height + radius.
bool FilterColumnsAvx2(const std::uint8_t* source, const RowsOut& out, int width, int height, int radius,
                       const int* rows);

}  // namespace pelmorant::Nv12Blur
