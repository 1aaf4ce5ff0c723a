#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "model/json/JsonMembers.h"
#include "model/json/JsonRecordFwd.h"
#include "model/json/JsonValueForms.h"

namespace pelmorant {

// The JSON description of a record: its members in stored order, each with its JSON name, its
// kind and, through its C++ type, its value form (JsonValueForms.h). Records are aggregates whose
// default construction gives every member its default; a member missing from a document keeps it.
// A member left out of the description is never written or read.
//
//   const JsonRecord<ScreenTarget>& DescribeJson(JsonTag<ScreenTarget>) {
//     static const auto record = JsonRecord<ScreenTarget>()
//                                    .Member("name", &ScreenTarget::Name)
//                                    ...
//                                    .LeftOutWhileAbsent("part", &ScreenTarget::Part);
//     return record;
//   }
//
// Reading: names match in any letter case, unknown members are skipped, a repeated member keeps
// its last value. The typed access to each member is built where the record is described (its
// DescribeJson definition); writing and reading loop over the members untyped (JsonMembers), so
// code that only writes or reads a record instantiates none of its value forms.
template <typename T>
class JsonRecord {
 public:
  // Written always; read when present.
  template <typename M>
  JsonRecord&& Member(std::string_view name, M T::*field) && {
    return std::move(*this).Add(name, Kind::Plain, field);
  }

  // As Member, and a document without it fails to read, naming the member.
  template <typename M>
  JsonRecord&& Required(std::string_view name, M T::*field) && {
    return std::move(*this).Add(name, Kind::Required, field);
  }

  // As Member, but not written while absent (an empty optional or a null list or map).
  template <typename M>
  JsonRecord&& LeftOutWhileAbsent(std::string_view name, M T::*field) && {
    static_assert(IsAbsentable<M>::value, "only a value that can be absent can be left out");
    return std::move(*this).Add(name, Kind::LeftOutWhileAbsent, field);
  }

  // Written from `compute` (a member function or any callable taking the record); never read:
  // the record computes its own.
  template <typename Compute>
  JsonRecord&& Computed(std::string_view name, Compute compute) && {
    using M = std::decay_t<std::invoke_result_t<const Compute&, const T&>>;
    members_.Add(
        name, Kind::Computed,
        [compute](JsonWriter& out, const void* record, const JsonOptions& options) {
          JsonForm<M>::Write(out, std::invoke(compute, *static_cast<const T*>(record)), options);
        },
        nullptr, nullptr);
    return std::move(*this);
  }

  void Write(JsonWriter& out, const T& record, const JsonOptions& options) const {
    members_.Write(out, &record, options);
  }

  T Read(const JsonNode& node, JsonReader& reader) const {
    T record{};
    members_.Read(node, &record, reader);
    return record;
  }

  const JsonMembers& Members() const { return members_; }

 private:
  using Kind = JsonMembers::Kind;

  template <typename M>
  struct IsAbsentable : std::false_type {};
  template <typename M>
  struct IsAbsentable<std::optional<M>> : std::true_type {};
  template <typename M>
  struct IsAbsentable<std::shared_ptr<M>> : std::true_type {};

  template <typename M>
  JsonRecord&& Add(std::string_view name, Kind kind, M T::*field) && {
    JsonMembers::IsAbsent isAbsent;
    if constexpr (IsAbsentable<M>::value) {
      isAbsent = [field](const void* record) { return !(static_cast<const T*>(record)->*field); };
    }
    members_.Add(
        name, kind,
        [field](JsonWriter& out, const void* record, const JsonOptions& options) {
          JsonForm<M>::Write(out, static_cast<const T*>(record)->*field, options);
        },
        [field](const JsonNode& node, void* record, JsonReader& reader) {
          static_cast<T*>(record)->*field = JsonForm<M>::Read(node, reader);
        },
        std::move(isAbsent));
    return std::move(*this);
  }

  JsonMembers members_;
};

// Records as values of other records, lists and maps. A null is refused: a record that may be
// absent is held in a std::optional.
template <typename T>
  requires requires { DescribeJson(JsonTag<T>{}); }
struct JsonForm<T> {
  static void Write(JsonWriter& out, const T& record, const JsonOptions& options) {
    DescribeJson(JsonTag<T>{}).Write(out, record, options);
  }
  static T Read(const JsonNode& node, JsonReader& reader) { return DescribeJson(JsonTag<T>{}).Read(node, reader); }
};

}  // namespace pelmorant
