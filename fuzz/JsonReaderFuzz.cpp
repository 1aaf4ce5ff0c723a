// Feeds arbitrary bytes to the stored-file reader as a document: decodes them as a stored file
// is decoded and reads them in both contexts into a record that holds every value form. Only
// JsonError may come out; a document that reads must write a text that reads back and writes
// the very same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/core/EnumMembers.h"
#include "model/json/JsonContext.h"
#include "model/json/JsonError.h"
#include "model/json/PixelRectJson.h"
#include "model/screen/ScreenTarget.h"
#include "model/text/DocumentText.h"
#include "model/time/DateTimeOffset.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

enum class Tone : std::int32_t { Plain = 0, Bright = 1, DeepDark = 2 };

// The specialization has to be declared before anything asks for the members of Tone, so it stands
// ahead of the records that use it.
template <>
struct EnumMembers<Tone> {
  // Each pair ties a value to its name. A value added to Tone needs its own pair here, as the
  // compiler doesn't link the two lists.
  static constexpr std::pair<Tone, std::string_view> All[] = {
      {Tone::Plain, "Plain"}, {Tone::Bright, "Bright"}, {Tone::DeepDark, "DeepDark"}};
};

namespace {

struct Inner {
  std::optional<std::string> Label;
  std::shared_ptr<const std::vector<double>> Values;
};

// A member added here is only read and written once it is also registered in DescribeJson below.
struct Everything {
  bool Flag = false;
  std::int32_t Count = 0;
  std::int64_t Big = 0;
  double Ratio = 1.0;
  float Scale = 0.5f;
  std::string Text;
  std::optional<std::string> Note;
  TimeSpan Span{};
  std::optional<DateTimeOffset> When;
  Tone Kind = Tone::Plain;
  std::optional<std::int32_t> Limit;
  PixelRect Rect;
  std::optional<ScreenTarget> Target;
  // The elements are optional too, so a list can hold an absent entry between present strings.
  std::shared_ptr<const std::vector<std::optional<std::string>>> Lines;
  std::shared_ptr<const std::map<std::string, Inner>> Items;
  // The one member registered through LeftOutWhileAbsent; Note, also an optional string, goes
  // through the plain Member, so both ways of treating an absent value are run.
  std::optional<std::string> Folder;
};

}  // namespace

// The record is built on the first call and lives until the program ends, so the returned
// reference stays valid across inputs.
const JsonRecord<Inner>& DescribeJson(JsonTag<Inner>) {
  static const auto record = JsonRecord<Inner>().Member("label", &Inner::Label).Member("values", &Inner::Values);
  return record;
}

const JsonRecord<Everything>& DescribeJson(JsonTag<Everything>) {
  static const auto record = JsonRecord<Everything>()
                                 .Member("flag", &Everything::Flag)
                                 .Member("count", &Everything::Count)
                                 .Member("big", &Everything::Big)
                                 .Member("ratio", &Everything::Ratio)
                                 .Member("scale", &Everything::Scale)
                                 .Member("text", &Everything::Text)
                                 .Member("note", &Everything::Note)
                                 .Member("span", &Everything::Span)
                                 .Member("when", &Everything::When)
                                 .Member("kind", &Everything::Kind)
                                 .Member("limit", &Everything::Limit)
                                 .Member("rect", &Everything::Rect)
                                 .Member("target", &Everything::Target)
                                 .Member("lines", &Everything::Lines)
                                 .Member("items", &Everything::Items)
                                 .LeftOutWhileAbsent("folder", &Everything::Folder);
  return record;
}

namespace {

// Compares written texts, not the input with its rewrite, because spacing or member order in the
// input may differ from the writer's. Comparing Everything values wouldn't do either: its shared
// pointers compare by address.
void ReadAndRewrite(const JsonContext& context, const std::string& text) {
  const auto description = context.Describe<Everything>();
  std::optional<Everything> value;
  try {
    // Only JsonError is caught. An exception of another type leaves the function and ends the run
    // as a failure.
    value = description.Read(text);
  } catch (const JsonError&) {
    return;
  }
  // A read may also end without a value and without an error; there is nothing to write then.
  if (!value) return;
  const std::string written = description.Write(*value);
  // This read stands outside the try on purpose: a JsonError about the writer's own text must end
  // the run.
  const std::optional<Everything> again = description.Read(written);
  if (!again || description.Write(*again) != written) std::abort();
}

}  // namespace
}  // namespace pelmorant

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      pelmorant::DecodeDocumentText(std::string_view(reinterpret_cast<const char*>(data), size));
  // A text refused in the first context just returns, so the second context still gets it.
  pelmorant::ReadAndRewrite(pelmorant::AppJson, text);
  pelmorant::ReadAndRewrite(pelmorant::CoreJson, text);
  return 0;
}
