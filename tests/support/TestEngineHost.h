#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/background/BackgroundEffect.h"
#include "engine/background/BackgroundLiveSource.h"
#include "engine/background/OnnxSegmenter.h"
#include "engine/camera/PelmorantEngine.h"
#include "model/core/Executor.h"
#include "model/framing/CameraFraming.h"
#include "model/pets/PetLibrary.h"
#include "model/pets/PetManifest.h"
#include "platform/picture/PictureCodec.h"
#include "viewmodels/services/IPelmorantEngine.h"

namespace pelmorant::testing {

// The engine host the view model is given: the real engine, with recording calls that the test
// can make refuse or throw. Overlays are added as the program adds them: texts white and opaque
// in the program's font, pictures opaque at their size cut to 960x540 (a provisional size).
// Live Sources are the ones the test scripts per name, each change building a new one wrapped
// with the host's background effect (its segmenter loaded from ModelFolder) and framing, as the
// program wraps its cameras; blocking work runs on `pool`.
class TestEngineHost final : public IPelmorantEngine {
 public:
  using SourceMaker = std::function<std::shared_ptr<ILiveSource>()>;

  TestEngineHost(std::shared_ptr<PelmorantEngine> engine, std::shared_ptr<IExecutor> pool,
                 std::filesystem::path modelFolder)
      : ModelFolder([modelFolder] { return modelFolder; }), engine_(std::move(engine)), pool_(std::move(pool)) {
    Effect = BackgroundEffect::Create([this] { return OnnxSegmenter::Load(BackgroundModelFolder()); },
                                      [](const std::string&) {}, pool_);
  }
  ~TestEngineHost() override { Effect->Dispose(); }

  // Where the background model is looked for (on any thread); the test may point it elsewhere
  // before the view model first asks.
  std::function<std::filesystem::path()> ModelFolder;
  // The effect the host hands out; a test may swap in another.
  std::shared_ptr<BackgroundEffect> Effect;
  const std::shared_ptr<CameraFraming> FramingUsed = std::make_shared<CameraFraming>();
  // The program's folder and the engine's pets folder; set before the first pet is added.
  std::filesystem::path ProgramFolder;
  std::filesystem::path PetsFolder;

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
  // Installs the starter from `startersFolder` (none: the program folder's "pets") into
  // PetsFolder and adds its manifest, cut to 960x540.
  Task<Result<Overlay>> AddStarterPetAsync(std::string name, std::int32_t x, std::int32_t y,
                                           std::optional<std::filesystem::path> startersFolder) override {
    co_await ResumeOn(*pool_);
    const Result<std::string> installed =
        PetLibrary::Install(startersFolder.value_or(ProgramFolder / "pets"), name, PetsFolder);
    if (!installed.Ok()) co_return Result<Overlay>::Fail(*installed.Error());
    const Result<PetManifest> manifest = PetManifest::Load(installed.Value());
    if (!manifest.Ok()) co_return Result<Overlay>::Fail(*manifest.Error());
    co_return engine_->AddImageOverlay(installed.Value(), x, y, std::min(manifest.Value().Width, 960),
                                       std::min(manifest.Value().Height, 540), 1.0);
  }

  // Lists `name` after the sources added before; a change to it builds a source with `make`.
  void AddLiveSource(const std::string& name, SourceMaker make) {
    std::lock_guard lock(mutex_);
    listed_.push_back(name);
    makers_[name] = std::move(make);
  }
  Task<std::vector<std::string>> ListLiveSourcesAsync() override {
    co_await ResumeOn(*pool_);
    std::lock_guard lock(mutex_);
    co_return listed_;
  }
  // A name without a source is a camera that cannot be found.
  Task<Result<>> ChangeLiveSourceAsync(std::string name) override {
    co_await ResumeOn(*pool_);
    SourceMaker make;
    {
      std::unique_lock lock(mutex_);
      changes_.push_back("enter " + name);
      changed_.notify_all();
      changed_.wait(lock, [&] { return !holdChanges_; });
      const auto found = makers_.find(name);
      if (found != makers_.end()) make = found->second;
    }
    Result<> result =
        make ? engine_->ChangeLiveSourceAsync(std::make_shared<BackgroundLiveSource>(make(), Effect, FramingUsed))
             : Result<>::Fail("There is no camera called " + name + ".");
    std::lock_guard lock(mutex_);
    changes_.push_back("leave " + name);
    co_return result;
  }
  // While held, a change waits inside the host after entering it.
  void HoldChanges(bool hold) {
    std::lock_guard lock(mutex_);
    holdChanges_ = hold;
    changed_.notify_all();
  }
  // Waits until `count` changes have entered the host.
  void WaitForChangesEntered(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return static_cast<std::size_t>(std::count_if(changes_.begin(), changes_.end(), [](const std::string& line) {
               return line.starts_with("enter ");
             })) >= count;
    });
  }
  // "enter <name>" and "leave <name>" for every change, in order.
  std::vector<std::string> Changes() {
    std::lock_guard lock(mutex_);
    return changes_;
  }

  std::shared_ptr<BackgroundEffect> Background() override { return Effect; }
  CameraFraming& Framing() override { return *FramingUsed; }
  std::filesystem::path BackgroundModelFolder() override { return ModelFolder(); }

 private:
  std::shared_ptr<PelmorantEngine> engine_;
  std::shared_ptr<IExecutor> pool_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> listed_;
  std::map<std::string, SourceMaker> makers_;
  std::vector<std::string> changes_;
  bool holdChanges_ = false;
};

}  // namespace pelmorant::testing
