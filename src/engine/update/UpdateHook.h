#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/core/Result.h"

namespace pelmorant {

// The update hook: the program started again, detached, with "--apply-update" as its first
// argument. It waits until the program that started it has ended, checks the package's digest
// again, unpacks the archive whole into a staging folder inside the installation prefix and
// then renames each file into place; with a restart it starts the new program.
namespace UpdateHook {

inline constexpr const char* Argument = "--apply-update";

// What the hook needs: its command line after "--apply-update" is
// PID ARCHIVE SHA256 PREFIX [--restart PROGRAM [ARGUMENTS...]].
struct Request {
  std::int32_t WaitFor = 0;
  std::filesystem::path Archive;
  std::string Sha256;
  std::filesystem::path Prefix;
  // The program to start afterwards, with its arguments; none to start nothing.
  std::optional<std::filesystem::path> Restart;
  std::vector<std::string> RestartArguments;

  // The whole command line of the hook, "--apply-update" first.
  std::vector<std::string> CommandLine() const;
  // Reads the arguments after "--apply-update"; none when they do not fit.
  static std::optional<Request> Parse(std::span<const std::string> arguments);
};

// Checks the digest and puts the archive's files in place under the prefix. A failure before the
// first file is renamed leaves the installation as it was; the staging folder is removed either way.
Result<> Apply(const std::filesystem::path& archive, const std::string& sha256, const std::filesystem::path& prefix);

// The whole hook: waits, applies, deletes the package after a successful apply, restarts when
// asked. Returns the exit code: 0 when applied, 1 when not, 2 for a wrong command line.
int Run(std::span<const std::string> arguments);

}  // namespace UpdateHook
}  // namespace pelmorant
