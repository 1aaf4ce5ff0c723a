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
// A record with computed members lists them too, for the text form only (they print after the
// stored members and take no part in equality or the hash):
//   static constexpr std::string_view kComputedNames[] = {"End"};
//   auto Computed() const { return std::make_tuple(End()); }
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

template <typename R>
concept HasComputedMembers = requires(const R& record) {
  { R::kComputedNames[0] } -> std::convertible_to<std::string_view>;
  record.Computed();
};

// Appends "Name = value" for each of `values`, named in order from `names`, each after " " when
// it is the text's first member and after ", " otherwise.
template <typename Values>
void AppendNamedValues(std::string& text, bool& first, const std::string_view* names, const Values& values) {
  std::size_t index = 0;
  std::apply(
      [&](const auto&... value) {
        ((text += (first ? " " : ", ") + std::string(names[index++]) + " = " + TextForm(value), first = false), ...);
      },
      values);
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
  bool first = true;
  detail::AppendNamedValues(text, first, R::kMemberNames, detail::MembersOf(record));
  if constexpr (detail::HasComputedMembers<R>) {
    static_assert(std::size(R::kComputedNames) == std::tuple_size_v<decltype(record.Computed())>,
                  "kComputedNames must name each member that Computed() lists, in the same order");
    detail::AppendNamedValues(text, first, R::kComputedNames, record.Computed());
  }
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
