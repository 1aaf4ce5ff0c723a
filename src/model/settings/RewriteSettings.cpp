#include "model/settings/RewriteSettings.h"

#include <algorithm>

#include <fmt/format.h>

#include "model/json/JsonRecord.h"
#include "model/text/RewritePresets.h"
#include "model/text/Spaces.h"
#include "model/text/TextChecks.h"
#include "model/text/Utf16Units.h"
#include "platform/text/CaseFolding.h"

namespace pelmorant {

std::string RewriteSettings::Clean(std::string_view text, bool cut) {
  const std::string spaced = Spaces::Replace(text, " ");
  std::string_view cleaned = TrimWhiteSpace(spaced);
  if (cut && Utf16Length(cleaned) > kMaxPresetCharacters) {
    cleaned = TrimWhiteSpace(CutToUtf16Units(cleaned, kMaxPresetCharacters));
  }
  return std::string(cleaned);
}

bool RewriteSettings::Has(const std::vector<std::string>& presets, std::string_view text) {
  return std::any_of(presets.begin(), presets.end(),
                     [&](const std::string& preset) { return EqualsIgnoringCase(preset, text); });
}

RewriteSettings RewriteSettings::Valid() const {
  const std::vector<std::string>& stored = Presets ? *Presets : BuiltInRewritePresets();
  std::vector<std::string> taken;
  for (const std::string& preset : stored) {
    if (taken.size() == kMaxPresets) break;
    std::string cleaned = Clean(preset, true);
    if (!cleaned.empty() && !Has(taken, cleaned)) taken.push_back(std::move(cleaned));
  }
  RewriteSettings valid;
  valid.Presets = Presets && *Presets == taken ? Presets : std::make_shared<const std::vector<std::string>>(taken);
  if (Auto) {
    const std::string cleaned = Clean(*Auto, true);
    const auto match = std::find_if(taken.begin(), taken.end(),
                                    [&](const std::string& preset) { return EqualsIgnoringCase(preset, cleaned); });
    if (match != taken.end()) valid.Auto = *match;
  }
  valid.Explain = Explain;
  return valid;
}

std::optional<std::string> RewriteSettings::AddProblem(std::string_view text) const {
  const std::string cleaned = Clean(text, false);
  if (cleaned.empty()) return "Type the prompt first, then save it as a button.";
  if (Utf16Length(cleaned) > kMaxPresetCharacters) {
    return fmt::format("Keep a button under {} characters.", kMaxPresetCharacters);
  }
  const RewriteSettings valid = Valid();
  if (Has(*valid.Presets, cleaned)) return "There is already a button for that.";
  if (valid.Presets->size() >= kMaxPresets) return fmt::format("Up to {} buttons: remove one first.", kMaxPresets);
  return std::nullopt;
}

RewriteSettings RewriteSettings::Add(std::string_view text) const {
  RewriteSettings valid = Valid();
  if (AddProblem(text)) return valid;
  auto presets = std::make_shared<std::vector<std::string>>(*valid.Presets);
  presets->push_back(Clean(text, true));
  valid.Presets = std::move(presets);
  return valid;
}

RewriteSettings RewriteSettings::Remove(std::string_view preset) const {
  RewriteSettings valid = Valid();
  auto presets = std::make_shared<std::vector<std::string>>(*valid.Presets);
  std::erase(*presets, preset);
  valid.Presets = std::move(presets);
  return valid.Valid();
}

RewriteSettings RewriteSettings::WithAuto(std::optional<std::string> preset) const {
  RewriteSettings valid = Valid();
  valid.Auto = std::move(preset);
  return valid.Valid();
}

RewriteSettings RewriteSettings::WithExplain(bool explain) const {
  RewriteSettings valid = Valid();
  valid.Explain = explain;
  return valid;
}

const JsonRecord<RewriteSettings>& DescribeJson(JsonTag<RewriteSettings>) {
  static const auto record = JsonRecord<RewriteSettings>()
                                 .Member("presets", &RewriteSettings::Presets)
                                 .Member("auto", &RewriteSettings::Auto)
                                 .Member("explain", &RewriteSettings::Explain);
  return record;
}

}  // namespace pelmorant
