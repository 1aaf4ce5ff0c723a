/*
 * Parses one JSON message into a flat vector of nodes plus one string of texts, then reads values
 * back from both by index. Parse checks the length, lets Builder append nodes as the parser
 * reports values, and returns the document only when the whole parse succeeded. MarkupElement then
 * walks the vector: a container's first item sits right after it, and Next jumps past a nested
 * container through its End. Elements point at the document object itself, so it must neither be
 * moved nor destroyed while they are in use.
 */
#include "model/markup/MarkupDocument.h"

#include <array>
#include <cstring>

#include <nlohmann/json.hpp>

#include "model/text/Utf16Units.h"

namespace pelmorant {
namespace {

using Node = detail::MarkupNode;

static_assert(sizeof(Node) == 16);

// Whether `text` holds at most MarkupDocument::kMaxUnits UTF-16 units. A unit takes one to three
// bytes of UTF-8 (a character of four bytes makes two units), so only texts between those bounds
// need counting.
bool WithinUnits(std::string_view text) {
  // Up to 65,536 bytes pass uncounted and more than 196,608 are refused uncounted.
  if (text.size() <= MarkupDocument::kMaxUnits) return true;
  if (text.size() > 3 * MarkupDocument::kMaxUnits) return false;
  return Utf16Length(text) <= MarkupDocument::kMaxUnits;
}

bool IsContainer(const Node& node) { return node.Kind == Node::Type::Array || node.Kind == Node::Type::Object; }

}  // namespace

// Builds the tree from the parser's events (nlohmann::json's SAX interface) and stops the parse
// when the nesting passes kMaxDepth. Values go into the document in the order they come, each
// array and object before what is inside it.
class MarkupDocument::Builder {
 public:
  using Json = nlohmann::json;

  explicit Builder(MarkupDocument& document) : document_(document) {}

  bool null() { return Add(Node{}); }
  bool boolean(bool value) {
    Node node;
    node.Kind = Node::Type::Boolean;
    node.Flag = value;
    return Add(node);
  }
  bool number_integer(Json::number_integer_t value) {
    return AddNumber(Node::Type::Integer, static_cast<double>(value));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return AddNumber(Node::Type::Integer, static_cast<double>(value));
  }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return AddNumber(Node::Type::Float, value); }
  bool string(Json::string_t& value) {
    Node node;
    node.Kind = Node::Type::String;
    node.Text.First = static_cast<std::uint32_t>(document_.texts_.size());
    node.Text.Length = static_cast<std::uint32_t>(value.size());
    document_.texts_ += value;
    return Add(node);
  }
  bool binary(Json::binary_t&) { return false; }  // JSON text holds no binary values
  bool start_object(std::size_t) { return Open(Node::Type::Object); }
  bool key(Json::string_t& name) {
    // The name's length goes before it, so that a node needs only where it starts.
    const auto length = static_cast<std::uint32_t>(name.size());
    document_.texts_.append(reinterpret_cast<const char*>(&length), sizeof length);
    // Kept only until the member's value arrives: Add copies it into that node before a nested key
    // can overwrite it.
    nameAt_ = static_cast<std::uint32_t>(document_.texts_.size());
    document_.texts_ += name;
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Node::Type::Array); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool AddNumber(Node::Type kind, double value) {
    Node node;
    node.Kind = kind;
    node.Number = value;
    return Add(node);
  }

  bool Add(Node node) {
    if (depth_ > 0) {
      // The parent must be updated before push_back, which may reallocate the nodes and leave this
      // reference dangling.
      Node& parent = document_.nodes_[open_[depth_ - 1]];
      ++parent.Items.Count;
      // One nested container clears the flag for good, and operator[] then has to walk the items
      // one by one.
      if (IsContainer(node)) parent.Flag = false;
      if (parent.Kind == Node::Type::Object) node.NameAt = nameAt_;
    }
    document_.nodes_.push_back(node);
    return true;
  }

  bool Open(Node::Type kind) {
    // open_ has eight slots, so a ninth nested bracket is refused before it could be written past
    // them; false stops the parser.
    if (depth_ == kMaxDepth) return false;
    Node node;
    node.Kind = kind;
    node.Flag = true;
    node.Items = {0, 0};
    // Add runs before the depth grows, so that the container is counted in its parent and not in
    // itself.
    Add(node);
    open_[depth_++] = static_cast<std::uint32_t>(document_.nodes_.size() - 1);
    return true;
  }

  bool Close() {
    // In [1,[2,3],4] the nodes are 0 to 5: the inner array at 2 gets End 5, the outer one End 6.
    document_.nodes_[open_[--depth_]].Items.End = static_cast<std::uint32_t>(document_.nodes_.size());
    return true;
  }

  MarkupDocument& document_;
  std::array<std::uint32_t, kMaxDepth> open_{};  // the indices of the open arrays and objects
  std::size_t depth_ = 0;
  std::uint32_t nameAt_ = 0;  // the name of the member whose value comes next
};

std::optional<MarkupDocument> MarkupDocument::Parse(std::string_view text) {
  if (!WithinUnits(text)) return std::nullopt;
  MarkupDocument document;
  Builder builder(document);
  try {
    // A syntax error comes back as false through parse_error; an exception of the library ends in
    // the same nullopt, and the half-built tree is dropped either way.
    if (!nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder)) return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return document;
}

MarkupElement::MarkupElement(const MarkupDocument& document, std::uint32_t index)
    : document_(&document), index_(index), node_(&document.nodes_[index]) {}

std::uint32_t MarkupElement::Next() const { return IsContainer(*node_) ? node_->Items.End : index_ + 1; }

std::optional<MarkupElement> MarkupElement::Member(std::string_view name) const {
  if (!IsObject()) return std::nullopt;
  std::optional<MarkupElement> found;
  for (std::uint32_t i = 0, at = index_ + 1; i < node_->Items.Count; ++i) {
    const MarkupElement member(*document_, at);
    std::uint32_t length;
    // The length lies in the four bytes before the name, at no particular alignment, so it is
    // copied out and not read through a cast pointer.
    std::memcpy(&length, document_->texts_.data() + member.node_->NameAt - sizeof length, sizeof length);
    // The loop goes on after a match, which lets the last of several equal names win.
    if (std::string_view(document_->texts_).substr(member.node_->NameAt, length) == name) found = member;
    at = member.Next();
  }
  return found;
}

MarkupElement MarkupElement::operator[](std::size_t index) const {
  auto at = index_ + 1;
  // With no container among the items each takes one node, so the place can be computed. Otherwise
  // each earlier item is skipped whole: in [[1],2] item 1 is node 3, not node 2.
  if (node_->Flag) return MarkupElement(*document_, at + static_cast<std::uint32_t>(index));
  for (std::size_t i = 0; i < index; ++i) at = MarkupElement(*document_, at).Next();
  return MarkupElement(*document_, at);
}

std::optional<std::string_view> MarkupElement::String() const {
  if (node_->Kind != Node::Type::String) return std::nullopt;
  return std::string_view(document_->texts_).substr(node_->Text.First, node_->Text.Length);
}

std::optional<float> MarkupElement::Number(double min, double max) const {
  const bool number = node_->Kind == Node::Type::Integer || node_->Kind == Node::Type::Float;
  if (!number || !(node_->Number >= min && node_->Number <= max)) return std::nullopt;
  return static_cast<float>(node_->Number);
}

std::optional<std::int32_t> MarkupElement::Integer(std::int32_t min, std::int32_t max) const {
  // The range is tested on the double, which keeps the cast below within 32 bits: 4294967297 is
  // refused and never reaches it.
  if (node_->Kind != Node::Type::Integer || !(node_->Number >= min && node_->Number <= max)) return std::nullopt;
  return static_cast<std::int32_t>(node_->Number);
}

std::optional<bool> MarkupElement::Boolean() const {
  if (node_->Kind != Node::Type::Boolean) return std::nullopt;
  return node_->Flag;
}

}  // namespace pelmorant
