/*
 * Reads the routing members of a message and rewrites the JSON text before it is passed on, with
 * ordered objects so that the members keep their sequence.
 */
#include "Relay/RelayMessages.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "model/markup/MarkupWire.h"

namespace pelmorant {

std::optional<RelayMessage> RelayMessage::Read(std::string_view text) {
  return MarkupWire::Read(text, [](const MarkupElement& root) -> std::optional<RelayMessage> {
    RelayMessage message;
    message.Kind = std::string(*root.Member("t")->String());
    // Only ids from 1 up are asked for.
    message.To = MarkupWire::Integer(root, "to", 1, std::numeric_limits<std::int32_t>::max());
    if (const auto why = MarkupWire::String(root, "why")) message.Why = std::string(*why);
    if (const auto token = MarkupWire::String(root, "token")) message.Token = std::string(*token);
    return message;
  });
}

std::string RelayWithSender(std::string_view text, std::int32_t from) {
  // The text must be valid JSON with a "t", as RelayMessage::Read requires; parse and at throw
  // otherwise.
  const auto original = nlohmann::ordered_json::parse(text);
  nlohmann::ordered_json rewritten = nlohmann::ordered_json::object();
  rewritten["t"] = original.at("t");
  rewritten["from"] = from;
  for (const auto& [name, value] : original.items()) {
    if (name != "t" && name != "from" && name != "to") rewritten[name] = value;
  }
  return rewritten.dump();
}

std::string RelayWithMember(std::string_view text, std::string_view name, std::string_view value) {
  auto message = nlohmann::ordered_json::parse(text);
  // A member already called this is overwritten where it stands instead of being added at the end.
  message[std::string(name)] = value;
  return message.dump();
}

}  // namespace pelmorant
