/*
 * Writes a record as JSON text and fills one from it, both through members_ and with the same
 * options_.
 */
#include "model/json/JsonContext.h"

#include "model/json/JsonDocument.h"

namespace pelmorant {

std::string JsonUntypedDescription::Write(const void* record) const {
  JsonWriter out;
  members_.Write(out, record, options_);
  return out.Text();
}

bool JsonUntypedDescription::Read(std::string text, void* record) const {
  const JsonDocument document = JsonDocument::Parse(std::move(text));
  // Returning before the reader runs leaves the record as it was.
  if (document.Root().Kind == JsonNode::Type::Null) return false;
  JsonReader reader(document, options_);
  members_.Read(document.Root(), record, reader);
  return true;
}

}  // namespace pelmorant
