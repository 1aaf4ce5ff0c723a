#pragma once

#include <cstdint>

#include "platform/com/MediaInterfaces.h"

namespace pelmorant {

// A buffer for one NV12 picture of `width` x `height` in rows `pitch` bytes apart, holding
// `length` bytes (at least the picture's); it offers IMediaBuffer and IBuffer2D.
ComPtr<IMediaBuffer> CreateNv12Buffer(int width, int height, int pitch, std::uint32_t length);

// A sample allocator for NV12 video: initialising it with a count and an NV12 media type
// (frame size under its key) makes that many samples, each with one picture buffer at pitch =
// width; a sample comes back to the pool once its last outside reference is released, with its
// attributes, time and duration cleared. Handing a sample out allocates nothing.
ComPtr<IVideoSampleAllocator> CreateVideoSampleAllocator();

}  // namespace pelmorant
