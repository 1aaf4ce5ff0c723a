#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/rewrite/FocusedBox.h"
#include "model/settings/RewriteSettings.h"

namespace pelmorant {

// What one opening of the rewrite window started with, and whether a result went back into the
// application the text came from. Belongs to the rewrite window's UI thread.
class RewriteSession {
 public:
  // The text to show as the original; empty when there is nothing usable.
  std::string Text;
  // The hint shown to the user.
  std::string Status;
  // The first rewrite result may be pasted back into the source application.
  bool CanPaste = false;
  // A result has been pasted back in this session.
  bool Pasted = false;

  // The session for a copy: `whole` when nothing was selected and the whole text of the field or
  // window was copied instead.
  static RewriteSession FromCopy(const std::optional<std::string>& copied, const std::optional<std::string>& problem,
                                 bool whole, const FocusedBox& box);
  // Why `text` cannot be rewritten, or none.
  static std::optional<std::string> Problem(const std::optional<std::string>& text);
  // The rewrite window rewrites at once: the settings have an automatic instruction and there
  // is text.
  bool AutoRuns(const RewriteSettings& settings) const;
  // The status once a result has arrived, and whether to paste it back (only the first result).
  std::pair<std::string, bool> Finish();
};

}  // namespace pelmorant
