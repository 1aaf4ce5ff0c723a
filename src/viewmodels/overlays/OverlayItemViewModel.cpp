#include "viewmodels/overlays/OverlayItemViewModel.h"

#include "model/core/BindableMembers.h"
#include "model/pets/PetLibrary.h"
#include "model/pets/PetManifest.h"

namespace pelmorant {

OverlayItemViewModel::OverlayItemViewModel(std::string id, std::string title, bool visible,
                                           VisibilityCallback setVisible)
    : id_(std::move(id)), title_(std::move(title)), visible_(visible), setVisible_(std::move(setVisible)) {}

bool OverlayItemViewModel::Visible() const {
  CheckThread("Visible");
  return visible_;
}

void OverlayItemViewModel::SetVisible(bool visible) {
  CheckThread("Visible");
  if (visible != visible_ && setVisible_(id_, visible)) visible_ = visible;
  Notify("Visible");
}

bool OverlayItemViewModel::IsInFolder(const std::optional<std::string>& path, const std::filesystem::path& folder) {
  if (!path || path->empty()) return false;
  // Compared exactly: on Linux a folder differing only in case is another folder, and a user's
  // picture there must never be taken for (and deleted as) one of ours.
  // The folder's own name through a child, so a trailing separator changes nothing.
  return std::filesystem::absolute(*path).lexically_normal().parent_path() ==
         (std::filesystem::absolute(folder) / "x").lexically_normal().parent_path();
}

std::string OverlayItemViewModel::TitleOf(const Overlay& overlay,
                                          const std::optional<std::filesystem::path>& drawingsFolder) {
  if (overlay.Kind == OverlayKind::Text) return "Text: " + overlay.Text.value_or("");
  if (drawingsFolder && IsInFolder(overlay.ImagePath, *drawingsFolder)) return "Drawing";
  const std::filesystem::path path = overlay.ImagePath.value_or("");
  if (!PetManifest::IsPet(path)) return "Image: " + path.filename().string();
  return "Pet: " + PetLibrary::Title(path.parent_path().filename().string());
}

const BindMemberList& OverlayItemViewModel::BindableMembers() {
  using M = OverlayItemViewModel;
  static const BindMemberList members(BindMembers<M>()
                                          .OneTime("Id", &M::Id)
                                          .OneTime("Title", &M::Title)
                                          .TwoWay("Visible", &M::Visible, &M::SetVisible)
                                          .Build());
  return members;
}

}  // namespace pelmorant
