#pragma once

#include <string>
#include <vector>

namespace pelmorant {

// The built-in instruction presets of the text rewriter, in button order: "Fix grammar",
// "Shorter", "Friendlier", "More professional", "Bullet points".
const std::vector<std::string>& BuiltInRewritePresets();

}  // namespace pelmorant
