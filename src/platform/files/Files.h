#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorant {

// Whole-file reads and writes of small documents, and the replacing rename that puts a new
// document in place of an old one. Failed calls throw PlatformError carrying errno.

// The file's bytes, or none when the file or a folder on its path does not exist.
std::optional<std::string> ReadFileIfExists(const std::filesystem::path& path);

// Creates `path`, or empties it when it exists, and writes `bytes` to it (mode 0666 less the umask).
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// Creates `path` as an empty file, or empties the regular file of that name, never through a
// symbolic link: a link there fails (ELOOP) and its target stays as it is, as a folder fails.
void MakeEmptyFileNoFollow(const std::filesystem::path& path);

// Renames `source` over `target` in one step, replacing an existing target. The source's data
// reaches the disk before the rename and the folder entry after it, so even a crash or a power
// loss leaves the target holding either the old document or the new one, whole.
void ReplaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Brings the folder's entries (files created, renamed or removed in it) to the disk.
void SyncFolder(const std::filesystem::path& folder);

// Copies every regular file directly inside `source` into `target`, each through a new file
// renamed over the old one, so a program that has the old file open or mapped keeps its copy
// intact. Throws std::filesystem::filesystem_error or PlatformError.
void CopyFilesReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

// Renames `source` to `target` in one step, never replacing anything: a target that exists
// fails with EEXIST (renameat2 with RENAME_NOREPLACE), so a file that must not be overwritten stays.
void MoveNoReplace(const std::filesystem::path& source, const std::filesystem::path& target);

// MoveNoReplace, except that a missing `source` is no failure: false then, true when moved.
bool MoveNoReplaceIfPresent(const std::filesystem::path& source, const std::filesystem::path& target);

// Whether this user may create and replace files in `folder` (always for the superuser).
bool CanWriteTo(const std::filesystem::path& folder);

// Creates the file `name` in `folder` as a new file (FileCreation::CreateNew), then closes and
// unlinks it at once: whether the folder takes new files now. Any
// failure (a missing folder, denied access, a read-only or full volume) gives false.
bool ProbeFileCreation(const std::filesystem::path& folder, const std::string& name);

// Unlinks the file at `path` (never a folder): true when it was there, false when nothing has
// that name. A missing folder on the path also reads as "nothing has that name" here; a caller
// that must tell the two apart checks the folder first.
bool DeleteFileIfPresent(const std::filesystem::path& path);

}  // namespace pelmorant
