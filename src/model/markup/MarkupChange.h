#pragma once

#include <cstdint>

namespace pelmorant {

// What a call of the host's Markup Session changed, as flags for its caller.
enum class MarkupChange : std::int32_t {
  None = 0,
  Session = 1,    // code and link
  Guests = 2,     // the guest list
  Markup = 4,     // guest strokes
  Overlay = 8,    // guest texts or pointers
  Moments = 16,   // waves, faded strokes or clears wait to be taken
  Notices = 32,   // the notices
  Returned = 64,  // a guest came back
};

constexpr MarkupChange operator|(MarkupChange a, MarkupChange b) {
  return static_cast<MarkupChange>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

constexpr MarkupChange& operator|=(MarkupChange& a, MarkupChange b) { return a = a | b; }

// True when `flags` holds `flag`.
constexpr bool HasChange(MarkupChange flags, MarkupChange flag) {
  return (static_cast<std::int32_t>(flags) & static_cast<std::int32_t>(flag)) != 0;
}

}  // namespace pelmorant
