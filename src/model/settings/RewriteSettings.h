#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/json/JsonRecordFwd.h"

namespace pelmorant {

// The text rewriter's preset buttons and choices ("rewrite" in "app.json"), and every rule about
// them. All operations are pure and return a new record.
struct RewriteSettings {
  // The preset instructions in button order; none means the built-in presets.
  std::shared_ptr<const std::vector<std::string>> Presets;
  // The preset the rewrite hotkey applies at once; none means the hotkey opens the window.
  std::optional<std::string> Auto;
  // The model also says what it changed and why.
  bool Explain = false;

  // Characters (UTF-16 code units) a preset may hold, and how many presets there may be.
  static constexpr std::size_t kMaxPresetCharacters = 100;
  static constexpr std::size_t kMaxPresets = 12;

  // `text` with each run of white space replaced by one space and trimmed; with `cut`, a result
  // over 100 characters is cut to its first 100 (never inside a surrogate pair) and trimmed
  // again at its end.
  static std::string Clean(std::string_view text, bool cut);

  // True when some preset equals `text` ignoring case.
  static bool Has(const std::vector<std::string>& presets, std::string_view text);

  // The presets (or the built-in ones when none) cleaned with cut, without empty ones and
  // repeats ignoring case, at most 12; Auto as the first preset it equals ignoring case, else
  // none. A list that is already valid is kept, not copied.
  RewriteSettings Valid() const;

  // Why `text` cannot become a new preset, or none when it can.
  std::optional<std::string> AddProblem(std::string_view text) const;
  // The valid form with the cleaned `text` as its last preset; unchanged when AddProblem finds
  // a problem.
  RewriteSettings Add(std::string_view text) const;
  // The valid form without every preset equal to `preset` (ordinal), made valid again.
  RewriteSettings Remove(std::string_view preset) const;
  // The valid form with Auto replaced, made valid again.
  RewriteSettings WithAuto(std::optional<std::string> preset) const;
  RewriteSettings WithExplain(bool explain) const;

  static constexpr std::string_view kRecordName = "RewriteSettings";
  static constexpr std::string_view kMemberNames[] = {"Presets", "Auto", "Explain"};
  auto Members() const { return std::tie(Presets, Auto, Explain); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const RewriteSettings& a, const RewriteSettings& b) { return RecordEquals(a, b); }
};

const JsonRecord<RewriteSettings>& DescribeJson(JsonTag<RewriteSettings>);

}  // namespace pelmorant
