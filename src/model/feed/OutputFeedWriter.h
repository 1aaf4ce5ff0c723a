#pragma once

#include <cstdint>
#include <span>

#include "model/frames/Nv12View.h"

namespace pelmorant::OutputFeedWriter {

// Writes the fixed header fields into a new section's mapping (at least 3,110,464 bytes) and
// makes an odd sequence counter even; the timestamp and the frame stay as they are.
void Initialize(std::span<std::uint8_t> mapping);

// Publishes one 1920x1080 frame: the counter turns odd, the planes (1080 luma rows, 540 chroma
// rows, each row 1920 bytes read at its stride) and the frame's UTC time are copied in, and the
// counter turns even again with release ordering. One writer at a time; nothing is written when
// a check fails.
void WriteFrame(std::span<std::uint8_t> mapping, const Nv12View& frame);

}  // namespace pelmorant::OutputFeedWriter
