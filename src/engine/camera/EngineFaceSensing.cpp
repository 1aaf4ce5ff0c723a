// The engine's side of face sensing: what makes the face jobs again, the host through which face
// sensing's threads reach the overlays and the events, and its part of the shutdown.
#include <chrono>

#include "engine/camera/PelmorantEngine.h"

namespace pelmorant {

namespace {

constexpr std::chrono::seconds kSensorStopWait{2};

}  // namespace

// Holds the engine weakly: a face sensing thread that outlives the engine reaches nothing.
class PelmorantEngine::FaceHost final : public FaceSensingHost {
 public:
  explicit FaceHost(const std::shared_ptr<PelmorantEngine>& engine) : engine_(engine) {}

  void PlayPet(const std::string& id, const std::string& action) override {
    if (const auto engine = engine_.lock()) engine->overlays_.PlayPet(id, action);
  }
  bool StepPet(const std::string& id, const PetStepFunction& step) override {
    const auto engine = engine_.lock();
    return engine && engine->overlays_.StepPet(id, step);
  }
  void StopWalking(const std::string& id) override {
    if (const auto engine = engine_.lock()) engine->overlays_.StopWalking(id);
  }
  void SensingStopped(const std::string& text) override {
    if (const auto engine = engine_.lock()) {
      engine->overlays_.UpdateFaceJobs();
      engine->Raise(engine->Error, EngineMessage{EngineMessageKind::Problem, text});
    }
  }
  void PetsFollowed() override {
    if (const auto engine = engine_.lock()) engine->Raise(engine->PetsFollowed);
  }
  void FollowingFailed(const std::string& text) override {
    if (const auto engine = engine_.lock()) engine->Raise(engine->Error, EngineMessage{EngineMessageKind::Problem, text});
  }

 private:
  const std::weak_ptr<PelmorantEngine> engine_;
};

void PelmorantEngine::ConnectFaceSensing() { faces_->Connect(std::make_shared<FaceHost>(shared_from_this())); }

void PelmorantEngine::SetWatchFace(bool watch) {
  faces_->SetWatchFace(watch);
  overlays_.UpdateFaceJobs();
}

void PelmorantEngine::UseFaceModels(const std::filesystem::path& faceModelsFolder,
                                    const std::optional<std::filesystem::path>& runtimeFolder) {
  if (faces_->UseFaceModels(faceModelsFolder, runtimeFolder)) overlays_.UpdateFaceJobs();
}

void PelmorantEngine::StopFaceSensing() {
  faces_->StopFollowing();
  if (overlays_.PetsMoved()) SaveSettings();
  if (!faces_->StopSensor(kSensorStopWait)) {
    log_("Shutdown: the face sensor did not stop within 2 s (a model still loading?); it releases its models when it "
         "does.");
  }
}

}  // namespace pelmorant
