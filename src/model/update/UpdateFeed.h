#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/json/JsonRecordFwd.h"
#include "model/update/SemanticVersion.h"

namespace pelmorant {

// One release the update feed offers: its version, the address of its zip archive and the
// archive's length and SHA-256 digest. Also how a downloaded package is remembered.
struct UpdateRelease {
  std::string Version;
  std::string Archive;
  std::int64_t Size = 0;
  std::string Sha256;

  friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

// The update feed: a JSON document {"releases": [{"version", "archive", "size", "sha256"}, ...]}.
struct UpdateFeed {
  std::shared_ptr<const std::vector<UpdateRelease>> Releases;

  // The releases of a feed document (UTF-8 text). Throws FormatError for a document that is not
  // a feed, or a release without a semantic version, a size or a SHA-256 digest.
  static std::vector<UpdateRelease> Parse(std::string text);

  // The highest release strictly newer than `current`, or none.
  static std::optional<UpdateRelease> Newest(const std::vector<UpdateRelease>& releases,
                                             const SemanticVersion& current);
};

const JsonRecord<UpdateRelease>& DescribeJson(JsonTag<UpdateRelease>);
const JsonRecord<UpdateFeed>& DescribeJson(JsonTag<UpdateFeed>);

}  // namespace pelmorant
