#include "model/json/JsonMembers.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "model/text/AsciiCase.h"

namespace pelmorant {

void JsonMembers::Add(std::string_view name, Kind kind, WriteValue write, ReadValue read, IsAbsent isAbsent) {
  entries_.push_back(Entry{std::string(name), kind, std::move(write), std::move(read), std::move(isAbsent)});
}

void JsonMembers::Write(JsonWriter& out, const void* record, const JsonOptions& options) const {
  out.BeginObject();
  for (const Entry& member : entries_) {
    if (member.kind == Kind::LeftOutWhileAbsent && member.isAbsent(record)) continue;
    out.Name(member.name);
    member.write(out, record, options);
  }
  out.EndObject();
}

void JsonMembers::Read(const JsonNode& node, void* record, JsonReader& reader) const {
  if (node.Kind != JsonNode::Type::Object) reader.FailExpected(node, "an object");
  std::vector<bool> seen(entries_.size());
  for (const JsonMember& stored : node.Members) {
    const auto member = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& m) {
      return m.kind != Kind::Computed && EqualsIgnoringAsciiCase(m.name, stored.Name);
    });
    if (member == entries_.end()) continue;
    const auto step = reader.EnterMember(stored.Name);
    member->read(stored.Value, record, reader);
    seen[static_cast<std::size_t>(member - entries_.begin())] = true;
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].kind == Kind::Required && !seen[i]) {
      reader.Fail(node, fmt::format("the required member \"{}\" is missing", entries_[i].name));
    }
  }
}

}  // namespace pelmorant
