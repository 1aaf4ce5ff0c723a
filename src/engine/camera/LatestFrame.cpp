#include "engine/camera/LatestFrame.h"

#include <cstring>
#include <string>
#include <utility>

#include "model/core/ArgumentError.h"
#include "model/frames/Nv12.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {

namespace {

void CheckPlane(std::span<const std::uint8_t> source, int stride, int rows, const char* parameter) {
  if (stride < kNv12Width || source.size() < Nv12PlaneBytes(stride, rows)) {
    throw ArgumentError("Live Source plane needs stride >= " + std::to_string(kNv12Width) + " and " +
                            std::to_string(rows) + " rows.",
                        parameter);
  }
}

}  // namespace

LatestFrame::LatestFrame() : buffers_(3 * kNv12FrameBytes) {}

std::span<std::uint8_t> LatestFrame::Buffer(int index) {
  return std::span<std::uint8_t>(buffers_).subspan(std::size_t(index) * kNv12FrameBytes, kNv12FrameBytes);
}

void LatestFrame::Publish(const Nv12View& frame, std::int64_t utcTicks) {
  if (frame.Width() != kNv12Width || frame.Height() != kNv12Height) {
    throw ArgumentError("A Live Source frame must be " + std::to_string(kNv12Width) + "x" +
                            std::to_string(kNv12Height) + ", not " + std::to_string(frame.Width()) + "x" +
                            std::to_string(frame.Height()) + ".",
                        "frame");
  }
  CheckPlane(frame.Luma(), frame.LumaStride(), kNv12Height, "luma");
  CheckPlane(frame.Chroma(), frame.ChromaStride(), kNv12ChromaHeight, "chroma");
  int target = 0;
  {
    std::lock_guard lock(lock_);
    target = FreeBuffer();
    writtenThroughLend_[std::size_t(target)] = false;
  }
  Nv12::CopyPacked(frame, Buffer(target));
  std::lock_guard lock(lock_);
  latest_ = target;
  latestUtcTicks_ = utcTicks;
  ++sequence_;
}

int LatestFrame::FreeBuffer() const {
  int index = 0;
  while (index == latest_ || index == held_) ++index;
  return index;
}

LentFrame LatestFrame::Lend() {
  std::lock_guard lock(lock_);
  lent_ = FreeBuffer();
  const bool kept = writtenThroughLend_[std::size_t(lent_)];
  writtenThroughLend_[std::size_t(lent_)] = true;
  return {Buffer(lent_), kept};
}

void LatestFrame::Commit(std::int64_t utcTicks) {
  std::lock_guard lock(lock_);
  if (lent_ < 0) return;
  latest_ = std::exchange(lent_, -1);
  latestUtcTicks_ = utcTicks;
  ++sequence_;
}

std::optional<LatestFrame::Acquired> LatestFrame::TryAcquire() {
  std::lock_guard lock(lock_);
  held_ = latest_;
  if (latest_ < 0) return std::nullopt;
  return Acquired{Nv12View::FromFrame(Buffer(latest_), latestUtcTicks_), sequence_};
}

void LatestFrame::Clear() {
  std::lock_guard lock(lock_);
  latest_ = -1;
}

}  // namespace pelmorant
