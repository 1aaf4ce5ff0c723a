#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/core/Cancellation.h"
#include "model/core/Executor.h"
#include "model/core/OneShotResult.h"
#include "viewmodels/edit/IVideoShrinker.h"

namespace pelmorant::testing {

// A video shrinker that reports 0.5 and writes "small" into its output, completing on
// `resumeOn`; while Hold is set it waits for Finish first. A requested cancellation ends a shrink
// without its file, as does Failure (thrown). Not thread-safe: the test's thread uses it.
class FakeVideoShrinker final : public IVideoShrinker {
 public:
  explicit FakeVideoShrinker(IExecutor& resumeOn) : resumeOn_(resumeOn) {}

  bool Hold = false;
  std::optional<std::string> Failure;
  std::vector<ShrinkOptions> Options;

  void Finish() {
    std::shared_ptr<OneShotResult<bool>> oldest = held_.front();
    held_.erase(held_.begin());
    oldest->Complete(true);
  }
  std::size_t Held() const { return held_.size(); }

  Task<void> ShrinkAsync(std::string, std::string output, ShrinkOptions options, FractionProgress progress,
                         std::stop_token cancellation) override {
    Options.push_back(options);
    std::shared_ptr<OneShotResult<bool>> wait;
    if (Hold) held_.push_back(wait = std::make_shared<OneShotResult<bool>>());
    return Shrinking(std::move(output), std::move(progress), std::move(cancellation), std::move(wait));
  }

 private:
  Task<void> Shrinking(std::string output, FractionProgress progress, std::stop_token cancellation,
                       std::shared_ptr<OneShotResult<bool>> wait) {
    if (wait) co_await wait->WaitAsync(resumeOn_);
    co_await ResumeOn(resumeOn_);
    progress(0.5);
    if (cancellation.stop_requested()) throw OperationCanceled();
    if (Failure) throw std::runtime_error(*Failure);
    std::ofstream(output) << "small";
  }

  IExecutor& resumeOn_;
  std::vector<std::shared_ptr<OneShotResult<bool>>> held_;
};

}  // namespace pelmorant::testing
