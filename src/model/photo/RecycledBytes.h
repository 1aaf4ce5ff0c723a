#pragma once

#include <cstddef>
#include <memory>

#include "model/photo/PhotoPixels.h"

namespace pelmorant::RecycledBytes {

// The editor makes picture arrays of the same few sizes on every edit and redraw (48 MB for
// 4000 x 3000). A fresh array costs its page faults and zero-fill each time; a freed one kept and
// handed out again costs neither. Arrays below kSmallest come straight from the heap, and the kept
// ones total at most kKept bytes.
inline constexpr std::size_t kSmallest = std::size_t{1} << 20;
inline constexpr std::size_t kKept = std::size_t{256} << 20;

// An array of `size` bytes that goes back to be reused when its last owner lets it go. Its
// contents may be left over from an earlier picture: the caller writes every byte.
std::shared_ptr<PhotoPixels::Bytes> Take(std::size_t size);

// A copy of `source` in such an array.
std::shared_ptr<PhotoPixels::Bytes> Copy(const PhotoPixels::Bytes& source);

// How many bytes the kept arrays hold now.
std::size_t KeptBytes();

}  // namespace pelmorant::RecycledBytes
