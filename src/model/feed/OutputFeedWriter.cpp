#include "model/feed/OutputFeedWriter.h"

#include <atomic>
#include <cstring>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/feed/OutputFeedHeader.h"
#include "model/feed/OutputFeedLayout.h"
#include "model/frames/Nv12.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant::OutputFeedWriter {
namespace {

using namespace OutputFeedLayout;

void RequireMapping(std::span<const std::uint8_t> mapping) {
  if (mapping.size() < kSectionBytes) {
    throw ArgumentError("Mapping must be at least " + std::to_string(kSectionBytes) + " bytes.", "mapping");
  }
  OutputFeedHeader::RequireAligned(mapping.data());
}

void RequirePlane(std::span<const std::uint8_t> plane, int stride, int rows, const char* name) {
  if (stride < kNv12Pitch || plane.size() < Nv12PlaneBytes(stride, rows)) {
    throw ArgumentError(
        "Plane needs stride >= " + std::to_string(kNv12Pitch) + " and " + std::to_string(rows) + " rows.", name);
  }
}

}  // namespace

void Initialize(std::span<std::uint8_t> mapping) {
  RequireMapping(mapping);
  std::uint8_t* base = mapping.data();
  OutputFeedHeader::SetWord(base, kMagicOffset, kMagic);
  OutputFeedHeader::SetWord(base, kVersionOffset, kVersion);
  OutputFeedHeader::SetWord(base, kWidthOffset, kNv12Width);
  OutputFeedHeader::SetWord(base, kHeightOffset, kNv12Height);
  OutputFeedHeader::SetWord(base, kFourCcOffset, kFourCc);
  auto sequence = OutputFeedHeader::Sequence(base);
  const std::uint64_t counter = sequence.load(std::memory_order_relaxed);
  if (counter % 2 != 0) sequence.store(counter + 1, std::memory_order_release);
}

void RequireFrame(const Nv12View& frame) {
  if (frame.Width() != kNv12Width || frame.Height() != kNv12Height) {
    throw ArgumentError("The Output Feed takes " + std::to_string(kNv12Width) + "x" + std::to_string(kNv12Height) +
                            " frames, not " + std::to_string(frame.Width()) + "x" + std::to_string(frame.Height()) +
                            ".",
                        "frame");
  }
  RequirePlane(frame.Luma(), frame.LumaStride(), kNv12Height, "luma");
  RequirePlane(frame.Chroma(), frame.ChromaStride(), kNv12ChromaHeight, "chroma");
}

void WriteFrame(std::span<std::uint8_t> mapping, const Nv12View& frame) {
  RequireMapping(mapping);
  RequireFrame(frame);
  Nv12::CopyPacked(frame, BeginFrame(mapping));
  EndFrame(mapping, frame.UtcTicks());
}

std::span<std::uint8_t> BeginFrame(std::span<std::uint8_t> mapping) {
  RequireMapping(mapping);
  auto sequence = OutputFeedHeader::Sequence(mapping.data());
  const std::uint64_t counter = sequence.load(std::memory_order_relaxed);
  sequence.store(counter + counter % 2 + 1, std::memory_order_relaxed);
  // The odd counter is visible before any byte of the frame changes.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return mapping.subspan(kLumaOffset, kNv12FrameBytes);
}

void EndFrame(std::span<std::uint8_t> mapping, std::int64_t utcTicks) {
  RequireMapping(mapping);
  std::uint8_t* base = mapping.data();
  auto sequence = OutputFeedHeader::Sequence(base);
  const std::uint64_t counter = sequence.load(std::memory_order_relaxed);
  OutputFeedHeader::Timestamp(base).store(utcTicks, std::memory_order_relaxed);
  // No reader can see the even counter before the planes and the timestamp.
  sequence.store(counter + counter % 2, std::memory_order_release);
}

}  // namespace pelmorant::OutputFeedWriter
