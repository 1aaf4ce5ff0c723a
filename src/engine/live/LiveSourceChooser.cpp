#include "engine/live/LiveSourceChooser.h"

#include <algorithm>

#include "model/text/TextChecks.h"

namespace pelmorant {
namespace {

bool IsOwnCamera(const std::string& name) { return ContainsIgnoringCase(name, "Pelmorant"); }

}  // namespace

bool LiveSourceChooser::IsVirtual(const std::string& name) {
  return ContainsIgnoringCase(name, "Virtual") || ContainsIgnoringCase(name, "NVIDIA Broadcast") ||
         ContainsIgnoringCase(name, "VCam");
}

std::vector<std::string> LiveSourceChooser::OrderForListing(const std::vector<std::string>& names) {
  std::vector<std::string> listed;
  for (const std::string& name : names) {
    if (!IsOwnCamera(name) && std::find(listed.begin(), listed.end(), name) == listed.end()) listed.push_back(name);
  }
  std::stable_partition(listed.begin(), listed.end(), [](const std::string& name) { return !IsVirtual(name); });
  return listed;
}

int LiveSourceChooser::Choose(const std::vector<std::string>& names, const std::optional<std::string>& wanted) {
  std::vector<int> candidates;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!IsOwnCamera(names[i])) candidates.push_back(int(i));
  }
  if (!wanted || IsBlank(*wanted)) {
    for (const int i : candidates) {
      if (!IsVirtual(names[std::size_t(i)])) return i;
    }
    return candidates.empty() ? -1 : candidates.front();
  }
  const std::string_view part = TrimWhiteSpace(*wanted);
  for (const int i : candidates) {
    if (ContainsIgnoringCase(names[std::size_t(i)], part)) return i;
  }
  return -1;
}

}  // namespace pelmorant
