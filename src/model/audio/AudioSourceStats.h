#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// What the mixer did with one source's sound.
struct AudioSourceStats {
  // Frames the source delivered, frames that came after their block had gone out, and frames
  // too far ahead for the ring.
  std::int64_t Received = 0;
  std::int64_t Late = 0;
  std::int64_t Dropped = 0;
  // Packets placed at their own stamp because the source had drifted too far.
  std::int64_t Resyncs = 0;

  static constexpr std::string_view kRecordName = "AudioSourceStats";
  static constexpr std::string_view kMemberNames[] = {"Received", "Late", "Dropped", "Resyncs"};
  auto Members() const { return std::tie(Received, Late, Dropped, Resyncs); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const AudioSourceStats& a, const AudioSourceStats& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
