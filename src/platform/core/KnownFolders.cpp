#include "platform/core/KnownFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace pelmorant {
namespace {

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Reads one XDG_*_DIR line of user-dirs.dirs: KEY="$HOME/Folder" or KEY="/absolute".
std::filesystem::path UserDir(const char* key, const char* fallback) {
  std::ifstream in(KnownFolders::Config() / "user-dirs.dirs");
  const std::string prefix = std::string(key) + "=\"";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    const auto end = line.rfind('"');
    if (end <= prefix.size()) break;
    std::string value = line.substr(prefix.size(), end - prefix.size());
    if (value.rfind("$HOME", 0) == 0) {
      std::string rest = value.substr(5);
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      return KnownFolders::Home() / rest;
    }
    if (!value.empty() && value.front() == '/') return value;
    break;
  }
  return KnownFolders::Home() / fallback;
}

}  // namespace

std::filesystem::path KnownFolders::Home() {
  if (const char* home = NonEmptyEnv("HOME")) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::filesystem::path KnownFolders::Config() {
  if (const char* v = NonEmptyEnv("XDG_CONFIG_HOME")) return v;
  return Home() / ".config";
}

std::filesystem::path KnownFolders::LocalAppData() {
  if (const char* v = NonEmptyEnv("XDG_DATA_HOME")) return v;
  return Home() / ".local" / "share";
}

std::filesystem::path KnownFolders::Videos() { return UserDir("XDG_VIDEOS_DIR", "Videos"); }
std::filesystem::path KnownFolders::Pictures() { return UserDir("XDG_PICTURES_DIR", "Pictures"); }
std::filesystem::path KnownFolders::Documents() { return UserDir("XDG_DOCUMENTS_DIR", "Documents"); }
std::filesystem::path KnownFolders::Desktop() { return UserDir("XDG_DESKTOP_DIR", "Desktop"); }

std::filesystem::path KnownFolders::ProgramFiles() {
  if (const char* v = NonEmptyEnv("PELMORANT_PROGRAM_FILES")) return v;
  return "/opt";
}

std::filesystem::path KnownFolders::SystemConfig() {
  if (const char* v = NonEmptyEnv("PELMORANT_SYSTEM_CONFIG")) return v;
  return "/etc";
}

std::filesystem::path KnownFolders::Temp() {
  if (const char* v = NonEmptyEnv("TMPDIR")) return v;
  return "/tmp";
}

}  // namespace pelmorant
