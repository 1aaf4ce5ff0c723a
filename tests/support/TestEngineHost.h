#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/camera/PelmorantEngine.h"
#include "viewmodels/services/IPelmorantEngine.h"

namespace pelmorant::testing {

// The engine host the view model is given: the real engine, with recording calls that the test
// can make refuse or throw.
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
  // The overlay, pet and Live Source blocks are not tested here.
  Result<Overlay> AddTextOverlay(const std::string&, std::int32_t, std::int32_t, float) override { throw Unused(); }
  Task<Result<Overlay>> AddImageOverlayAsync(std::filesystem::path, std::int32_t, std::int32_t) override {
    throw Unused();
  }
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
