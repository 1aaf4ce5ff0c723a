#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/background/BackgroundEffect.h"
#include "engine/background/ISegmenter.h"
#include "engine/camera/EngineTestKit.h"
#include "model/core/ThreadPool.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant::testing {

// A segmenter that answers a fixed mask, or throws, and counts its runs; it can be made slow.
class ScriptedSegmenter final : public ISegmenter {
 public:
  struct Script {
    float Value = 1.0f;
    std::string Throws;
    std::chrono::milliseconds Sleep{0};
    std::atomic<int> Runs{0};
  };

  explicit ScriptedSegmenter(std::shared_ptr<Script> script) : script_(std::move(script)) {}

  void Segment(std::span<const float>, std::span<float> mask) override {
    if (script_->Sleep.count() > 0) std::this_thread::sleep_for(script_->Sleep);
    ++script_->Runs;
    if (!script_->Throws.empty()) throw std::runtime_error(script_->Throws);
    std::fill(mask.begin(), mask.end(), script_->Value);
  }

 private:
  std::shared_ptr<Script> script_;
};

// A 1920x1080 frame of fine detail: luma stripes two pixels wide, chroma varying by column.
inline std::vector<std::uint8_t> StripedFrame() {
  std::vector<std::uint8_t> frame(kNv12FrameBytes);
  for (int y = 0; y < kNv12Height; ++y) {
    for (int x = 0; x < kNv12Width; ++x) frame[std::size_t(y) * kNv12Pitch + x] = (x / 2 + y / 2) % 2 ? 200 : 40;
  }
  for (std::size_t i = kNv12LumaBytes; i < kNv12FrameBytes; ++i) frame[i] = std::uint8_t(64 + (i % 7) * 16);
  return frame;
}

// A uniform NV12 frame.
inline std::vector<std::uint8_t> PlainFrame(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  std::vector<std::uint8_t> frame(kNv12FrameBytes, y);
  for (std::size_t i = kNv12LumaBytes; i < kNv12FrameBytes; i += 2) {
    frame[i] = u;
    frame[i + 1] = v;
  }
  return frame;
}

}  // namespace pelmorant::testing
