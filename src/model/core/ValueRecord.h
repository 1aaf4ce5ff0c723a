#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/Result.h"
#include "model/core/ValueEquals.h"

namespace pelmorant {

// A record with value semantics that lists its members once, in their declared order:
//   static constexpr std::string_view kRecordName = "BubbleSettings";
//   static constexpr std::string_view kMemberNames[] = {"Shape", "Size", ...};
//   auto Members() const { return std::tie(Shape, Size, ...); }
// From that it gets value equality (ValueEquals member by member, so lists and maps held by
// shared_ptr compare by identity), a hash that agrees with it (std::hash below) and the text
// form "BubbleSettings { Shape = Circle, Size = 200, ... }".
template <typename R>
concept ValueRecord = requires(const R& record) {
  { R::kRecordName } -> std::convertible_to<std::string_view>;
  { R::kMemberNames[0] } -> std::convertible_to<std::string_view>;
  record.Members();
};

namespace detail {

// The record's members, with the check that every one of them has exactly one name.
template <ValueRecord R>
auto MembersOf(const R& record) {
  static_assert(std::size(R::kMemberNames) == std::tuple_size_v<decltype(record.Members())>,
                "kMemberNames must name each member that Members() lists, in the same order");
  return record.Members();
}

}  // namespace detail

template <ValueRecord R>
bool RecordEquals(const R& a, const R& b) {
  return std::apply(
      [&](const auto&... x) {
        return std::apply([&](const auto&... y) { return (ValueEquals(x, y) && ...); }, detail::MembersOf(b));
      },
      detail::MembersOf(a));
}

template <ValueRecord R>
std::size_t RecordHash(const R& record) {
  std::size_t hash = 0;
  std::apply([&](const auto&... member) { ((hash = detail::CombineHashes(hash, detail::HashOf(member))), ...); },
             detail::MembersOf(record));
  return hash;
}

template <ValueRecord R>
std::string RecordText(const R& record) {
  std::string text = std::string(R::kRecordName) + " {";
  std::size_t index = 0;
  std::apply(
      [&](const auto&... member) {
        ((text += (index == 0 ? " " : ", ") + std::string(R::kMemberNames[index]) + " = " + detail::TextForm(member),
          ++index),
         ...);
      },
      detail::MembersOf(record));
  return text + " }";
}

// Streams the text form, so that test failures show records as text.
template <ValueRecord R>
std::ostream& operator<<(std::ostream& out, const R& record) {
  return out << RecordText(record);
}

}  // namespace pelmorant

template <pelmorant::ValueRecord R>
struct std::hash<R> {
  std::size_t operator()(const R& record) const { return pelmorant::RecordHash(record); }
};
