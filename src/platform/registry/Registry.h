#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmorant {

enum class RegistryScope { CurrentUser, LocalMachine };

// A small key/value store of string values under backslash-separated key paths, kept in one
// JSON file: {"key path": {"value name": "text", ...}, ...}; the empty value name is the key's
// default value. Every change reads, changes and replaces the whole file under an exclusive
// lock on a file beside it, so concurrent writers never lose each other's changes. A file that
// is not such a document is never overwritten. Failures throw PlatformError (the system's
// code, never naming a path) or std::runtime_error for a damaged file.
class Registry {
 public:
  // The user's store, InFolder(KnownFolders::Config()), or the machine's,
  // InFolder(KnownFolders::SystemConfig()).
  static Registry Open(RegistryScope scope);

  // The store kept under a settings folder: folder/pelmorant/registry.json.
  static Registry InFolder(const std::filesystem::path& folder);

  explicit Registry(std::filesystem::path file) : file_(std::move(file)) {}

  // The named value of a key, or none when the key or the value is missing.
  std::optional<std::string> GetString(std::string_view key, std::string_view name) const;

  // Creates the key when it is missing and sets the values (others of the key stay).
  void SetStrings(std::string_view key, const std::vector<std::pair<std::string, std::string>>& values);

  // Removes the key and every key below it; a missing key is no error.
  void DeleteTree(std::string_view key);

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace pelmorant
