#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/clips/ClipInfo.h"
#include "model/core/Result.h"
#include "model/json/JsonRecordFwd.h"

namespace pelmorant {

// The Stand-In clips of one folder and their index "clips.json": loads and checks the index,
// adds, finds, renames and removes entries, and saves the index after every change. Every
// failure comes back as a text. Not thread-safe: the owner serialises the calls.
class ClipLibrary {
 public:
  // The stored form of "clips.json". Compared by version and by list identity.
  struct IndexFile {
    std::int32_t Version = 0;
    std::shared_ptr<const std::vector<std::optional<ClipInfo>>> Clips;

    friend bool operator==(const IndexFile&, const IndexFile&) = default;
  };

  static constexpr std::int32_t kMinimumFrames = 30;

  ClipLibrary() = default;

  // The library of `folder`; an empty one when it has no "clips.json" (nothing is created).
  // A refused index is left as it is. Never writes.
  static Result<ClipLibrary> Load(const std::filesystem::path& folder);

  const std::filesystem::path& Folder() const { return folder_; }
  const std::vector<ClipInfo>& Clips() const { return clips_; }
  std::filesystem::path IndexPath() const { return folder_ / "clips.json"; }

  // Adds an entry for a video that already lies in the folder, and saves.
  Result<ClipInfo> Add(const std::string& name, const std::string& fileName, std::optional<std::int32_t> frameCount,
                       const DateTimeOffset& created);

  // Copies the video at `source` (an absolute path) into the folder under a new file name,
  // never overwriting, and adds it as `name`; the copy is deleted again when the entry is
  // refused. A Clip of that name (ignoring case) already there is refused first.
  Result<ClipInfo> Import(const std::filesystem::path& source, const std::string& name, std::int32_t frameCount,
                          const DateTimeOffset& created);

  // The entry whose id is the trimmed text, else the first whose name equals it ignoring case.
  std::optional<ClipInfo> Find(std::string_view idOrName) const;

  Result<> Rename(const std::string& idOrName, const std::string& newName);

  // Deletes the entry's file and the entry, and saves. No outcome leaves an entry whose file
  // is gone, or loses the file of an entry that the saved index still lists.
  Result<> Remove(const std::string& idOrName);

  std::filesystem::path PathOf(const ClipInfo& clip) const { return folder_ / clip.FileName; }

  // Writes the index through a temporary file and a replacing rename.
  Result<> Save() const;

  // A new random GUID as 32 lower-case hexadecimal digits + `extension` (which has its dot).
  static std::string NewFileName(std::string_view extension);

  // None for at least 30 frames, else why the clip is too short.
  static std::optional<std::string> CheckLength(std::int32_t frameCount);

  // Not blank, not "." or "..", no folder part, none of the characters that the original platform refuses
  // in file names (control characters and < > : " / \ | ? *), so libraries move between machines.
  static bool IsPlainFileName(std::string_view fileName);

 private:
  explicit ClipLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The name rule; `except` is the entry being renamed, which does not count.
  std::optional<std::string> NameProblem(const std::string& trimmed, const ClipInfo* except) const;

  std::filesystem::path folder_;
  std::vector<ClipInfo> clips_;
};

const JsonRecord<ClipLibrary::IndexFile>& DescribeJson(JsonTag<ClipLibrary::IndexFile>);

}  // namespace pelmorant
