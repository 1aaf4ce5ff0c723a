/*
 * Wraps a photo AI service so that a test can stop a run at a chosen step and see what happens
 * around it. A test arms a step, starts the run, waits until the step is reached, acts, then
 * releases it; the call goes on to the real service after that. Loaded removers are wrapped as
 * well and share one state object with the service, so their removals and disposals land in the
 * same counts.
 */
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "model/core/AsyncEvent.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/Task.h"
#include "model/photo/PhotoAi.h"

namespace pelmorant::testing {

// A photo AI service over a real one that counts its loads, removals and disposals, remembers the
// last progress reporter and mask, may hold the next download, load or removal until the test
// lets it go, and may cut the next removal's bytes short. Its counts change on the UI thread.
class LatchedAi final : public IPhotoAi {
 public:
  enum class Step { Download, Load, Remove };

  // Shared between the service and the removers it hands out, so the counts stay valid for a
  // remover that outlives the service. The dispatcher is held by reference and must outlive them.
  struct Latches {
    explicit Latches(ManualDispatcher& ui) : Ui(ui) {}

    // Waits at the step when the test asked to hold it.
    Task<> Pass(Step step) {
      // Taking the gate out of Wanted makes a hold good for one pass; the next pass through the
      // same step runs freely. The local pointer also keeps the event alive when Release erases
      // its entry in Waiting.
      const std::shared_ptr<AsyncEvent> gate = std::exchange(Wanted[step], nullptr);
      if (!gate) co_return;
      Waiting[step] = gate;
      co_await gate->WaitAsync(Ui);
    }

    ManualDispatcher& Ui;
    std::map<Step, std::shared_ptr<AsyncEvent>> Wanted;
    std::map<Step, std::shared_ptr<AsyncEvent>> Waiting;
    int Loads = 0;
    int Removals = 0;
    int Disposals = 0;
    bool CutNextResult = false;
    std::function<void(double)> LastProgress;
    std::shared_ptr<const PhotoPixels::Bytes> LastMask;
  };

  LatchedAi(std::shared_ptr<IPhotoAi> inner, ManualDispatcher& ui)
      : inner_(std::move(inner)), latches_(std::make_shared<Latches>(ui)) {}

  // Must be called before the step is reached. It arms the next pass and does not stop one already
  // under way.
  void Hold(Step step) { latches_->Wanted[step] = std::make_shared<AsyncEvent>(); }
  bool IsWaitingAt(Step step) const { return latches_->Waiting.count(step) > 0; }
  // Does nothing unless a run is already waiting at the step: an armed hold that has not been
  // reached stays armed.
  void Release(Step step) {
    const auto gate = latches_->Waiting.find(step);
    if (gate == latches_->Waiting.end()) return;
    gate->second->Set();
    latches_->Waiting.erase(gate);
  }
  Latches& State() { return *latches_; }

  std::int64_t DownloadSize(PhotoAiTool tool) override { return inner_->DownloadSize(tool); }

  Task<Result<std::filesystem::path>> DownloadAsync(PhotoAiTool tool, std::function<void(double)> progress) override {
    // Stored before the hold, so a test can call the reporter while the download waits or long
    // after it ended.
    latches_->LastProgress = progress;
    co_await latches_->Pass(Step::Download);
    Task<Result<std::filesystem::path>> downloading = inner_->DownloadAsync(tool, std::move(progress));
    co_return co_await std::move(downloading);
  }

  Task<std::unique_ptr<IPhotoRemover>> LoadAsync(PhotoAiTool tool, std::filesystem::path model) override {
    co_await latches_->Pass(Step::Load);
    Task<std::unique_ptr<IPhotoRemover>> loading = inner_->LoadAsync(tool, std::move(model));
    std::unique_ptr<IPhotoRemover> remover = co_await std::move(loading);
    // The real load may finish on another thread. Returning to the UI thread first lets the plain
    // integer counts go without a lock.
    co_await ResumeOn(latches_->Ui);
    // Reached only when the real load succeeded; if it throws, the exception passes through
    // uncounted.
    ++latches_->Loads;
    co_return std::make_unique<Remover>(std::move(remover), latches_);
  }

 private:
  class Remover final : public IPhotoRemover {
   public:
    Remover(std::unique_ptr<IPhotoRemover> inner, std::shared_ptr<Latches> latches)
        : inner_(std::move(inner)), latches_(std::move(latches)) {}

    // Not a coroutine itself: it notes the mask at the moment of the call, even if the removal is
    // then held, and hands over to Run, which takes the picture by value. The copy lives in the
    // coroutine, so the caller's reference need not survive the wait.
    Task<std::shared_ptr<const PhotoPixels::Bytes>> RemoveAsync(
        const PhotoPixels& picture, std::shared_ptr<const PhotoPixels::Bytes> mask) override {
      latches_->LastMask = mask;
      return Run(picture, std::move(mask));
    }
    void Dispose() override {
      ++latches_->Disposals;
      inner_->Dispose();
    }

   private:
    Task<std::shared_ptr<const PhotoPixels::Bytes>> Run(PhotoPixels picture,
                                                        std::shared_ptr<const PhotoPixels::Bytes> mask) {
      // The wait comes before the real removal starts, so a held run has done no work on the
      // picture yet. The remover must stay alive until this coroutine ends, since it uses inner_
      // afterwards.
      co_await latches_->Pass(Step::Remove);
      Task<std::shared_ptr<const PhotoPixels::Bytes>> removing = inner_->RemoveAsync(picture, std::move(mask));
      std::shared_ptr<const PhotoPixels::Bytes> bytes = co_await std::move(removing);
      co_await ResumeOn(latches_->Ui);
      ++latches_->Removals;
      // Drops the last byte once and resets the flag, giving a result one byte short of the
      // picture's size. It needs a result that is not empty.
      if (std::exchange(latches_->CutNextResult, false)) {
        bytes = std::make_shared<const PhotoPixels::Bytes>(bytes->begin(), bytes->end() - 1);
      }
      co_return bytes;
    }

    std::unique_ptr<IPhotoRemover> inner_;
    std::shared_ptr<Latches> latches_;
  };

  std::shared_ptr<IPhotoAi> inner_;
  std::shared_ptr<Latches> latches_;
};

}  // namespace pelmorant::testing
