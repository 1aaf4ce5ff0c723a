#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/core/Cancellation.h"
#include "support/HeldJobs.h"
#include "viewmodels/edit/IVideoShrinker.h"

namespace pelmorant::testing {

// A video shrinker that reports 0.5 and writes "small" into its output, completing on
// `resumeOn`; while Hold is set it waits for Finish first. A requested cancellation ends a shrink
// without its file, as does Failure (thrown). Not thread-safe: the test's thread uses it.
class FakeVideoShrinker final : public IVideoShrinker, public HeldJobs {
 public:
  explicit FakeVideoShrinker(IExecutor& resumeOn) : HeldJobs(resumeOn) {}

  std::optional<std::string> Failure;
  std::vector<ShrinkOptions> Options;

  Task<void> ShrinkAsync(std::string, std::string output, ShrinkOptions options, FractionProgress progress,
                         std::stop_token cancellation) override {
    Options.push_back(options);
    return Shrinking(std::move(output), std::move(progress), cancellation, Take(cancellation));
  }

 private:
  Task<void> Shrinking(std::string output, FractionProgress progress, std::stop_token cancellation,
                       std::shared_ptr<OneShotResult<bool>> wait) {
    co_await WaitAsync(std::move(wait));
    progress(0.5);
    if (cancellation.stop_requested()) throw OperationCanceled();
    if (Failure) throw std::runtime_error(*Failure);
    std::ofstream(output) << "small";
  }
};

}  // namespace pelmorant::testing
