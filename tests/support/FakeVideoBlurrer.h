#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/core/Cancellation.h"
#include "support/HeldJobs.h"
#include "viewmodels/edit/IVideoBlurrer.h"

namespace pelmorant::testing {

// A video blurrer that reports 0.5 and writes "blurred" into its target, completing on
// `resumeOn`; while Hold is set it waits for Finish first. A requested cancellation (unless
// IgnoreCancellation) or Failure (thrown) ends a blur without its file, the target deleted unless
// KeepTargetOnFailure. Not thread-safe: the test's thread uses it.
class FakeVideoBlurrer final : public IVideoBlurrer, public HeldJobs {
 public:
  struct Call {
    std::string Source;
    std::string Target;
    PixelRect Area;
  };

  explicit FakeVideoBlurrer(IExecutor& resumeOn) : HeldJobs(resumeOn) {}

  bool IgnoreCancellation = false;
  bool KeepTargetOnFailure = false;
  std::optional<std::string> Failure;
  std::vector<Call> Calls;

  Task<void> BlurAsync(std::string source, std::string target, PixelRect area, FractionProgress progress,
                       std::stop_token cancellation) override {
    Calls.push_back({source, target, area});
    return Blurring(std::move(target), std::move(progress), cancellation, Take(cancellation));
  }

 private:
  Task<void> Blurring(std::string target, FractionProgress progress, std::stop_token cancellation,
                      std::shared_ptr<OneShotResult<bool>> wait) {
    co_await WaitAsync(std::move(wait));
    progress(0.5);
    const bool cancelled = cancellation.stop_requested() && !IgnoreCancellation;
    if (cancelled || Failure) {
      if (!KeepTargetOnFailure) std::filesystem::remove(target);
      if (cancelled) throw OperationCanceled();
      throw std::runtime_error(*Failure);
    }
    std::ofstream(target) << "blurred";
  }
};

}  // namespace pelmorant::testing
