#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "model/core/EnumMembers.h"
#include "model/core/NumberText.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

template <typename T = void>
class Result;

// The outcome of an operation that produces nothing: success, or one user-readable message.
// Written Result<> in code.
template <>
class Result<void> {
 public:
  Result() = default;

  static Result Fail(std::string error) { return Result(std::move(error)); }
  static Result Success() { return Result(); }

  bool Ok() const { return !error_.has_value(); }
  const std::optional<std::string>& Error() const { return error_; }

  // "OK" on success, else the error text unchanged.
  std::string ToString() const { return error_ ? *error_ : std::string("OK"); }

  friend bool operator==(const Result&, const Result&) = default;

 private:
  explicit Result(std::string error) : error_(std::move(error)) {}
  std::optional<std::string> error_;
};

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <typename T>
concept HasToString = requires(const T& v) {
  { v.ToString() } -> std::convertible_to<std::string>;
};

template <typename T>
struct IsList : std::false_type {};
template <typename E>
struct IsList<std::vector<E>> : std::true_type {};
template <typename T>
struct IsMap : std::false_type {};
template <typename V>
struct IsMap<std::map<std::string, V>> : std::true_type {};

// The text form of a value in diagnostics: an absent value prints nothing, true/false as
// "True"/"False", an enumeration member by its name (a number no member has as the number),
// numbers in their shortest invariant form, a time span in its constant form, a list as "[a, b]"
// and a map as "[key, value]" pairs inside braces.
template <typename T>
std::string TextForm(const T& value) {
  if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
    return value ? TextForm(*value) : std::string();
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (requires { EnumMembers<T>::All; }) {
      if (const auto name = EnumName(value)) return std::string(*name);
    }
    return std::to_string(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return ShortestText(value);
  } else if constexpr (std::is_same_v<T, TimeSpan>) {
    return FormatTimeSpan(value);
  } else if constexpr (IsList<T>::value) {
    std::string text = "[";
    for (const auto& element : value) text += (text.size() > 1 ? ", " : "") + TextForm(element);
    return text + "]";
  } else if constexpr (IsMap<T>::value) {
    std::string text = "{";
    for (const auto& [key, element] : value) text += (text.size() > 1 ? ", [" : " [") + key + ", " + TextForm(element) + "]";
    return text + (text.size() > 1 ? " }" : "}");
  } else if constexpr (HasToString<T>) {
    return value.ToString();
  } else {
    return fmt::format("{}", value);
  }
}

// A hash that agrees with ValueEquals: absent is 0, every NaN hashes alike, +0.0 like -0.0.
template <typename T>
std::size_t HashOf(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? HashOf(*value) : 0;
  } else if constexpr (std::is_floating_point_v<T>) {
    return std::isnan(value) ? 0x7ff8 : value == 0 ? 0 : std::hash<T>{}(value);
  } else if constexpr (std::is_same_v<T, TimeSpan>) {
    return std::hash<TimeSpan::rep>{}(value.count());
  } else {
    return std::hash<T>{}(value);
  }
}

inline std::size_t CombineHashes(std::size_t a, std::size_t b) {
  return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

}  // namespace detail

// The outcome of an operation that produces a value. After a failure Value is T's zero
// value; a success may also carry an absent value (use std::optional<U> or a shared_ptr for T).
template <typename T>
class Result {
 public:
  Result() = default;

  static Result Success(T value) {
    // Built without passing an empty error along, which g++ 12 wrongly takes for a read of an
    // uninitialised text.
    Result result;
    result.value_ = std::move(value);
    return result;
  }
  static Result Fail(std::string error) { return Result(T{}, std::move(error)); }

  const T& Value() const& { return value_; }
  T&& Value() && { return std::move(value_); }
  const std::optional<std::string>& Error() const { return error_; }
  bool Ok() const { return !error_.has_value(); }

  // Only the failure, for callers that pass it on as a plain Result.
  Result<> AsResult() const { return error_ ? Result<>::Fail(*error_) : Result<>(); }

  std::string ToString() const {
    return "Result { Value = " + detail::TextForm(value_) + ", Error = " + (error_ ? *error_ : std::string()) +
           ", Ok = " + (Ok() ? "True" : "False") + " }";
  }

  friend bool operator==(const Result&, const Result&) = default;

 private:
  Result(T value, std::optional<std::string> error) : value_(std::move(value)), error_(std::move(error)) {}
  T value_{};
  std::optional<std::string> error_;
};

}  // namespace pelmorant

template <>
struct std::hash<pelmorant::Result<>> {
  std::size_t operator()(const pelmorant::Result<>& r) const noexcept {
    return r.Error() ? std::hash<std::string>{}(*r.Error()) : 0;
  }
};

template <typename T>
struct std::hash<pelmorant::Result<T>> {
  std::size_t operator()(const pelmorant::Result<T>& r) const {
    return pelmorant::detail::CombineHashes(pelmorant::detail::HashOf(r.Value()), pelmorant::detail::HashOf(r.Error()));
  }
};
