#include "engine/update/UpdatePackages.h"

#include <stdexcept>

#include "model/json/JsonContext.h"
#include "model/json/JsonFile.h"
#include "model/models/ModelDownloader.h"
#include "model/text/AsciiCase.h"
#include "platform/core/PlatformError.h"
#include "platform/crypto/Sha256.h"

namespace pelmorant {
namespace fs = std::filesystem;

fs::path UpdatePackages::ArchiveFor(const UpdateRelease& release) const {
  const std::optional<SemanticVersion> version = SemanticVersion::Parse(release.Version);
  if (!version) throw std::invalid_argument("release");
  return folder_ / ("pelmorant-" + version->Text() + ".zip");
}

std::optional<UpdateRelease> UpdatePackages::Pending(const SemanticVersion& current) const {
  const Result<std::optional<UpdateRelease>> loaded = JsonFile::Load(RecordPath(), CoreJson.Describe<UpdateRelease>());
  if (loaded.Ok() && !loaded.Value()) return std::nullopt;
  if (loaded.Ok()) {
    const UpdateRelease& release = *loaded.Value();
    const std::optional<SemanticVersion> version = SemanticVersion::Parse(release.Version);
    try {
      if (version && *version > current && EqualsIgnoringAsciiCase(Sha256OfFile(ArchiveFor(release)), release.Sha256)) {
        return release;
      }
    } catch (const PlatformError&) {
      // A missing or unreadable archive is no package.
    }
  }
  Remove();
  return std::nullopt;
}

Result<> UpdatePackages::Download(const UpdateRelease& release, const HttpClient& client,
                                  std::stop_token cancel) const {
  Remove();
  const ModelFile archive{"the update", release.Archive, release.Sha256, release.Size, ArchiveFor(release)};
  const Result<fs::path> downloaded = ModelDownloader::Ensure(archive, client, nullptr, std::move(cancel));
  if (!downloaded.Ok()) return downloaded.AsResult();
  const Result<> recorded = JsonFile::Save(RecordPath(), release, CoreJson.Describe<UpdateRelease>());
  if (!recorded.Ok()) Remove();
  return recorded;
}

void UpdatePackages::Remove() const noexcept {
  std::error_code ignored;
  std::error_code listing;
  for (fs::directory_iterator it(folder_, listing); !listing && it != fs::directory_iterator(); it.increment(listing)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("pelmorant-") && name.ends_with(".zip")) fs::remove(it->path(), ignored);
  }
  fs::remove(RecordPath(), ignored);
}

}  // namespace pelmorant
