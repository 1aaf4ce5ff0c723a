#include "model/json/JsonDocument.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "model/json/JsonError.h"
#include "model/json/JsonPath.h"

namespace pelmorant {
namespace {

// Line and position (both from 1) of the last of the first `consumed` characters; the end of the
// text counts as one more character, as the parser counts it. A line feed ends its own line.
std::string PlaceOf(std::string_view text, std::size_t consumed) {
  const std::size_t last = consumed == 0 ? 0 : consumed - 1;
  const std::string_view before = text.substr(0, std::min(last, text.size()));
  const auto lines = std::count(before.begin(), before.end(), '\n');
  const std::size_t lastBreak = before.rfind('\n');
  const std::size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
  return fmt::format("line {}, position {}", lines + 1, last + 1 - lineStart);
}

std::string DescribeAt(std::string_view text, std::string_view headline, const std::string& path,
                       std::size_t consumed, std::string_view reason) {
  return fmt::format("{} {} ({}): {}.", headline, path, PlaceOf(text, consumed), reason);
}

// Walks the text for the parser and counts the characters it has taken, so that each parse
// event knows where the parser stands.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}

  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    if (taken_) ++*taken_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_ = nullptr;
  std::size_t* taken_ = nullptr;
};

// Builds the tree from the parser's events (nlohmann::json's SAX interface).
class TreeBuilder {
 public:
  using Json = nlohmann::json;

  TreeBuilder(std::string_view text, JsonNode& root) : text_(text), root_(root) {}

  std::size_t* Taken() { return &taken_; }
  const std::optional<std::string>& Error() const { return error_; }

  bool null() { return Add(JsonNode{}) != nullptr; }
  bool boolean(bool value) {
    JsonNode node;
    node.Kind = JsonNode::Type::Boolean;
    node.Boolean = value;
    return Add(std::move(node)) != nullptr;
  }
  bool number_integer(Json::number_integer_t value) {
    const std::size_t end = NumberEnd();
    JsonNode node;
    node.Kind = JsonNode::Type::Integer;
    // The parser hands "-0" over as a plain 0; its sign is kept, so that a double's negative
    // zero, which is written "-0", reads back as itself.
    node.Negative = value < 0 || (value == 0 && end >= 2 && text_[end - 2] == '-');
    node.Magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return Add(std::move(node), end) != nullptr;
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    JsonNode node;
    node.Kind = JsonNode::Type::Integer;
    node.Magnitude = value;
    return Add(std::move(node), NumberEnd()) != nullptr;
  }
  bool number_float(Json::number_float_t value, const Json::string_t& written) {
    JsonNode node;
    node.Kind = JsonNode::Type::Float;
    node.Float = value;
    node.Text = written;
    return Add(std::move(node), NumberEnd()) != nullptr;
  }
  bool string(Json::string_t& value) {
    JsonNode node;
    node.Kind = JsonNode::Type::String;
    node.Text = std::move(value);
    return Add(std::move(node)) != nullptr;
  }
  bool binary(Json::binary_t&) { return false; }  // JSON text holds no binary values
  bool start_object(std::size_t) { return Open(JsonNode::Type::Object); }
  bool key(Json::string_t& name) {
    open_.back()->Members.push_back(JsonMember{std::move(name), JsonNode{}});
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(JsonNode::Type::Array); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    Fail(position, Reason(ex.what()));
    return false;
  }

 private:
  // The library's texts are "[json.exception.parse_error.101] parse error at line 1, column 2: <reason>"
  // and "[json.exception.out_of_range.406] <reason>"; the place is told in our own words.
  static std::string Reason(std::string_view what) {
    if (what.front() == '[') what.remove_prefix(std::min(what.find("] ") + 2, what.size()));
    if (what.substr(0, 11) == "parse error") what.remove_prefix(std::min(what.find(": ") + 2, what.size()));
    return std::string(what);
  }

  // A number is recognised only after the parser has read the character that follows it.
  std::size_t NumberEnd() const {
    const bool readPast = taken_ > 0 && (text_[taken_ - 1] < '0' || text_[taken_ - 1] > '9');
    return readPast ? taken_ - 1 : taken_;
  }

  JsonNode* Add(JsonNode node) { return Add(std::move(node), taken_); }
  JsonNode* Add(JsonNode node, std::size_t end) {
    node.End = end;
    if (open_.empty()) {
      root_ = std::move(node);
      return &root_;
    }
    JsonNode& parent = *open_.back();
    if (parent.Kind == JsonNode::Type::Array) return &parent.Elements.emplace_back(std::move(node));
    return &(parent.Members.back().Value = std::move(node));
  }

  bool Open(JsonNode::Type kind) {
    if (open_.size() == JsonDocument::kMaxDepth) {
      Fail(taken_, fmt::format("the values are nested deeper than {} levels", JsonDocument::kMaxDepth));
      return false;
    }
    JsonNode node;
    node.Kind = kind;
    open_.push_back(Add(std::move(node)));
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  void Fail(std::size_t consumed, std::string_view reason) {
    JsonPath path;
    for (const JsonNode* open : open_) {
      if (open->Kind == JsonNode::Type::Array) {
        // An open array below holds its place as the last element; the innermost one is at its next.
        const bool innermost = open == open_.back();
        path.PushIndex(innermost ? open->Elements.size() : open->Elements.size() - 1);
      } else if (!open->Members.empty()) {
        path.PushMember(open->Members.back().Name);
      }
    }
    error_ = DescribeAt(text_, "Invalid JSON at", path.ToString(), consumed, reason);
  }

  std::string_view text_;
  JsonNode& root_;
  std::vector<JsonNode*> open_;
  std::size_t taken_ = 0;
  std::optional<std::string> error_;
};

}  // namespace

JsonDocument JsonDocument::Parse(std::string text) {
  JsonDocument document;
  document.text_ = std::move(text);
  TreeBuilder builder(document.text_, document.root_);
  const char* begin = document.text_.data();
  const char* end = begin + document.text_.size();
  const bool parsed =
      nlohmann::json::sax_parse(CountingIterator(begin, builder.Taken()), CountingIterator(end, nullptr), &builder,
                                nlohmann::json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed) throw JsonError(builder.Error().value_or("Invalid JSON."));
  return document;
}

std::optional<JsonNode> JsonDocument::ParseNumber(std::string_view text) {
  // The parser would skip white space around the number; a number read from a string has none.
  if (text.empty() || text.find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  try {
    JsonDocument document = Parse(std::string(text));
    const auto kind = document.root_.Kind;
    if (kind == JsonNode::Type::Integer || kind == JsonNode::Type::Float) return std::move(document.root_);
  } catch (const JsonError&) {
  }
  return std::nullopt;
}

std::string JsonDocument::Describe(std::string_view headline, const std::string& path, std::size_t consumed,
                                   std::string_view reason) const {
  return DescribeAt(text_, headline, path, consumed, reason);
}

}  // namespace pelmorant
