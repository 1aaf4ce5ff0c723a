#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/camera/LiveSourceStatus.h"
#include "engine/live/ILiveSource.h"

namespace pelmorant {

// How the engine follows its Live Source: the current source, the failure it reported, and the
// status the tick derives from the newest frame's age. No lock of its own: its owner calls it
// under the tick lock.
class LiveSupervisor {
 public:
  // A status change and the message the user reads about it.
  struct Change {
    LiveSourceStatus Next;
    std::optional<std::string> Message;
  };

  LiveSupervisor(std::shared_ptr<ILiveSource> source, std::int64_t startTime)
      : source_(std::move(source)), startingSince_(startTime) {}

  const std::shared_ptr<ILiveSource>& Source() const { return source_; }

  // Makes `source` current for a change by the user: its old failure is forgotten, and its
  // start does not time out into Lost until the change has released the old source.
  void BeginChange(std::shared_ptr<ILiveSource> source) {
    source_ = std::move(source);
    failure_.reset();
    changeInProgress_ = true;
  }
  // Makes the replacement of a lost or failed source current.
  void Replace(std::shared_ptr<ILiveSource> source) { source_ = std::move(source); }
  void EndChange() { changeInProgress_ = false; }

  LiveSourceStatus Status() const { return status_; }
  const std::optional<std::string>& Failure() const { return failure_; }
  void SetFailure(const std::string& text) {
    failure_ = text;
    ++failureCount_;
  }
  void ClearFailure() { failure_.reset(); }
  // How many failures were recorded so far.
  std::int32_t FailureCount() const { return failureCount_; }

  // The source (re)opened at `now`: the 5 s a silent source may take count from here.
  void Opened(std::int64_t now) {
    changeInProgress_ = false;
    startingSince_ = now;
  }

  // The status for this tick from the age of the newest frame (none without one), and the
  // change when it differs from the last one.
  std::optional<Change> Update(std::optional<std::int64_t> frameAge, std::int64_t now);

  // Makes `next` the status; the change, none when it is the same.
  std::optional<Change> Report(LiveSourceStatus next, std::int64_t now);

 private:
  std::shared_ptr<ILiveSource> source_;
  std::optional<std::string> failure_;
  std::int32_t failureCount_ = 0;
  LiveSourceStatus status_ = LiveSourceStatus::Starting;
  std::int64_t startingSince_;
  bool changeInProgress_ = false;
};

}  // namespace pelmorant
