#pragma once

#include <optional>
#include <string>
#include <utility>

#include "model/json/JsonMembers.h"
#include "model/json/JsonReader.h"
#include "model/json/JsonRecord.h"

namespace pelmorant {

// A record type as the root of a document, on records passed untyped: what JsonDescription<T>
// does for every T.
class JsonUntypedDescription {
 public:
  JsonUntypedDescription(const JsonOptions& options, const JsonMembers& members)
      : options_(options), members_(members) {}

  std::string Write(const void* record) const;
  // Reads the document into `record`, which holds every member's default; false when the document
  // is the literal null.
  bool Read(std::string text, void* record) const;

 private:
  JsonOptions options_;
  const JsonMembers& members_;
};

// One record type as the root of a document, with the options of its context: what
// JsonFile::Load and JsonFile::Save take, and what a loader that reads its text itself uses.
template <typename T>
class JsonDescription {
 public:
  JsonDescription(const JsonOptions& options, const JsonRecord<T>& record) : untyped_(options, record.Members()) {}

  // The document text. Throws JsonError for a value JSON cannot hold (a number that is not finite).
  std::string Write(const T& value) const { return untyped_.Write(&value); }

  // The record of a document (valid UTF-8), or none when the document is the literal null.
  // Throws JsonError naming what is wrong, the member path, the line and the position.
  std::optional<T> Read(std::string text) const {
    T record{};
    if (!untyped_.Read(std::move(text), &record)) return std::nullopt;
    return record;
  }

  const JsonUntypedDescription& Untyped() const { return untyped_; }

 private:
  JsonUntypedDescription untyped_;
};

// A fixed set of options under which records are written and read. Both contexts write member
// names as described, read them in any letter case, read numbers also from strings, refuse
// comments, trailing commas and nesting deeper than 64, and skip members they do not know.
class JsonContext {
 public:
  constexpr explicit JsonContext(JsonEnumForm enums) : options_{enums} {}

  template <typename T>
  JsonDescription<T> Describe() const {
    return JsonDescription<T>(options_, DescribeJson(JsonTag<T>{}));
  }

 private:
  JsonOptions options_;
};

// "app.json" and the settings records in it: enumerations as numbers.
inline constexpr JsonContext AppJson{JsonEnumForm::Number};

// The model files ("settings.json", "clips.json", pet manifests, the add-on manifest, projects):
// enumerations by member name.
inline constexpr JsonContext CoreJson{JsonEnumForm::Name};

}  // namespace pelmorant
