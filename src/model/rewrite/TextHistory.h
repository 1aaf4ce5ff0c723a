#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmorant {

// The undo and redo history of the rewrite box: pairs of (before, after) texts. Undo and redo
// act only while the box holds the text the top pair expects; texts count as the same when
// they differ only in their line endings.
class TextHistory {
 public:
  // Records a replacement (unless the texts are the same) and forgets what could be redone.
  void Replaced(std::string before, std::string after);
  // The text before the last replacement, when `current` is its after text; else none.
  std::optional<std::string> Undo(std::string_view current);
  // The text after the last undone replacement, when `current` is its before text; else none.
  std::optional<std::string> Redo(std::string_view current);

  // Equal after every line ending became LF.
  static bool Same(std::string_view a, std::string_view b);

 private:
  struct Step {
    std::string Before;
    std::string After;
  };
  std::vector<Step> undo_;
  std::vector<Step> redo_;
};

}  // namespace pelmorant
