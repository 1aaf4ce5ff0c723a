#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/camera/PelmorantEngine.h"
#include "platform/picture/PictureCodec.h"
#include "viewmodels/services/IPelmorantEngine.h"

namespace pelmorant::testing {

// The engine host the view model is given: the real engine, with recording calls that the test
// can make refuse or throw. Overlays are added as the program adds them: texts white and opaque
// in the program's font, pictures opaque at their size cut to 960x540 (a provisional size).
class TestEngineHost final : public IPelmorantEngine {
 public:
  explicit TestEngineHost(std::shared_ptr<PelmorantEngine> engine) : engine_(std::move(engine)) {}

  std::optional<std::string> RefuseStart;
  std::atomic<bool> ThrowOnStart{false}, ThrowOnStop{false};

  PelmorantEngine& Engine() override { return *engine_; }
  Result<> StartRecording() override {
    if (ThrowOnStart) throw std::runtime_error("the encoder vanished");
    if (RefuseStart) return Result<>::Fail(*RefuseStart);
    return engine_->StartRecording();
  }
  Result<ClipInfo> StopRecording() override {
    if (ThrowOnStop) throw std::runtime_error("the muxer vanished");
    Result<StoppedRecording> stopped = engine_->StopRecording(std::nullopt);
    if (!stopped.Ok()) return Result<ClipInfo>::Fail(*stopped.Error());
    return Result<ClipInfo>::Success(std::move(stopped).Value().Clip);
  }
  Result<Overlay> AddTextOverlay(const std::string& text, std::int32_t x, std::int32_t y, float size) override {
    return engine_->AddTextOverlay(text, x, y, size, 1.0, "#FFFFFF", "Segoe UI");
  }
  Task<Result<Overlay>> AddImageOverlayAsync(std::filesystem::path path, std::int32_t x, std::int32_t y) override {
    PictureInfo info;
    try {
      info = PictureCodec::Probe(path);
    } catch (const std::exception& error) {
      co_return Result<Overlay>::Fail("\"" + path.filename().string() +
                                      "\" could not be opened as an image: " + error.what());
    }
    co_return engine_->AddImageOverlay(path, x, y, std::min(info.Width, 960), std::min(info.Height, 540), 1.0);
  }
  // The pet and Live Source blocks are not tested here.
  Task<Result<Overlay>> AddStarterPetAsync(std::string, std::int32_t, std::int32_t,
                                           std::optional<std::filesystem::path>) override {
    throw Unused();
  }
  Task<std::vector<std::string>> ListLiveSourcesAsync() override { throw Unused(); }
  Task<Result<>> ChangeLiveSourceAsync(std::string) override { throw Unused(); }

 private:
  static std::logic_error Unused() {
    return std::logic_error("the view model tests' engine host has no such operation");
  }

  std::shared_ptr<PelmorantEngine> engine_;
};

}  // namespace pelmorant::testing
