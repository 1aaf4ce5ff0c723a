#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace pelmorant {

enum class FileSharing {
  Shared,
  // Locked while open: a second exclusive writer of the same file fails to open it.
  Exclusive,
};

enum class FileCreation {
  // Opens an existing file (cut to nothing) or creates it.
  OpenOrCreate,
  // Creates the file; fails with EEXIST when the path is taken, so nothing is ever overwritten.
  CreateNew,
};

// Writes one file from its first byte: created, or an existing file cut to nothing (after the
// lock, for an exclusive writer); a named pipe is written as it is. Never follows a symbolic
// link at the path itself. Failures throw PlatformError.
class FileWriter {
 public:
  // Read and write for the owner, read for everyone else.
  static constexpr std::filesystem::perms kDefaultMode =
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read |
      std::filesystem::perms::others_read;

  explicit FileWriter(const std::filesystem::path& path, FileSharing sharing = FileSharing::Shared,
                      std::filesystem::perms mode = kDefaultMode)
      : FileWriter(path, FileCreation::OpenOrCreate, sharing, mode) {}
  FileWriter(const std::filesystem::path& path, FileCreation creation, FileSharing sharing = FileSharing::Shared,
             std::filesystem::perms mode = kDefaultMode);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void Write(std::span<const std::byte> bytes);
  // Sets the file's permission bits exactly (an existing file keeps its old ones otherwise).
  void SetMode(std::filesystem::perms mode);
  // Flushes the written bytes to the disk.
  void Sync();
  // Closes the file, reporting a failure that the close brings to light.
  void Close();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// Writes `bytes` into a new file at `path`, never replacing what is there, and flushes it to the
// disk; a failed write, flush or close removes the partial file again. Throws PlatformError, with
// EEXIST when a file, folder or link of that name exists.
void WriteNewFile(const std::filesystem::path& path, std::span<const std::byte> bytes);

}  // namespace pelmorant
