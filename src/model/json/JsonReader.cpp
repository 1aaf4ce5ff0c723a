#include "model/json/JsonReader.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "model/json/JsonError.h"

namespace pelmorant {
namespace {

std::string_view KindOf(const JsonNode& node) {
  switch (node.Kind) {
    case JsonNode::Type::Null:
      return "null";
    case JsonNode::Type::Boolean:
      return node.Boolean ? "true" : "false";
    case JsonNode::Type::Integer:
    case JsonNode::Type::Float:
      return "a number";
    case JsonNode::Type::String:
      return "a string";
    case JsonNode::Type::Array:
      return "an array";
    case JsonNode::Type::Object:
      break;
  }
  return "an object";
}

double SignedMagnitude(const JsonNode& number) {
  const auto magnitude = static_cast<double>(number.Magnitude);
  return number.Negative ? -magnitude : magnitude;
}

}  // namespace

void JsonReader::Fail(const JsonNode& at, std::string_view reason) const {
  throw JsonError(document_.Describe("Cannot read", path_.ToString(), at.End, reason));
}

void JsonReader::FailExpected(const JsonNode& at, std::string_view what) const {
  Fail(at, fmt::format("expected {}, found {}", what, KindOf(at)));
}

JsonReader::Step JsonReader::EnterMember(std::string_view name) {
  path_.PushMember(name);
  return Step(path_);
}

JsonReader::Step JsonReader::EnterIndex(std::size_t index) {
  path_.PushIndex(index);
  return Step(path_);
}

JsonNode JsonReader::Number(const JsonNode& node, std::string_view what) const {
  if (node.Kind == JsonNode::Type::Integer || node.Kind == JsonNode::Type::Float) return node;
  if (node.Kind != JsonNode::Type::String) FailExpected(node, what);
  auto number = JsonDocument::ParseNumber(node.Text);
  if (!number) Fail(node, fmt::format("expected {}, found a string that holds no number", what));
  return *number;
}

std::int64_t JsonReader::Integer(const JsonNode& node, std::int64_t min, std::int64_t max,
                                 std::string_view what) const {
  const JsonNode number = Number(node, what);
  if (number.Kind == JsonNode::Type::Float) {
    Fail(node, fmt::format("expected {}, found a number with a fraction or an exponent", what));
  }
  // Compare magnitudes in unsigned arithmetic, so that the 64-bit limits need no special case.
  const std::uint64_t limit = number.Negative ? 0 - static_cast<std::uint64_t>(min) : static_cast<std::uint64_t>(max);
  if ((number.Negative && number.Magnitude > 0 && min >= 0) || number.Magnitude > limit) {
    Fail(node, fmt::format("the number is out of range for {}", what));
  }
  return number.Negative ? static_cast<std::int64_t>(0 - number.Magnitude) : static_cast<std::int64_t>(number.Magnitude);
}

double JsonReader::Double(const JsonNode& node) const {
  const JsonNode number = Number(node, "a number");
  const double value = number.Kind == JsonNode::Type::Float ? number.Float : SignedMagnitude(number);
  if (!std::isfinite(value)) Fail(node, "the number is out of range for a double");
  return value;
}

float JsonReader::Single(const JsonNode& node) const {
  const JsonNode number = Number(node, "a number");
  float value = static_cast<float>(number.Magnitude);
  if (number.Negative) value = -value;
  if (number.Kind == JsonNode::Type::Float) {
    // Rounded once, from the text; a number too small for a single becomes zero.
    const char* end = number.Text.data() + number.Text.size();
    if (std::from_chars(number.Text.data(), end, value).ec != std::errc()) value = static_cast<float>(number.Float);
  }
  if (!std::isfinite(value)) Fail(node, "the number is out of range for a single");
  return value;
}

bool JsonReader::Boolean(const JsonNode& node) const {
  if (node.Kind != JsonNode::Type::Boolean) FailExpected(node, "true or false");
  return node.Boolean;
}

const std::string& JsonReader::String(const JsonNode& node) const {
  if (node.Kind != JsonNode::Type::String) FailExpected(node, "a string");
  return node.Text;
}

}  // namespace pelmorant
