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

// The ten saved texts that the text hotkeys type into other applications ("texts" in
// "app.json"), in slot order.
struct SavedTextSettings {
  std::shared_ptr<const std::vector<std::string>> Texts;

  static constexpr std::size_t kSlots = 10;
  // Characters (UTF-16 code units) a saved text may hold.
  static constexpr std::size_t kMaxCharacters = 10'000;

  // A new record of exactly ten texts: slot i holds Cut of the stored text at i, or the empty
  // text; stored texts beyond ten are dropped. It builds a new list every time.
  SavedTextSettings Valid() const;

  // None gives the empty text; a longer text is cut to its first 10,000 characters, or 9,999
  // when the 10,000th would be the first half of a surrogate pair.
  static std::string Cut(std::optional<std::string_view> text);

  static constexpr std::string_view kRecordName = "SavedTextSettings";
  static constexpr std::string_view kMemberNames[] = {"Texts"};
  auto Members() const { return std::tie(Texts); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const SavedTextSettings& a, const SavedTextSettings& b) { return RecordEquals(a, b); }
};

const JsonRecord<SavedTextSettings>& DescribeJson(JsonTag<SavedTextSettings>);

}  // namespace pelmorant
