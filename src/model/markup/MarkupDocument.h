#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmorant {

class MarkupDocument;

namespace detail {

// One value of a MarkupDocument, as it stores them: in document order, each array or object
// followed by everything inside it. 16 bytes, so that a message of 2,000 numbers stays small.
struct MarkupNode {
  struct TextPlace {
    std::uint32_t First, Length;
  };
  struct ItemsPlace {
    std::uint32_t Count, End;
  };
  enum class Type : std::uint8_t { Null, Boolean, Integer, Float, String, Array, Object };

  // Where the member's name starts among the document's texts (after its 32-bit length); 0 for
  // a value that is no member.
  std::uint32_t NameAt = 0;
  Type Kind = Type::Null;
  // Boolean: its value. Array and object: none of its elements is an array or an object.
  bool Flag = false;
  union {
    // Integer and float: the value (an integer beyond 2^53 rounded, which keeps it out of 32 bits).
    double Number = 0;
    // String: where its text starts among the document's texts, and its length.
    TextPlace Text;
    // Array and object: how many elements it has, and the index past everything inside it.
    ItemsPlace Items;
  };
};

}  // namespace detail

// One value of a received Markup message, as the message readers see it. Valid while its
// document lives.
class MarkupElement {
 public:
  bool IsObject() const { return node_->Kind == detail::MarkupNode::Type::Object; }
  bool IsArray() const { return node_->Kind == detail::MarkupNode::Type::Array; }

  // The value of the member `name` (the last one where the name repeats); none when this is no
  // object or has no such member.
  std::optional<MarkupElement> Member(std::string_view name) const;

  // The elements of an array; 0 for any other value.
  std::size_t Size() const { return IsArray() ? node_->Items.Count : 0; }
  // Element `index` (below Size()) of an array.
  MarkupElement operator[](std::size_t index) const;

  // The text of a string; none for any other value.
  std::optional<std::string_view> String() const;
  // The value of a number within `min`..`max`, compared before it is narrowed to a float (so
  // 1.0000001 is beyond 1); none for any other value. Numbers here are always finite.
  std::optional<float> Number(double min, double max) const;
  // The value of a number written as an integer (no fraction, no exponent: 3.0 and 3e0 are not)
  // within `min`..`max`, which lie in the signed 32-bit range; none otherwise.
  std::optional<std::int32_t> Integer(std::int32_t min, std::int32_t max) const;
  // The value of true or false; none for any other value.
  std::optional<bool> Boolean() const;

 private:
  friend class MarkupDocument;
  MarkupElement(const MarkupDocument& document, std::uint32_t index);

  std::uint32_t Next() const;  // the index of the value after this one and everything inside it

  const MarkupDocument* document_;
  std::uint32_t index_;
  const detail::MarkupNode* node_;
};

// A received Markup message parsed with the program's limits into a small tree of its own, which
// the readers walk through MarkupElement.
class MarkupDocument {
 public:
  // Texts longer than this, counted in UTF-16 units, are refused unread.
  static constexpr std::size_t kMaxUnits = 65'536;
  // Objects and arrays nested deeper than this are refused.
  static constexpr std::size_t kMaxDepth = 8;

  // None when `text` is longer than kMaxUnits, is not exactly one strict JSON value (malformed,
  // trailing text, invalid UTF-8, a lone surrogate escape, a number beyond the double range) or
  // nests deeper than kMaxDepth. Never throws a parse error.
  static std::optional<MarkupDocument> Parse(std::string_view text);

  MarkupElement Root() const { return MarkupElement(*this, 0); }

 private:
  friend class MarkupElement;
  class Builder;

  MarkupDocument() = default;

  std::vector<detail::MarkupNode> nodes_;  // every value in document order, the root first
  std::string texts_;                      // every string and member name, side by side
};

}  // namespace pelmorant
