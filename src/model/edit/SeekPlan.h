#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/edit/Project.h"

namespace pelmorant {

// How a paused preview reaches a time: the times to seek to in order and, after the last,
// whether to play into the asked time.
struct SeekPlan {
  // Compared by identity.
  std::shared_ptr<const std::vector<TimeSpan>> Seeks;
  bool PlayInto = false;

  // "8 s, 10.5 s" (seconds with up to three decimals), then ", play into" when it plays into it.
  std::string ToString() const;

  static constexpr std::string_view kRecordName = "SeekPlan";
  static constexpr std::string_view kMemberNames[] = {"Seeks", "PlayInto"};
  auto Members() const { return std::tie(Seeks, PlayInto); }
  friend bool operator==(const SeekPlan& a, const SeekPlan& b) { return RecordEquals(a, b); }
};

namespace Timeline {

// The seeks that show the time right while the preview is paused, when pictures on upper tracks
// lie under it: a run-up before their stretch, or playing into the time.
SeekPlan PausedSeeks(const Project& project, TimeSpan time);

}  // namespace Timeline

}  // namespace pelmorant
