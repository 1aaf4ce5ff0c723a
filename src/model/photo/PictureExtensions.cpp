#include "model/photo/PictureExtensions.h"

#include <algorithm>
#include <string>

#include "platform/text/CaseFolding.h"

namespace pelmorant {

bool CanOpen(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  return std::any_of(PictureExtensions.begin(), PictureExtensions.end(),
                     [&](std::string_view known) { return EqualsIgnoringCase(extension, known); });
}

}  // namespace pelmorant
