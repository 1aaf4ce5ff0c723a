// Feeds arbitrary bytes to the Markup message reader and every member reader. Values a reader
// accepts are written back through the writers and read again: they must come back equal (after
// the writer's own rounding and filtering), and every written text must be printable ASCII within
// the reading limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/markup/MarkupCatchUpWire.h"
#include "model/markup/MarkupGuestWire.h"
#include "model/markup/MarkupWire.h"
#include "model/text/Utf16Units.h"

namespace pelmorant {
namespace {

// Calls abort instead of using assert, so the checks stay in builds that define NDEBUG.
void Require(bool condition) {
  if (!condition) std::abort();
}

// A written text is printable ASCII (so valid UTF-8) and passes the reading limits.
const std::string& Checked(const std::string& text) {
  // A byte of 0x80 or more fails whether char is signed or not: as a negative number it is below
  // 0x20, otherwise it is above 0x7E.
  for (const char c : text) Require(c >= 0x20 && c < 0x7F);
  Require(Utf16Length(text) <= MarkupDocument::kMaxUnits && MarkupDocument::Parse(text).has_value());
  return text;
}

// Reads a written message back with `reader`, which must accept it.
template <typename Reader>
auto ReadBack(const std::string& text, Reader reader) {
  const auto value = MarkupWire::Read(Checked(text), reader);
  Require(value.has_value());
  return *value;
}

// Every accessor on every value of the tree.
void Visit(const MarkupElement& element, int depth) {
  // The root is visited as depth 1, so the deepest level allowed equals kMaxDepth. The check also
  // bounds this recursion.
  Require(depth <= static_cast<int>(MarkupDocument::kMaxDepth));
  (void)element.String();
  (void)element.Number(-1e300, 1e300);
  (void)element.Integer(INT32_MIN, INT32_MAX);
  (void)element.Boolean();
  (void)element.Member("t");
  for (std::size_t i = 0; i < element.Size(); ++i) Visit(element[i], depth + 1);
}

// What the readers accepted from one message; an empty member was absent or refused.
struct Members {
  std::optional<std::int32_t> Id, From;
  std::optional<float> X, Y, W, S, Scale;
  std::optional<bool> Fade;
  std::optional<std::string> V, Name;
  std::optional<std::uint32_t> Rgb;
  std::optional<std::vector<InkPoint>> Points;
};

// Runs every reader on the same root, whatever kind of message it is. The initializers must keep
// the order in which Members declares its fields.
Members ReadMembers(const MarkupElement& root) {
  Visit(root, 1);
  return {.Id = MarkupWire::Integer(root, "id", 1, INT32_MAX),
          .From = MarkupWire::Integer(root, "from", 0, INT32_MAX),
          .X = MarkupWire::Number(root, "x", 0, 1),
          .Y = MarkupWire::Number(root, "y", 0, 1),
          .W = MarkupWire::Number(root, "w", 1, 40),
          .S = MarkupWire::Number(root, "s", 0, 10'000),
          .Scale = MarkupWire::Number(root, "scale", 0.5, 5),
          .Fade = MarkupWire::OptionalBool(root, "fade"),
          .V = std::optional<std::string>(MarkupWire::String(root, "v")),
          .Name = std::optional<std::string>(MarkupWire::String(root, "name")),
          .Rgb = MarkupWire::Rgb(root, "rgb"),
          .Points = MarkupWire::Points(root)};
}

// These single readers repeat the ranges of ReadMembers. With a narrower range here, a value
// accepted at first would be refused on its way back and stop the run.
std::optional<float> X(const MarkupElement& root) { return MarkupWire::Number(root, "x", 0, 1); }
std::optional<float> W(const MarkupElement& root) { return MarkupWire::Number(root, "w", 1, 40); }
std::optional<float> S(const MarkupElement& root) { return MarkupWire::Number(root, "s", 0, 10'000); }
// "scale" of "aspect", 1 when absent.
std::optional<float> Scale(const MarkupElement& root) {
  // Only a missing "scale" counts as 1; one that is present but refused stays empty and fails in
  // ReadBack.
  return root.Member("scale") ? MarkupWire::Number(root, "scale", 0.5, 5) : std::optional<float>(1);
}
std::optional<std::string> V(const MarkupElement& root) {
  return std::optional<std::string>(MarkupWire::String(root, "v"));
}
std::optional<std::string> Name(const MarkupElement& root) {
  return std::optional<std::string>(MarkupWire::String(root, "name"));
}

void WriteBack(const Members& m) {
  const std::int32_t id = m.Id.value_or(1), from = m.From.value_or(0);
  const float x = m.X.value_or(0.5f), y = m.Y.value_or(0.5f);
  // m.Fade asks whether a value was read, not whether it is true, so strokes that don't fade are
  // checked as well.
  if (m.X && m.W && m.Fade) {
    // Held values come back exactly; a guest's come back rounded.
    const std::string held = MarkupWire::CatchUp::Down(1, from, id, x, y, *m.W, *m.Fade);
    Require(ReadBack(held, X) == x && ReadBack(held, W) == *m.W);
    const std::string rounded = MarkupWire::Guest::Down(id, x, y, *m.W, *m.Fade);
    // The reader returns a float, so the expected value is narrowed to float too; without the
    // cast, most rounded fractions would compare unequal.
    Require(ReadBack(rounded, X) == static_cast<float>(MarkupWire::Coordinate(x)));
    Require(ReadBack(rounded, W) == static_cast<float>(MarkupWire::Round(*m.W, 1)));
  }
  if (m.Points) {
    // Points held for catching up must come back exactly, with no rounding.
    Require(ReadBack(MarkupWire::CatchUp::Pts(1, from, id, *m.Points), MarkupWire::Points) == *m.Points);
    const auto rounded = ReadBack(MarkupWire::Guest::Pts(id, *m.Points), MarkupWire::Points);
    // The sizes are compared first because the loop uses one index for both lists.
    Require(rounded.size() == m.Points->size());
    for (std::size_t i = 0; i < rounded.size(); ++i) {
      Require(rounded[i].X == static_cast<float>(MarkupWire::Coordinate((*m.Points)[i].X)));
    }
  }
  if (m.V) {
    const std::string text = MarkupWire::Text(*m.V);
    // Filtering a filtered text must change nothing; otherwise a text passed on a second time
    // would differ from the first. What comes back is compared with the filtered text, not with
    // the one read.
    Require(MarkupWire::Text(text) == text);
    const std::string held = MarkupWire::CatchUp::Text(1, from, id, x, y, m.S.value_or(32), *m.V);
    Require(ReadBack(held, V) == text && ReadBack(held, S) == m.S.value_or(32));
  }
  if (m.Name) {
    const std::string name = MarkupWire::Name(*m.Name);
    // The limit is 40 UTF-16 units, so a character outside the basic plane counts as two.
    Require(MarkupWire::Name(name) == name && Utf16Length(name) <= 40);
    Require(ReadBack(MarkupWire::Guest::Join(*m.Name), Name) == name);
    const MarkupWire::RosterMember member{id, *m.Name, InkColor::Green};
    // The roster is checked only as a text, for its characters and the reading limits; its members
    // are not read back.
    Checked(MarkupWire::Roster(std::span(&member, 1), InkColor::Red));
  }
  if (m.Scale) {
    // A scale of 1 is expected as exactly 1, which holds whether the writer puts it in or leaves
    // it out, since Scale gives 1 for a missing member.
    Require(ReadBack(MarkupWire::Aspect(1920, 1080, *m.Scale), Scale) ==
            static_cast<float>(*m.Scale == 1 ? 1 : MarkupWire::Round(*m.Scale, 3)));
  }
}

}  // namespace
}  // namespace pelmorant

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorant;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // ReadMembers always gives a value, even with every member empty, so it never makes a parsed
  // message count as refused.
  if (const auto members =
          MarkupWire::Read(text, [](const MarkupElement& root) { return std::optional(ReadMembers(root)); })) {
    WriteBack(*members);
  }
  return 0;
}
