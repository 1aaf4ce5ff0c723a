#include "model/pets/PetLibrary.h"

#include <algorithm>
#include <system_error>

#include "platform/core/PlatformError.h"
#include "platform/files/Files.h"
#include "platform/text/CaseFolding.h"

namespace pelmorant::PetLibrary {

namespace fs = std::filesystem;

namespace {
constexpr const char* kPetManifestName = "pet.json";
}  // namespace

std::vector<std::string> Starters(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_directory(kind) && fs::is_regular_file(it->path() / kPetManifestName, kind)) {
      names.push_back(it->path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Starters(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& path : paths) {
    const std::size_t slash = path.find('/');
    if (slash != std::string::npos && slash > 0 && path.compare(slash + 1, std::string::npos, kPetManifestName) == 0) {
      names.push_back(path.substr(0, slash));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

Result<std::string> Install(const fs::path& startersFolder, const std::string& name, const fs::path& petsFolder) {
  const std::vector<std::string> starters = Starters(startersFolder);
  if (std::find(starters.begin(), starters.end(), name) == starters.end()) {
    return Result<std::string>::Fail("There is no starter pet called \"" + name + "\".");
  }
  const fs::path target = petsFolder / name;
  const auto failed = [&](const std::string& message) {
    return Result<std::string>::Fail("Could not copy the " + Title(name) + " pet into " + target.string() + ": " +
                                     message);
  };
  try {
    fs::create_directories(target);
    CopyFilesReplacing(startersFolder / name, target);
  } catch (const fs::filesystem_error& error) {
    return failed(error.code().message());
  } catch (const PlatformError& error) {
    return failed(SystemMessage(error.Code()));
  }
  return Result<std::string>::Success((target / kPetManifestName).string());
}

std::string Title(const std::string& name) { return UpperCaseFirst(name); }

}  // namespace pelmorant::PetLibrary
