#pragma once

#include <cstdint>
#include <span>

#include "model/core/PixelRect.h"
#include "platform/core/PixelKernel.h"

namespace pelmorant {
class Nv12View;
}

namespace pelmorant::Nv12 {

// Copies a pitch-1920 frame (at least 3,110,400 bytes) into `destination`, whose rows are
// `destinationPitch` bytes apart; bytes between the rows are left as they are.
void CopyFrame(std::span<const std::uint8_t> frame, std::span<std::uint8_t> destination, int destinationPitch);

// Copies a 1920x1080 frame's planes, at whatever strides they have, into `destination` as one
// packed pitch-1920 frame: a single block copy per plane when its rows are contiguous.
void CopyPacked(const Nv12View& frame, std::span<std::uint8_t> destination);

// Throws unless `destination` holds one frame at `destinationPitch` (at least 1920).
void ValidateDestination(std::span<const std::uint8_t> destination, int destinationPitch);

// Writes the frame flipped left to right; every U, V pair keeps its order. `source` and
// `destination` may be the same frame.
void Mirror(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

// The same in `set` (see PixelKernel.h); an ArgumentError when the processor does not run it.
void Mirror(InstructionSet set, std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

// Flips rows [firstRow, firstRow + rowCount) of the 1,620 rows of a pitch-1920 frame in place,
// as Mirror does; for work that goes through a frame in bands that stay in the cache.
void MirrorRowsInPlace(std::span<std::uint8_t> frame, int firstRow, int rowCount);

// Converts `region` of a 1920x1080 BGRA picture (rows `bgraStride` bytes apart) into the same
// region of `nv12` with BT.601 limited-range integer coefficients. Parts of the region outside
// the frame are dropped; chroma is shared by 2x2 pixels, so an odd region edge also changes
// the chroma next to it. Alpha is ignored.
void FromBgra32Region(std::span<const std::uint8_t> bgra, int bgraStride, const PixelRect& region,
                      std::span<std::uint8_t> nv12);

}  // namespace pelmorant::Nv12
