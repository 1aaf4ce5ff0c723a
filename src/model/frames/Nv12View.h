#pragma once

#include <cstdint>
#include <span>

namespace pelmorant {

// A read-only view of an NV12 picture: the luma plane and the interleaved U, V chroma plane
// (one chroma row per two luma rows), each with its stride, and the UTC time (100-ns ticks) the
// picture was captured at, 0 when unknown. Owns nothing. The constructor checks that the planes
// hold a width x height picture (both even, at least 2); `Unchecked` leaves the checks to the
// receiver, which on the camera path checks the 1080p frame where it enters.
class Nv12View {
 public:
  Nv12View(std::span<const std::uint8_t> luma, std::int32_t lumaStride, std::span<const std::uint8_t> chroma,
           std::int32_t chromaStride, std::int32_t width, std::int32_t height, std::int64_t utcTicks = 0);

  static Nv12View Unchecked(std::span<const std::uint8_t> luma, std::int32_t lumaStride,
                            std::span<const std::uint8_t> chroma, std::int32_t chromaStride, std::int32_t width,
                            std::int32_t height, std::int64_t utcTicks = 0);

  // A tightly packed 1920x1080 frame: both strides 1920, chroma from byte 2,073,600.
  static Nv12View FromFrame(std::span<const std::uint8_t> frame, std::int64_t utcTicks = 0);

  std::span<const std::uint8_t> Luma() const { return luma_; }
  std::int32_t LumaStride() const { return lumaStride_; }
  std::span<const std::uint8_t> Chroma() const { return chroma_; }
  std::int32_t ChromaStride() const { return chromaStride_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::int64_t UtcTicks() const { return utcTicks_; }

  // The same planes captured at another time.
  Nv12View At(std::int64_t utcTicks) const {
    Nv12View view = *this;
    view.utcTicks_ = utcTicks;
    return view;
  }

  // Both planes packed one after the other at stride = width: the whole frame is one span.
  bool Packed() const;
  // The packed frame's bytes (luma then chroma); only when Packed().
  std::span<const std::uint8_t> Bytes() const;

  // The first byte of luma row y and of chroma row cy (no checks: callers stay inside).
  const std::uint8_t* LumaRow(std::int32_t y) const { return luma_.data() + std::ptrdiff_t{lumaStride_} * y; }
  const std::uint8_t* ChromaRow(std::int32_t cy) const { return chroma_.data() + std::ptrdiff_t{chromaStride_} * cy; }

 private:
  struct UncheckedTag {};
  Nv12View(UncheckedTag, std::span<const std::uint8_t> luma, std::int32_t lumaStride,
           std::span<const std::uint8_t> chroma, std::int32_t chromaStride, std::int32_t width, std::int32_t height,
           std::int64_t utcTicks);

  std::span<const std::uint8_t> luma_;
  std::int32_t lumaStride_;
  std::span<const std::uint8_t> chroma_;
  std::int32_t chromaStride_;
  std::int32_t width_;
  std::int32_t height_;
  std::int64_t utcTicks_;
};

}  // namespace pelmorant
