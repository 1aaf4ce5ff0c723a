#include "model/settings/SavedTextSettings.h"

#include "model/json/JsonRecord.h"
#include "model/text/Utf16Units.h"

namespace pelmorant {

SavedTextSettings SavedTextSettings::Valid() const {
  auto texts = std::make_shared<std::vector<std::string>>();
  texts->reserve(kSlots);
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    texts->push_back(Texts && slot < Texts->size() ? Cut((*Texts)[slot]) : Cut(std::nullopt));
  }
  return {std::move(texts)};
}

std::string SavedTextSettings::Cut(std::optional<std::string_view> text) {
  return text ? std::string(CutToUtf16Units(*text, kMaxCharacters)) : std::string();
}

const JsonRecord<SavedTextSettings>& DescribeJson(JsonTag<SavedTextSettings>) {
  static const auto record = JsonRecord<SavedTextSettings>().Member("texts", &SavedTextSettings::Texts);
  return record;
}

}  // namespace pelmorant
