#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/core/Cancellation.h"
#include "model/core/InvalidDataError.h"
#include "support/HeldJobs.h"
#include "viewmodels/edit/ISoundLevels.h"

namespace pelmorant::testing {

// A sound-level reader that answers from Levels by path (a path it does not hold fails as an
// unreadable file), completing on `resumeOn`; while Hold is set it waits for Finish first. A
// requested cancellation (unless IgnoreCancellation) ends a reading with OperationCanceled. Not
// thread-safe: the test's thread uses it.
class FakeSoundLevels final : public ISoundLevels, public HeldJobs {
 public:
  explicit FakeSoundLevels(IExecutor& resumeOn) : HeldJobs(resumeOn) {}

  // Loud, then quiet, then loud again, in 10 ms levels.
  static std::vector<float> QuietBetween(double loudSeconds, double quietSeconds, double thenLoudSeconds) {
    std::vector<float> levels;
    for (const auto& [seconds, level] : {std::pair{loudSeconds, 0.2f}, {quietSeconds, 0.0005f}, {thenLoudSeconds, 0.2f}}) {
      levels.insert(levels.end(), std::size_t(seconds * 100 + 0.5), level);
    }
    return levels;
  }

  bool IgnoreCancellation = false;
  std::map<std::string, std::vector<float>> Levels;
  std::vector<std::string> Paths;
  std::vector<TimeSpan> Steps;

  Task<std::vector<float>> LevelsAsync(std::string path, TimeSpan step, std::stop_token cancellation) override {
    Paths.push_back(path);
    Steps.push_back(step);
    return Reading(std::move(path), cancellation, Take(cancellation));
  }

 private:
  Task<std::vector<float>> Reading(std::string path, std::stop_token cancellation,
                                   std::shared_ptr<OneShotResult<bool>> wait) {
    co_await WaitAsync(std::move(wait));
    if (cancellation.stop_requested() && !IgnoreCancellation) throw OperationCanceled();
    const auto found = Levels.find(path);
    if (found == Levels.end()) throw InvalidDataError(std::filesystem::path(path).filename().string() + " has no audio track.");
    co_return found->second;
  }
};

}  // namespace pelmorant::testing
