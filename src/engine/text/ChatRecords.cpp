/*
 * Writes a chat request as JSON in one pass, each Begin call paired with its End before the text
 * is taken.
 */
#include "engine/text/ChatRecords.h"

#include "model/json/JsonWriter.h"

namespace pelmorant {
namespace {

// Writes the member even when the text is absent: a message with only Content "Hi" becomes
// {"role":null,"content":"Hi"}, so both names are present in every message.
void WriteOptionalText(JsonWriter& out, std::string_view name, const std::optional<std::string>& text) {
  out.Name(name);
  if (text) {
    out.String(*text);
  } else {
    out.Null();
  }
}

}  // namespace

std::string ChatRequest::ToJson() const {
  JsonWriter out(JsonLayout::Compact);
  out.BeginObject();
  out.Name("messages");
  out.BeginArray();
  for (const ChatMessage& message : Messages) {
    out.BeginObject();
    WriteOptionalText(out, "role", message.Role);
    WriteOptionalText(out, "content", message.Content);
    out.EndObject();
  }
  out.EndArray();
  out.Name("max_tokens");
  out.Integer(MaxTokens);
  out.Name("temperature");
  out.Double(Temperature);
  out.Name("chat_template_kwargs");
  out.BeginObject();
  out.Name("enable_thinking");
  out.Boolean(TemplateOptions.EnableThinking);
  out.EndObject();
  out.EndObject();
  return out.TakeText();
}

}  // namespace pelmorant
