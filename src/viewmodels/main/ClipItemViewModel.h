#pragma once

#include <string>

#include "model/time/TimeSpan.h"

namespace pelmorant {

class BindMemberList;

// One row of the Stand-In Clip list; never changes once made.
struct ClipItemViewModel {
  std::string Id;
  std::string Name;
  std::string DurationText;
  // The Clip is the engine's selected Stand-In.
  bool IsSelected = false;

  // The name, the duration and ", selected" for the selected row.
  std::string AccessibleName() const;

  // Whole minutes (not limited to 59), ":" and two digits of seconds: 95 s is "1:35". A
  // negative span (the wall clock stepped back) is "0:00".
  static std::string FormatDuration(TimeSpan duration);

  static const BindMemberList& BindableMembers();

  friend bool operator==(const ClipItemViewModel&, const ClipItemViewModel&) = default;
};

}  // namespace pelmorant
