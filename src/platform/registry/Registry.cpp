/*
 * Keeps string values in one JSON file that is read afresh on each call, with nothing cached in
 * memory. Writers take the lock, read and check the whole store, change it in memory and then
 * replace the file. Readers take no lock and rely on the file being replaced as a whole. A store
 * that fails the check throws before anything is written.
 */
#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/KnownFolders.h"
#include "platform/core/PlatformError.h"
#include "platform/files/Files.h"

namespace pelmorant {
namespace {

constexpr const char* kDamaged = "The registry file is not a valid document; it was left as it is.";

// The whole store, or an empty one when the file does not exist yet.
nlohmann::json ReadStore(const std::filesystem::path& file) {
  std::optional<std::string> text;
  try {
    text = ReadFileIfExists(file);
  } catch (const PlatformError& error) {
    throw PlatformError("reading the registry", error.Code());
  }
  if (!text) return nlohmann::json::object();
  // With exceptions turned off, a parse failure gives a discarded value, which is not an object
  // and so fails the next check.
  nlohmann::json store = nlohmann::json::parse(*text, nullptr, false);
  if (!store.is_object()) throw std::runtime_error(kDamaged);
  // Checking every level here lets the other methods use entries as objects and values as strings
  // without checking again.
  for (const auto& [key, values] : store.items()) {
    if (!values.is_object()) throw std::runtime_error(kDamaged);
    for (const auto& [name, value] : values.items()) {
      if (!value.is_string()) throw std::runtime_error(kDamaged);
    }
  }
  return store;
}

// Holds the store's lock file locked for one read-change-replace.
class StoreLock {
 public:
  explicit StoreLock(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) throw PlatformError("creating the registry folder", error.value());
    // The lock has a file of its own because the store file is replaced on saving; a lock on the
    // old file would not hold back a writer that opens the new one.
    const std::filesystem::path lockFile = file.string() + ".lock";
    // O_CLOEXEC keeps the descriptor out of programs we start, which could otherwise hold the lock
    // after we close it. O_NOFOLLOW refuses a symlink in the lock file's place.
    fd_ = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) throw PlatformError("opening the registry lock", errno);
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        // Saved first because close may change errno. The close is needed here, as no destructor
        // runs when a constructor throws.
        const int code = errno;
        close(fd_);
        throw PlatformError("locking the registry", code);
      }
    }
  }
  // Closing the descriptor releases the lock.
  ~StoreLock() { close(fd_); }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

void ReplaceStore(const std::filesystem::path& file, const nlohmann::json& store) {
  // The fixed name relies on the caller holding the lock, so that two writers never share the
  // temporary file.
  const std::filesystem::path temporary = file.string() + ".new";
  try {
    WriteFile(temporary, store.dump(2) + "\n");
    ReplaceFile(temporary, file);
  } catch (const PlatformError& error) {
    std::error_code ignored;
    // A failed removal is ignored so that the error from saving is the one reported.
    std::filesystem::remove(temporary, ignored);
    throw PlatformError("saving the registry", error.Code());
  }
}

// Key paths compare as written; "A\B" lies below "A" but "A\BC" does not.
bool IsAtOrBelow(std::string_view key, std::string_view root) {
  return key == root || (key.size() > root.size() && key.starts_with(root) && key[root.size()] == '\\');
}

}  // namespace

Registry Registry::Open(RegistryScope scope) {
  return InFolder(scope == RegistryScope::LocalMachine ? KnownFolders::SystemConfig() : KnownFolders::Config());
}

Registry Registry::InFolder(const std::filesystem::path& folder) {
  return Registry(folder / "pelmorant" / "registry.json");
}

// A store file that does not exist reads as empty and so gives none.
std::optional<std::string> Registry::GetString(std::string_view key, std::string_view name) const {
  const nlohmann::json store = ReadStore(file_);
  const auto values = store.find(std::string(key));
  if (values == store.end()) return std::nullopt;
  const auto value = values->find(std::string(name));
  if (value == values->end()) return std::nullopt;
  return value->get<std::string>();
}

void Registry::SetStrings(std::string_view key, const std::vector<std::pair<std::string, std::string>>& values) {
  // Taken before the read, so no other writer can change the store between our read and our
  // replace.
  const StoreLock lock(file_);
  nlohmann::json store = ReadStore(file_);
  nlohmann::json& entry = store[std::string(key)];
  // Looking up a missing key creates it as null. Without this line an empty list of values would
  // save that null, and the next read would refuse the file as damaged.
  if (entry.is_null()) entry = nlohmann::json::object();
  for (const auto& [name, value] : values) entry[name] = value;
  ReplaceStore(file_, store);
}

void Registry::DeleteTree(std::string_view key) {
  const StoreLock lock(file_);
  nlohmann::json store = ReadStore(file_);
  bool changed = false;
  for (auto entry = store.begin(); entry != store.end();) {
    if (IsAtOrBelow(entry.key(), key)) {
      // Erasing returns the iterator to the next entry, so only the other branch advances.
      entry = store.erase(entry);
      changed = true;
    } else {
      ++entry;
    }
  }
  // When nothing matched, the store is not rewritten, nor created if it was missing.
  if (changed) ReplaceStore(file_, store);
}

}  // namespace pelmorant
