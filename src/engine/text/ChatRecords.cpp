#include "engine/text/ChatRecords.h"

#include <nlohmann/json.hpp>

#include "model/json/JsonWriter.h"

namespace pelmorant {
namespace {

using Json = nlohmann::json;

// Thrown inside the reading when a member has the wrong type; the reply is then absent.
struct ChatShapeError {};

void WriteOptionalText(JsonWriter& out, std::string_view name, const std::optional<std::string>& text) {
  out.Name(name);
  if (text) {
    out.String(*text);
  } else {
    out.Null();
  }
}

const Json* Member(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<std::string> ReadText(const Json& object, const char* name) {
  const Json* value = Member(object, name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) throw ChatShapeError();
  return value->get<std::string>();
}

const Json& RequireObject(const Json& value) {
  if (!value.is_object()) throw ChatShapeError();
  return value;
}

ChatMessage ReadMessage(const Json& object) {
  RequireObject(object);
  return ChatMessage{ReadText(object, "role"), ReadText(object, "content")};
}

ChatChoice ReadChoice(const Json& object) {
  RequireObject(object);
  ChatChoice choice;
  choice.FinishReason = ReadText(object, "finish_reason");
  if (const Json* message = Member(object, "message")) choice.Message = ReadMessage(*message);
  return choice;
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

std::optional<ChatReply> ChatReply::FromJson(std::string_view json) {
  const Json document = Json::parse(json, nullptr, false);
  if (document.is_discarded() || document.is_null()) return std::nullopt;
  try {
    RequireObject(document);
    ChatReply reply;
    if (const Json* choices = Member(document, "choices")) {
      if (!choices->is_array()) throw ChatShapeError();
      reply.Choices.emplace();
      for (const Json& element : *choices) {
        reply.Choices->push_back(element.is_null() ? std::nullopt : std::optional<ChatChoice>(ReadChoice(element)));
      }
    }
    return reply;
  } catch (const ChatShapeError&) {
    return std::nullopt;
  }
}

}  // namespace pelmorant
