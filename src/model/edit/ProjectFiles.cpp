/*
 * Stores projects as versioned JSON files and reads them back. LoadAll hands each candidate file
 * to ProjectFilesLoadOne, whose failure becomes one problem while the other files still load. Save
 * and Delete reach a file through PathOf, and loading demands that the id inside equals the file's
 * stem, so a renamed file is refused. Save does not run ProjectRules::Check, so callers must hand
 * it a project that already keeps the rules.
 */
#include "model/edit/ProjectFiles.h"

#include <array>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "model/edit/ProjectRules.h"
#include "model/json/JsonFile.h"
#include "model/json/JsonRecord.h"
#include "model/text/TextChecks.h"
#include "platform/core/PlatformError.h"
#include "platform/core/SecureRandom.h"
#include "platform/files/Files.h"

namespace pelmorant {
namespace fs = std::filesystem;
namespace {

constexpr std::int32_t kProjectFileVersion = 1;

// The project stored at `path`, or the sentence saying why it is not loaded.
Result<std::optional<Project>> ProjectFilesLoadOne(const fs::path& path) {
  using Loaded = Result<std::optional<Project>>;
  // Three outcomes follow: a failure with its sentence, success without a project for a file that
  // has vanished, and success with a project.
  const auto loaded = JsonFile::Load(path, CoreJson.Describe<ProjectFiles::ProjectFile>());
  if (!loaded.Ok()) return Loaded::Fail(*loaded.Error());
  if (!loaded.Value()) return Loaded::Success(std::nullopt);  // gone since the folder was listed
  const ProjectFiles::ProjectFile& file = *loaded.Value();
  // Checked before the contents are judged, because another version may give the members another
  // meaning.
  if (file.Version != kProjectFileVersion) {
    return Loaded::Fail(JsonFile::Corrupt(
        path, fmt::format("expected version {} (a newer Pelmorant may have written it).", kProjectFileVersion)));
  }
  if (!file.Project) return Loaded::Fail(JsonFile::Corrupt(path, "it holds no Project."));
  const Project& project = *file.Project;
  const std::string stem = path.stem().string();
  if (project.Id != stem) {
    return Loaded::Fail(JsonFile::Corrupt(path, "it holds Project " + project.Id + ", not " + stem + "."));
  }
  if (IsBlank(project.Name)) return Loaded::Fail(JsonFile::Corrupt(path, "the Project has no name."));
  // Runs last, so that the rules see a project whose identity and name are already established.
  if (const auto broken = ProjectRules::Check(project)) return Loaded::Fail(JsonFile::Corrupt(path, *broken));
  return Loaded::Success(project);
}

}  // namespace

const JsonRecord<ProjectFiles::ProjectFile>& DescribeJson(JsonTag<ProjectFiles::ProjectFile>) {
  static const auto record = JsonRecord<ProjectFiles::ProjectFile>()
                                 .Member("version", &ProjectFiles::ProjectFile::Version)
                                 .Member("project", &ProjectFiles::ProjectFile::Project);
  return record;
}

ProjectFiles::Loaded ProjectFiles::LoadAll(const fs::path& folder) {
  Loaded loaded;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return loaded;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::error_code typeError;
    // The extension comparison is case-sensitive, so "a.JSON" is skipped. A type query that fails
    // counts as not a regular file and skips the entry without a problem.
    if (entry.path().extension() != ".json" || !entry.is_regular_file(typeError)) continue;
    const auto project = ProjectFilesLoadOne(entry.path());
    if (!project.Ok()) {
      loaded.Problems.push_back(*project.Error());
    } else if (project.Value()) {
      loaded.Projects.push_back(*project.Value());
    }
  }
  // When the folder cannot be opened the iterator starts at its end, so the loop body does not run
  // and the reason is reported here.
  if (error) loaded.Problems.push_back("Could not read " + folder.string() + ": " + error.message());
  return loaded;
}

Result<> ProjectFiles::Save(const fs::path& folder, const Project& project) {
  return JsonFile::Save(PathOf(folder, project.Id), ProjectFile{kProjectFileVersion, project},
                        CoreJson.Describe<ProjectFile>());
}

Result<> ProjectFiles::Delete(const fs::path& folder, std::string_view projectId) {
  const fs::path path = PathOf(folder, projectId);
  const auto failed = [&](const std::string& message) {
    return Result<>::Fail("Could not delete " + path.string() + ": " + message);
  };
  std::error_code error;
  // The folder is examined before the delete, since a missing file counts as success and would
  // otherwise hide a missing folder.
  const fs::file_status status = fs::status(folder, error);
  if (!fs::is_directory(status)) {
    // A path that exists but is a plain file gives a status without an error, so one is supplied
    // for the message.
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    return failed(error.message());
  }
  try {
    DeleteFileIfPresent(path);
  } catch (const PlatformError& platformError) {
    return failed(SystemMessage(platformError.Code()));
  }
  return Result<>::Success();
}

std::string ProjectFiles::NewId() {
  std::array<std::uint8_t, 6> bytes{};
  FillSecureRandom(bytes);
  std::string id;
  // Padding to two digits keeps the length at 12: the bytes 0x0a and 0xff give "0aff", not "aff".
  for (const std::uint8_t byte : bytes) id += fmt::format("{:02x}", byte);
  return id;
}

fs::path ProjectFiles::PathOf(const fs::path& folder, std::string_view projectId) {
  // The suffix is added as text, so the stem that loading compares is the whole id even with a dot
  // in it: "a.b" becomes "a.b.json", whose stem is "a.b".
  return folder / (std::string(projectId) + ".json");
}

}  // namespace pelmorant
