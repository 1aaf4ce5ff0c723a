#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorant {

// What the relay reads of a Markup message: its kind and the members that route it. Texts that
// MarkupWire would ignore (too long, too deep, malformed, no kind) give none.
struct RelayMessage {
  std::string Kind;
  std::optional<std::int32_t> To;
  std::optional<std::string> Why;      // "deny"
  std::optional<std::string> Token;    // "resume"

  static std::optional<RelayMessage> Read(std::string_view text);
};

// The message as others receive a guest's: its own "from" and "to" dropped, "from" set to the
// guest's id, right after "t".
std::string RelayWithSender(std::string_view text, std::int32_t from);

// The message with one more string member at its end.
std::string RelayWithMember(std::string_view text, std::string_view name, std::string_view value);

}  // namespace pelmorant
