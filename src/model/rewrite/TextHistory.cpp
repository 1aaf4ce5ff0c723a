/*
 * Keeps replacements on two stacks, with Undo and Redo moving the top step from one to the other.
 * The caller passes the box's present text and gets back the text to show.
 */
#include "model/rewrite/TextHistory.h"

#include "model/text/LineEndings.h"

namespace pelmorant {

bool TextHistory::Same(std::string_view a, std::string_view b) { return LineEndingsToLf(a) == LineEndingsToLf(b); }

void TextHistory::Replaced(std::string before, std::string after) {
  if (Same(before, after)) return;
  undo_.push_back({std::move(before), std::move(after)});
  redo_.clear();
}

std::optional<std::string> TextHistory::Undo(std::string_view current) {
  if (undo_.empty() || !Same(undo_.back().After, current)) return std::nullopt;
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  // The step has already moved, so it is read from redo_; undo_ may be empty now.
  return redo_.back().Before;
}

std::optional<std::string> TextHistory::Redo(std::string_view current) {
  if (redo_.empty() || !Same(redo_.back().Before, current)) return std::nullopt;
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  return undo_.back().After;
}

}  // namespace pelmorant
