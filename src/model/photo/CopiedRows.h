#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "model/core/ParallelRows.h"
#include "model/photo/PhotoPixels.h"
#include "model/photo/RecycledBytes.h"

namespace pelmorant {

// A copy of the picture in a recycled array, its rows copied in parallel on the pool (one thread
// alone cannot move memory at the rate the machine can); change(y, row) then alters the bytes of
// each copied row y in first..last - 1 while that row is still in the cache.
template <typename Change>
std::shared_ptr<PhotoPixels::Bytes> CopiedRows(const PhotoPixels& picture, std::int32_t first, std::int32_t last,
                                               ThreadPool& pool, const Change& change) {
  const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * 4;
  const std::uint8_t* source = picture.Bgra()->data();
  // Every byte is copied below, so a recycled array needs no clearing.
  std::shared_ptr<PhotoPixels::Bytes> bytes = RecycledBytes::Take(picture.Bgra()->size());
  ParallelRows(pool, picture.Height(), [&](std::int32_t y) {
    std::uint8_t* row = bytes->data() + static_cast<std::size_t>(y) * rowBytes;
    std::memcpy(row, source + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    if (y >= first && y < last) change(y, row);
  });
  return bytes;
}

}  // namespace pelmorant
