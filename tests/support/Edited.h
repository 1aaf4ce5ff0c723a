#pragma once

#include <utility>

namespace pelmorant::testing {

// A copy of `value` with `edit` applied: a case that differs from a valid value in one member.
template <typename T, typename Edit>
T Edited(T value, Edit edit) {
  edit(value);
  return value;
}

}  // namespace pelmorant::testing
