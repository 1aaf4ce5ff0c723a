#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json/JsonReader.h"
#include "model/json/JsonWriter.h"

namespace pelmorant {

// The members of one record description, on records passed untyped: the one compiled loop that
// writes and reads every described record. JsonRecord<T> fills it with typed access to each member
// (JsonRecord.h), so that the value forms of a record are instantiated once, where it is described.
class JsonMembers {
 public:
  enum class Kind { Plain, Required, LeftOutWhileAbsent, Computed };

  using WriteValue = std::function<void(JsonWriter&, const void* record, const JsonOptions&)>;
  using ReadValue = std::function<void(const JsonNode&, void* record, JsonReader&)>;
  using IsAbsent = std::function<bool(const void* record)>;

  // `read` is empty for a computed member, `isAbsent` for one that cannot be absent.
  void Add(std::string_view name, Kind kind, WriteValue write, ReadValue read, IsAbsent isAbsent);

  void Write(JsonWriter& out, const void* record, const JsonOptions& options) const;
  // Reads the members of the object `node` into `record`, which holds every member's default.
  void Read(const JsonNode& node, void* record, JsonReader& reader) const;

 private:
  struct Entry {
    std::string name;
    Kind kind;
    WriteValue write;
    ReadValue read;
    IsAbsent isAbsent;
  };

  std::vector<Entry> entries_;
};

}  // namespace pelmorant
