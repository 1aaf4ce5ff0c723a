#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "model/core/EnumMembers.h"
#include "model/core/Observable.h"
#include "model/core/Result.h"  // detail::IsOptional, detail::IsSharedPtr

namespace pelmorant {

class BindMemberList;
class ObservableListBase;
template <typename T>
class ObservableList;

// An enumeration value as a window shows it: its number and its member's name ("" for a number
// that no member has).
struct BindEnum {
  std::int32_t Number = 0;
  std::string_view Name;
  friend bool operator==(const BindEnum&, const BindEnum&) = default;
};

// An object whose members a window binds: the object, the list of its bindable members, and the
// Observable that raises its change notices (null for an object that never changes).
struct BindObject {
  std::shared_ptr<void> Object;
  const BindMemberList* Members = nullptr;
  Observable* Notifier = nullptr;
  // The same object is the same binding source.
  friend bool operator==(const BindObject& a, const BindObject& b) { return a.Object == b.Object; }
};

using BindList = std::shared_ptr<ObservableListBase>;
using BindBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
// A fixed list of texts (such as the key names of a combination), read whole.
using BindTexts = std::vector<std::string>;

// The value of one bindable member: null, a bool, a 32-bit integer, a double, a text, an
// enumeration value, a nested object, an observable list, encoded bytes or a list of texts.
using BindValue = std::variant<std::monostate, bool, std::int32_t, double, std::string, BindEnum, BindObject, BindList,
                               BindBytes, BindTexts>;

namespace detail {

template <typename T>
struct IsListPointer : std::false_type {};
template <typename T>
struct IsListPointer<std::shared_ptr<ObservableList<T>>> : std::true_type {};

}  // namespace detail

// An object of a type that lists its bindable members (`static const BindMemberList&
// BindableMembers()`) as a binding source; a null pointer is null.
template <typename T>
BindValue BindObjectOf(const std::shared_ptr<T>& object) {
  if (!object) return std::monostate{};
  Observable* notifier = nullptr;
  if constexpr (std::is_base_of_v<Observable, T>) notifier = object.get();
  return BindObject{std::static_pointer_cast<void>(object), &T::BindableMembers(), notifier};
}

// The bindable value of what a getter returns.
template <typename R>
BindValue ToBindValue(const R& value) {
  if constexpr (std::is_same_v<R, bool> || std::is_same_v<R, std::int32_t> || std::is_same_v<R, double> ||
                std::is_same_v<R, std::string>) {
    return value;
  } else if constexpr (std::is_same_v<R, std::string_view> || std::is_same_v<R, const char*>) {
    return std::string(value);
  } else if constexpr (std::is_enum_v<R>) {
    return BindEnum{static_cast<std::int32_t>(value), EnumName(value).value_or(std::string_view())};
  } else if constexpr (detail::IsOptional<R>::value) {
    if (!value) return std::monostate{};
    return ToBindValue(*value);
  } else if constexpr (std::is_same_v<R, BindBytes> || std::is_same_v<R, BindTexts>) {
    return value;
  } else if constexpr (detail::IsListPointer<R>::value) {
    return BindList(value);
  } else if constexpr (detail::IsSharedPtr<R>::value) {
    return BindObjectOf(value);
  } else {
    static_assert(sizeof(R) == 0, "a bindable member is bool, int32_t, double, text, an enumeration, optional, "
                                  "bytes, a list of texts, an observable list or an object that lists its members");
  }
}

// The value a two-way control writes, as the setter's parameter type; none when it has another
// kind (a number where a bool is taken, a fraction where a whole number is taken).
template <typename V>
std::optional<V> FromBindValue(const BindValue& value) {
  if constexpr (std::is_same_v<V, double>) {
    if (const auto* number = std::get_if<double>(&value)) return *number;
    if (const auto* whole = std::get_if<std::int32_t>(&value)) return static_cast<double>(*whole);
    return std::nullopt;
  } else if constexpr (std::is_same_v<V, std::int32_t>) {
    if (const auto* whole = std::get_if<std::int32_t>(&value)) return *whole;
    const auto* number = std::get_if<double>(&value);
    if (number && *number >= std::numeric_limits<std::int32_t>::min() &&
        *number <= std::numeric_limits<std::int32_t>::max() && *number == static_cast<std::int32_t>(*number)) {
      return static_cast<std::int32_t>(*number);
    }
    return std::nullopt;
  } else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::string>) {
    if (const auto* same = std::get_if<V>(&value)) return *same;
    return std::nullopt;
  } else if constexpr (detail::IsOptional<V>::value) {
    if (std::holds_alternative<std::monostate>(value)) return V{};
    if (auto inner = FromBindValue<typename V::value_type>(value)) return V{std::move(*inner)};
    return std::nullopt;
  } else {
    static_assert(sizeof(V) == 0, "a two-way member takes bool, int32_t, double, text or an optional of them");
  }
}

}  // namespace pelmorant
