#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/faces/FaceSensing.h"
#include "engine/faces/OnnxFaceSensor.h"
#include "engine/faces/IFaceSensor.h"
#include "model/frames/Nv12Frame.h"
#include "platform/core/Threads.h"
#include "support/Files.h"

namespace pelmorant::testing {

// What the test scripts of the face sensors an engine loads, and what they saw. Each Detect
// answers the current box (then moves it by `step` pixels to the right) or a box whose left edge
// is the frame's top-left luma, throws when told, and waits while the test holds the gate, as
// the loading of a sensor does.
class FaceScript {
 public:
  void SetBox(std::optional<FaceBox> box, float step = 0) {
    std::lock_guard lock(mutex_);
    box_ = box;
    step_ = step;
  }
  // From now on Landmarks gives a face whose eyes are 100 pixels apart and whose mouth is
  // `mouthWidth` wide.
  void SetMouthWidth(float mouthWidth) {
    std::lock_guard lock(mutex_);
    mouthWidth_ = mouthWidth;
  }
  void SetBoxFromLuma() {
    std::lock_guard lock(mutex_);
    boxFromLuma_ = true;
  }
  void ThrowOnDetect(std::string text) {
    std::lock_guard lock(mutex_);
    throw_ = std::move(text);
  }
  // While closed, Detect waits in the sensor's thread.
  void CloseGate() {
    std::lock_guard lock(mutex_);
    gateOpen_ = false;
  }
  void OpenGate() {
    std::lock_guard lock(mutex_);
    gateOpen_ = true;
    changed_.notify_all();
  }

  int Loads() { return Read(loads_); }
  int Detections() { return Read(detections_); }
  int LandmarkPasses() { return Read(landmarkPasses_); }
  int Waiting() { return Read(waiting_); }
  bool Disposed() { return Read(disposed_); }
  // The luma of the top-left pixel of each frame the sensor saw.
  std::vector<int> Lumas() { return Read(lumas_); }
  std::vector<std::string> ThreadNames() { return Read(threadNames_); }

  // The loader the engine's services take.
  FaceSensorLoader Loader(const std::shared_ptr<FaceScript>& self);

  // Waits while the gate is closed.
  void Pass() {
    std::unique_lock lock(mutex_);
    PassLocked(lock);
  }

  std::optional<FaceBox> Detect(const Nv12View& frame) {
    std::unique_lock lock(mutex_);
    PassLocked(lock);
    ++detections_;
    lumas_.push_back(frame.Luma()[0]);
    threadNames_.push_back(CurrentThreadName());
    if (throw_) throw std::runtime_error(*throw_);
    if (boxFromLuma_) return FaceBox{static_cast<float>(lumas_.back()), 100, lumas_.back() + 200.0f, 300};
    const std::optional<FaceBox> box = box_;
    if (box_) {
      box_->X1 += step_;
      box_->X2 += step_;
    }
    return box;
  }

  bool Landmarks(std::span<PointF, CropGeometry::kLandmarkCount> destination) {
    std::lock_guard lock(mutex_);
    ++landmarkPasses_;
    if (!mouthWidth_) return false;
    std::fill(destination.begin(), destination.end(), PointF{150, 150});
    for (const int i : {0, 6, 12, 18}) destination[i] = {100, 100};
    for (const int i : {24, 30, 36, 42}) destination[i] = {200, 100};
    destination[48] = {150 - *mouthWidth_ / 2, 200};
    destination[66] = {150 + *mouthWidth_ / 2, 200};
    destination[90] = {150, 195};
    destination[102] = {150, 205};
    return true;
  }

  void Loaded() { Change([&] { ++loads_; }); }
  void MarkDisposed() { Change([&] { disposed_ = true; }); }

 private:
  void PassLocked(std::unique_lock<std::mutex>& lock) {
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return gateOpen_; });
    --waiting_;
  }
  template <typename T>
  T Read(const T& value) {
    std::lock_guard lock(mutex_);
    return value;
  }
  template <typename F>
  void Change(F change) {
    std::lock_guard lock(mutex_);
    change();
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<FaceBox> box_;
  float step_ = 0;
  bool boxFromLuma_ = false;
  std::optional<float> mouthWidth_;
  int landmarkPasses_ = 0;
  std::optional<std::string> throw_;
  bool gateOpen_ = true;
  int loads_ = 0;
  int detections_ = 0;
  int waiting_ = 0;
  bool disposed_ = false;
  std::vector<int> lumas_;
  std::vector<std::string> threadNames_;
};

// A face sensor that answers what its script says; landmarks when scripted, no five points.
class FakeFaceSensor final : public IFaceSensor {
 public:
  explicit FakeFaceSensor(std::shared_ptr<FaceScript> script) : script_(std::move(script)) { script_->Loaded(); }
  ~FakeFaceSensor() override { script_->MarkDisposed(); }

  std::optional<FaceBox> Detect(const Nv12View& frame) override { return script_->Detect(frame); }
  bool FivePoints(std::span<PointF, 5>) override { return false; }
  bool Landmarks(const Nv12View&, std::span<PointF, CropGeometry::kLandmarkCount> destination) override {
    return script_->Landmarks(destination);
  }

 private:
  std::shared_ptr<FaceScript> script_;
};

inline FaceSensorLoader FaceScript::Loader(const std::shared_ptr<FaceScript>& self) {
  return [self](const std::filesystem::path&, const std::optional<std::filesystem::path>&) {
    self->Pass();
    return std::make_unique<FakeFaceSensor>(self);
  };
}

// Empty files under the face models' names, so that face sensing counts the models as there.
inline void WriteFaceModelFiles(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "liveportrait");
  WriteText(folder / OnnxFaceSensor::kDetectorFile, "");
  WriteText(folder / OnnxFaceSensor::kLandmarkFile, "");
}

}  // namespace pelmorant::testing
