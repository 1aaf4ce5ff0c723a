// The engine's overlay operations: each change goes to the overlays and, when it succeeds and
// asks to be kept, into "settings.json" (after the overlay lock is released, so that a failed
// save is raised outside it).
#include "engine/camera/PelmorantEngine.h"

namespace pelmorant {

Result<Overlay> PelmorantEngine::AddTextOverlay(const std::string& text, std::int32_t x, std::int32_t y,
                                                float fontSize, double opacity, const std::string& colour,
                                                const std::string& fontFamily) {
  Result<Overlay> added = overlays_.AddText(text, x, y, fontSize, opacity, colour, fontFamily);
  if (added.Ok()) SaveSettings();
  return added;
}

Result<Overlay> PelmorantEngine::AddImageOverlay(const std::filesystem::path& path, std::int32_t x, std::int32_t y,
                                                 std::int32_t width, std::int32_t height, double opacity) {
  Result<Overlay> added = overlays_.AddImage(path, x, y, width, height, opacity);
  if (added.Ok()) SaveSettings();
  return added;
}

Result<Overlay> PelmorantEngine::UpdateOverlay(const std::string& id,
                                               const std::function<Overlay(const Overlay&)>& edit, bool save) {
  Result<Overlay> updated = overlays_.Update(id, edit);
  if (updated.Ok() && save) SaveSettings();
  return updated;
}

Result<> PelmorantEngine::RemoveOverlay(const std::string& id) {
  Result<> removed = overlays_.Remove(id);
  if (removed.Ok()) SaveSettings();
  return removed;
}

}  // namespace pelmorant
