#include "model/screen/ScreenTarget.h"

#include "model/core/Result.h"
#include "model/json/JsonRecord.h"
#include "model/json/PixelRectJson.h"
#include "model/text/TextChecks.h"

namespace pelmorant {

namespace {

bool IsAbsentOrBlank(const std::optional<std::string>& text) { return !text || IsBlank(*text); }

}  // namespace

bool ScreenTarget::IsDisplay() const { return !IsAbsentOrBlank(Monitor); }

std::optional<ScreenTarget> ScreenTarget::Valid() const {
  const bool named = Name && !Name->empty();
  const bool display = IsDisplay();
  const bool window = !IsAbsentOrBlank(Program);
  const bool sized = Width > 0 && Height > 0;
  const bool partFits = !Part || (display && Part->Width > 0 && Part->Height > 0);
  if (named && display != window && (window || sized) && partFits) return *this;
  return std::nullopt;
}

const ScreenTarget& ScreenTarget::ChoosePart() {
  static const ScreenTarget choosePart = [] {
    ScreenTarget target;
    target.Name = "Part of a screen\u2026";
    return target;
  }();
  return choosePart;
}

std::string ScreenTarget::ToString() const {
  using detail::TextForm;
  return "ScreenTarget { Name = " + TextForm(Name) + ", Monitor = " + TextForm(Monitor) + ", Program = " +
         TextForm(Program) + ", X = " + TextForm(X) + ", Y = " + TextForm(Y) + ", Width = " + TextForm(Width) +
         ", Height = " + TextForm(Height) + ", Part = " + TextForm(Part) + ", IsDisplay = " + TextForm(IsDisplay()) +
         " }";
}

const JsonRecord<ScreenTarget>& DescribeJson(JsonTag<ScreenTarget>) {
  static const auto record = JsonRecord<ScreenTarget>()
                                 .Member("name", &ScreenTarget::Name)
                                 .Member("monitor", &ScreenTarget::Monitor)
                                 .Member("program", &ScreenTarget::Program)
                                 .Member("x", &ScreenTarget::X)
                                 .Member("y", &ScreenTarget::Y)
                                 .Member("width", &ScreenTarget::Width)
                                 .Member("height", &ScreenTarget::Height)
                                 .LeftOutWhileAbsent("part", &ScreenTarget::Part);
  return record;
}

}  // namespace pelmorant

std::size_t std::hash<pelmorant::ScreenTarget>::operator()(const pelmorant::ScreenTarget& target) const noexcept {
  using pelmorant::detail::CombineHashes;
  using pelmorant::detail::HashOf;
  std::size_t hash = HashOf(target.Name);
  for (const std::size_t next : {HashOf(target.Monitor), HashOf(target.Program), HashOf(target.X), HashOf(target.Y),
                                 HashOf(target.Width), HashOf(target.Height), HashOf(target.Part)}) {
    hash = CombineHashes(hash, next);
  }
  return hash;
}
