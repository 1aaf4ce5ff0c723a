#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>

#include "model/addons/AddOnResult.h"
#include "model/addons/IAddOnStore.h"

namespace pelmorant {

// The installed add-ons in a folder ("AddOns" of the data folder): Root/<id>/<version>/<path>.
// An install is made in Root/<id>/.staging-<32 hex digits> and becomes the version by one
// folder move; a folder on its way out is first moved to Root/.removing-<32 hex digits>, so it
// disappears at once even when deleting its files fails. Leftovers of both are swept by the
// next install or removal.
class FolderAddOnStore final : public IAddOnStore {
 public:
  explicit FolderAddOnStore(std::filesystem::path root);

  const std::filesystem::path& Root() const { return root_; }

  std::optional<std::filesystem::path> Folder(const AddOn& addOn) const override;
  bool HasOtherVersion(const AddOn& addOn) const override;
  void Install(const AddOn& addOn, IAddOnDownloads& downloads, const ByteProgress& progress,
               std::stop_token stop) override;
  // A file of the add-on mapped into this process (a loaded library) stops the removal: deleting
  // it would leave the loaded copy in use, and a new download would load a second one.
  void Remove(const AddOn& addOn) override;

  // Copies `file` into `target` from an installed version of the add-on in `idFolder` whose copy
  // has the file's size and digest; false when none has.
  bool CopyUnchanged(const std::filesystem::path& idFolder, const AddOnFile& file, const std::filesystem::path& target,
                     const std::stop_token& stop) const;
  // Streams the file from `downloads` into `target`, verified by size and SHA-256 as it arrives.
  static void Download(const AddOn& addOn, const AddOnFile& file, IAddOnDownloads& downloads,
                       const std::filesystem::path& target, const ByteProgress& progress, const std::stop_token& stop);
  static AddOnException Damaged(const AddOn& addOn);
  void MoveAwayAndDelete(const std::filesystem::path& folder) const;
  static void SweepLeftovers(const std::filesystem::path& folder);
  static void TryDelete(const std::filesystem::path& folder);

 private:
  std::filesystem::path IdFolder(const AddOn& addOn) const { return root_ / addOn.Id; }

  const std::filesystem::path root_;
};

}  // namespace pelmorant
