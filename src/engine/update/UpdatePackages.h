#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>

#include "model/core/Result.h"
#include "model/update/SemanticVersion.h"
#include "model/update/UpdateFeed.h"
#include "platform/net/HttpClient.h"

namespace pelmorant {

// Downloaded updates waiting to be applied: the release's zip archive, verified by its SHA-256
// digest, and "update.json" that records the release, both in one folder.
class UpdatePackages {
 public:
  explicit UpdatePackages(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Where a release's archive is kept: "pelmorant-" + its version + ".zip".
  std::filesystem::path ArchiveFor(const UpdateRelease& release) const;
  std::filesystem::path RecordPath() const { return folder_ / "update.json"; }

  // The recorded package when it is newer than `current` and its archive still has the recorded
  // digest; any other package (older, the same version, damaged or half there) is deleted.
  // Reads the whole archive: call it on the thread pool.
  std::optional<UpdateRelease> Pending(const SemanticVersion& current) const;

  // Downloads the release's archive, verified by its digest, and records it; a message for the
  // user on failure. A stop through `cancel` ends it with OperationCanceled. Blocks.
  Result<> Download(const UpdateRelease& release, const HttpClient& client, std::stop_token cancel) const;

  // Deletes the recorded package; never fails.
  void Remove() const noexcept;

 private:
  std::filesystem::path folder_;
};

}  // namespace pelmorant
