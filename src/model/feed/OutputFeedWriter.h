#pragma once

#include <cstdint>
#include <span>

#include "model/frames/Nv12View.h"

namespace pelmorant::OutputFeedWriter {

// Writes the fixed header fields into a new section's mapping (at least 3,110,464 bytes) and
// makes an odd sequence counter even; the timestamp and the frame stay as they are.
void Initialize(std::span<std::uint8_t> mapping);

// Throws ArgumentError unless `frame` is 1920x1080 with planes that hold it at their strides
// (at least 1920).
void RequireFrame(const Nv12View& frame);

// Publishes one 1920x1080 frame: the counter turns odd, the planes (1080 luma rows, 540 chroma
// rows, each row 1920 bytes read at its stride) and the frame's UTC time are copied in, and the
// counter turns even again with release ordering. One writer at a time; nothing is written when
// a check fails.
void WriteFrame(std::span<std::uint8_t> mapping, const Nv12View& frame);

// The same in two steps, for a writer that fills the frame in place: BeginFrame turns the counter
// odd and returns the section's frame (3,110,400 bytes, pitch 1920, luma then chroma); EndFrame
// stores the frame's UTC time and turns the counter even with release ordering.
std::span<std::uint8_t> BeginFrame(std::span<std::uint8_t> mapping);
void EndFrame(std::span<std::uint8_t> mapping, std::int64_t utcTicks);

}  // namespace pelmorant::OutputFeedWriter
