#include "model/text/RewritePresets.h"

namespace pelmorant {

const std::vector<std::string>& BuiltInRewritePresets() {
  static const std::vector<std::string> presets = {"Fix grammar", "Shorter", "Friendlier", "More professional",
                                                   "Bullet points"};
  return presets;
}

}  // namespace pelmorant
