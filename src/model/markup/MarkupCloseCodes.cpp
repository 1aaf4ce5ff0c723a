/*
 * Finds the sentence a guest reads for a relay close code in one constant table. The views point
 * at string literals, so a returned text stays valid for the whole run.
 */
#include "model/markup/MarkupCloseCodes.h"

#include <utility>

namespace pelmorant {
namespace {

constexpr std::pair<std::int32_t, std::string_view> kTexts[] = {
    {MarkupCloseCodes::kSessionEnded, "The Markup Session ended."},
    {MarkupCloseCodes::kTurnedAway, "The Host turned you away."},
    {MarkupCloseCodes::kWrongCode, "That Join Code didn't work. Check it with the Host."},
    {MarkupCloseCodes::kNoAnswer, "The Host didn't answer in time. You can ask to join again."},
    {MarkupCloseCodes::kFull, "The Markup Session is full."},
    {MarkupCloseCodes::kRemoved, "The Host removed you. You can ask to join again."},
    {MarkupCloseCodes::kAwayTooLong, "You were away too long. You can ask to join again."},
    {MarkupCloseCodes::kTooManyCodes, "Too many wrong Join Codes. Wait a minute, then try again."},
};

}  // namespace

std::optional<std::string_view> MarkupCloseCodes::Text(std::int32_t code) {
  // Code 4404 matches in the third row, while 0 matches no row and ends in nullopt.
  for (const auto& [known, text] : kTexts) {
    if (known == code) return text;
  }
  return std::nullopt;
}

}  // namespace pelmorant
