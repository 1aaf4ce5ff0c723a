#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "model/core/EnumMembers.h"
#include "model/json/JsonReader.h"
#include "model/json/JsonWriter.h"
#include "model/time/DateTimeOffset.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// How a value of C++ type T is written and read: the value forms of the stored files.
//   static void Write(JsonWriter&, const T&, const JsonOptions&);
//   static T Read(const JsonNode&, JsonReader&);   // throws JsonError
// A JSON null is refused by the numbers, true/false, enumerations, spans, dates and records; it
// is absent for std::optional, lists and maps (a null pointer) and the empty text for a plain
// std::string. Records are described in JsonRecord.h.
template <typename T>
struct JsonForm;

template <>
struct JsonForm<bool> {
  static void Write(JsonWriter& out, bool value, const JsonOptions&) { out.Boolean(value); }
  static bool Read(const JsonNode& node, JsonReader& reader) { return reader.Boolean(node); }
};

template <typename Int>
  requires std::is_same_v<Int, std::int32_t> || std::is_same_v<Int, std::int64_t>
struct JsonForm<Int> {
  static void Write(JsonWriter& out, Int value, const JsonOptions&) { out.Integer(value); }
  static Int Read(const JsonNode& node, JsonReader& reader) {
    return static_cast<Int>(reader.Integer(node, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max(),
                                           sizeof(Int) == 4 ? "a 32-bit integer" : "a 64-bit integer"));
  }
};

template <>
struct JsonForm<double> {
  static void Write(JsonWriter& out, double value, const JsonOptions&) { out.Double(value); }
  static double Read(const JsonNode& node, JsonReader& reader) { return reader.Double(node); }
};

template <>
struct JsonForm<float> {
  static void Write(JsonWriter& out, float value, const JsonOptions&) { out.Single(value); }
  static float Read(const JsonNode& node, JsonReader& reader) { return reader.Single(node); }
};

// Text that may be absent is std::optional<std::string>. A plain std::string cannot be absent, so
// a null reads as the empty text (a null text is no read error; the record's checks judge it).
template <>
struct JsonForm<std::string> {
  static void Write(JsonWriter& out, const std::string& value, const JsonOptions&) { out.String(value); }
  static std::string Read(const JsonNode& node, JsonReader& reader) {
    return node.Kind == JsonNode::Type::Null ? std::string() : reader.String(node);
  }
};

template <>
struct JsonForm<TimeSpan> {
  static void Write(JsonWriter& out, TimeSpan value, const JsonOptions&) { out.String(FormatTimeSpan(value)); }
  static TimeSpan Read(const JsonNode& node, JsonReader& reader) {
    const auto span = ParseTimeSpan(reader.String(node));
    if (!span) reader.Fail(node, "expected a span of time such as 00:01:30 or 1.02:03:04.5000000");
    return *span;
  }
};

template <>
struct JsonForm<DateTimeOffset> {
  static void Write(JsonWriter& out, const DateTimeOffset& value, const JsonOptions&) {
    out.UnescapedString(FormatIso8601(value));
  }
  static DateTimeOffset Read(const JsonNode& node, JsonReader& reader) {
    const auto time = ParseIso8601(reader.String(node));
    if (!time) reader.Fail(node, "expected a date and time with its offset such as 2025-06-01T14:03:22.5+02:00");
    return *time;
  }
};

// Enumerations hold 32-bit numbers; a number that no member has is kept as it is.
template <typename E>
  requires std::is_enum_v<E>
struct JsonForm<E> {
  static_assert(sizeof(E) == 4, "stored enumerations are 32-bit");

  static void Write(JsonWriter& out, E value, const JsonOptions& options) {
    if (options.Enums == JsonEnumForm::Name) {
      if (const auto name = EnumName(value)) return out.String(*name);
    }
    out.Integer(static_cast<std::int64_t>(value));
  }
  static E Read(const JsonNode& node, JsonReader& reader) {
    if (node.Kind == JsonNode::Type::String && reader.Options().Enums == JsonEnumForm::Name) {
      const auto member = EnumFromNameIgnoringCase<E>(node.Text);
      if (!member) reader.Fail(node, fmt::format("no member of the enumeration is named \"{}\"", node.Text));
      return *member;
    }
    if (node.Kind != JsonNode::Type::Integer) {
      reader.FailExpected(node, reader.Options().Enums == JsonEnumForm::Name ? "a member name or a number" : "a number");
    }
    return static_cast<E>(reader.Integer(node, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), "a 32-bit integer"));
  }
};

template <typename T>
struct JsonForm<std::optional<T>> {
  static void Write(JsonWriter& out, const std::optional<T>& value, const JsonOptions& options) {
    if (value) {
      JsonForm<T>::Write(out, *value, options);
    } else {
      out.Null();
    }
  }
  static std::optional<T> Read(const JsonNode& node, JsonReader& reader) {
    if (node.Kind == JsonNode::Type::Null) return std::nullopt;
    return JsonForm<T>::Read(node, reader);
  }
};

// A read-only list, shared between copies of its record; absent is a null pointer.
template <typename E>
struct JsonForm<std::shared_ptr<const std::vector<E>>> {
  static void Write(JsonWriter& out, const std::shared_ptr<const std::vector<E>>& list, const JsonOptions& options) {
    if (!list) return out.Null();
    out.BeginArray();
    for (const E& element : *list) JsonForm<E>::Write(out, element, options);
    out.EndArray();
  }
  static std::shared_ptr<const std::vector<E>> Read(const JsonNode& node, JsonReader& reader) {
    if (node.Kind == JsonNode::Type::Null) return nullptr;
    if (node.Kind != JsonNode::Type::Array) reader.FailExpected(node, "an array");
    auto list = std::make_shared<std::vector<E>>();
    list->reserve(node.Elements.size());
    for (std::size_t i = 0; i < node.Elements.size(); ++i) {
      const auto step = reader.EnterIndex(i);
      list->push_back(JsonForm<E>::Read(node.Elements[i], reader));
    }
    return list;
  }
};

// A read-only map from text, shared between copies of its record; absent is a null pointer. Keys
// are kept exactly as written and written in ordinal order; a repeated key keeps its last value.
template <typename V>
struct JsonForm<std::shared_ptr<const std::map<std::string, V>>> {
  using Map = std::map<std::string, V>;

  static void Write(JsonWriter& out, const std::shared_ptr<const Map>& map, const JsonOptions& options) {
    if (!map) return out.Null();
    out.BeginObject();
    for (const auto& [key, value] : *map) {
      out.Name(key);
      JsonForm<V>::Write(out, value, options);
    }
    out.EndObject();
  }
  static std::shared_ptr<const Map> Read(const JsonNode& node, JsonReader& reader) {
    if (node.Kind == JsonNode::Type::Null) return nullptr;
    if (node.Kind != JsonNode::Type::Object) reader.FailExpected(node, "an object");
    auto map = std::make_shared<Map>();
    for (const JsonMember& entry : node.Members) {
      const auto step = reader.EnterMember(entry.Name);
      map->insert_or_assign(entry.Name, JsonForm<V>::Read(entry.Value, reader));
    }
    return map;
  }
};

}  // namespace pelmorant
