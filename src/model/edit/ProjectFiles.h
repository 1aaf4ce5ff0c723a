#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/Result.h"
#include "model/core/ValueRecord.h"
#include "model/edit/Project.h"

namespace pelmorant {

// The project files of one folder: each project is "<id>.json" there. No state; a file that does
// not load is reported and never written.
struct ProjectFiles {
  // The root of a project file.
  struct ProjectFile {
    std::int32_t Version = 1;
    std::optional<pelmorant::Project> Project;

    static constexpr std::string_view kRecordName = "ProjectFile";
    static constexpr std::string_view kMemberNames[] = {"Version", "Project"};
    auto Members() const { return std::tie(Version, Project); }
    std::string ToString() const { return RecordText(*this); }
  };

  struct Loaded {
    std::vector<pelmorant::Project> Projects;
    // One sentence per file that did not load.
    std::vector<std::string> Problems;
  };

  // Every "*.json" file directly in the folder, in the order the file system lists them: the
  // projects that loaded and a problem for each file that did not (also for a project that breaks
  // the project rules). A missing folder gives two empty lists. Changes no file.
  static Loaded LoadAll(const std::filesystem::path& folder);

  // Writes the project's file through a temporary file; the error is the file writer's.
  static Result<> Save(const std::filesystem::path& folder, const pelmorant::Project& project);

  // Deletes the project's file; a missing file counts as deleted, a missing folder is a failure:
  // "Could not delete " + path + ": " + the system's message.
  static Result<> Delete(const std::filesystem::path& folder, std::string_view projectId);

  // A new identifier: 48 random bits as 12 lower-case hexadecimal digits.
  static std::string NewId();

  // folder / (id + ".json")
  static std::filesystem::path PathOf(const std::filesystem::path& folder, std::string_view projectId);
};

const JsonRecord<ProjectFiles::ProjectFile>& DescribeJson(JsonTag<ProjectFiles::ProjectFile>);

}  // namespace pelmorant
