#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmorant {

// The chat-completions records that go to and come from the language-model server. A member
// the reply leaves out (or sends as null) is absent.
struct ChatMessage {
  std::optional<std::string> Role;
  std::optional<std::string> Content;
  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

struct ChatTemplateOptions {
  bool EnableThinking = false;
  friend bool operator==(const ChatTemplateOptions&, const ChatTemplateOptions&) = default;
};

struct ChatRequest {
  std::vector<ChatMessage> Messages;
  std::int32_t MaxTokens = 0;
  double Temperature = 0;
  ChatTemplateOptions TemplateOptions;
  friend bool operator==(const ChatRequest&, const ChatRequest&) = default;

  // Compact UTF-8 JSON, members in the order "messages", "max_tokens", "temperature",
  // "chat_template_kwargs"; invalid UTF-8 in a text goes out as U+FFFD.
  std::string ToJson() const;
};

struct ChatChoice {
  std::optional<std::string> FinishReason;
  std::optional<ChatMessage> Message;
  friend bool operator==(const ChatChoice&, const ChatChoice&) = default;
};

struct ChatReply {
  // An element sent as null is absent.
  std::optional<std::vector<std::optional<ChatChoice>>> Choices;
  friend bool operator==(const ChatReply&, const ChatReply&) = default;

  // The reply in `json`, matching member names exactly and ignoring unknown ones; none when it
  // is not JSON of that shape (a member of the wrong type anywhere).
  static std::optional<ChatReply> FromJson(std::string_view json);
};

}  // namespace pelmorant
