#include "viewmodels/edit/FootagePaths.h"

#include <system_error>

namespace pelmorant::FootagePaths {
namespace fs = std::filesystem;
namespace {

// The folder's path with one "/" at its end, so that "Clips2" is not inside "Clips".
std::string AsPrefix(const fs::path& folder) {
  std::string prefix = folder.string();
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (prefix != "/") prefix += '/';
  return prefix;
}

// The path with its links and ".." resolved, as far as it exists; empty when it cannot be read.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return {};
  return resolved;
}

}  // namespace

std::string Normal(std::string_view path) {
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(path), error);
  if (error) absolute = fs::path(path);
  return absolute.lexically_normal().string();
}

bool IsRegularFile(std::string_view path) {
  std::error_code error;
  return fs::is_regular_file(fs::path(path), error);
}

bool IsFolder(std::string_view path) {
  std::error_code error;
  return fs::is_directory(fs::path(path), error);
}

bool Exists(std::string_view path) {
  std::error_code error;
  return fs::exists(fs::path(path), error);
}

bool IsInside(std::string_view normalPath, const fs::path& folder) {
  if (std::string_view(normalPath).starts_with(AsPrefix(fs::path(Normal(folder.string()))))) return true;
  const fs::path resolvedFolder = Resolved(folder);
  const fs::path resolvedPath = Resolved(fs::path(normalPath));
  return !resolvedFolder.empty() && !resolvedPath.empty() &&
         resolvedPath.string().starts_with(AsPrefix(resolvedFolder));
}

}  // namespace pelmorant::FootagePaths
