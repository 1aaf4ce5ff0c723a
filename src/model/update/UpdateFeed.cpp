#include "model/update/UpdateFeed.h"

#include <exception>

#include "model/core/FormatError.h"
#include "model/data/NamePatterns.h"
#include "model/json/JsonContext.h"
#include "model/json/JsonError.h"

namespace pelmorant {

const JsonRecord<UpdateRelease>& DescribeJson(JsonTag<UpdateRelease>) {
  static const auto record = JsonRecord<UpdateRelease>()
                                 .Member("version", &UpdateRelease::Version)
                                 .Member("archive", &UpdateRelease::Archive)
                                 .Member("size", &UpdateRelease::Size)
                                 .Member("sha256", &UpdateRelease::Sha256);
  return record;
}

const JsonRecord<UpdateFeed>& DescribeJson(JsonTag<UpdateFeed>) {
  static const auto record = JsonRecord<UpdateFeed>().Member("releases", &UpdateFeed::Releases);
  return record;
}

std::vector<UpdateRelease> UpdateFeed::Parse(std::string text) {
  std::optional<UpdateFeed> feed;
  try {
    feed = CoreJson.Describe<UpdateFeed>().Read(std::move(text));
  } catch (const JsonError& error) {
    std::throw_with_nested(FormatError(std::string("The update feed is not valid: ") + error.what()));
  }
  if (!feed || !feed->Releases) throw FormatError("The update feed lists no releases.");
  for (const UpdateRelease& release : *feed->Releases) {
    if (!SemanticVersion::Parse(release.Version) || release.Size <= 0 || !Sha256Hex::IsMatch(release.Sha256) ||
        release.Archive.empty()) {
      throw FormatError("The update feed's release '" + release.Version +
                        "' needs a semantic version, an archive, a size and a SHA-256.");
    }
  }
  return *feed->Releases;
}

std::optional<UpdateRelease> UpdateFeed::Newest(const std::vector<UpdateRelease>& releases,
                                                const SemanticVersion& current) {
  std::optional<UpdateRelease> newest;
  std::optional<SemanticVersion> newestVersion;
  for (const UpdateRelease& release : releases) {
    const std::optional<SemanticVersion> version = SemanticVersion::Parse(release.Version);
    if (!version || *version <= current || (newestVersion && *version <= *newestVersion)) continue;
    newest = release;
    newestVersion = version;
  }
  return newest;
}

}  // namespace pelmorant
