#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pelmorant {

// How an elevated run ended: declined by the user, or the program's exit code.
struct ElevatedExit {
  bool Declined = false;
  int ExitCode = 0;
};

// Runs programs as root through pkexec, which asks the user to authenticate first.
class Elevation {
 public:
  // pkexec's own exit codes when the user dismissed the prompt or was not authorised.
  static constexpr int kDismissedExitCode = 126;
  static constexpr int kNotAuthorizedExitCode = 127;

  explicit Elevation(std::filesystem::path pkexec = "/usr/bin/pkexec") : pkexec_(std::move(pkexec)) {}

  // Runs `program` elevated and waits for it. Throws PlatformError when pkexec cannot start.
  ElevatedExit Run(const std::filesystem::path& program, const std::vector<std::string>& arguments) const;

  // Starts `program` elevated in `workingFolder` without waiting.
  void Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             const std::filesystem::path& workingFolder) const;

 private:
  std::vector<std::string> PkexecArguments(const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments) const;

  std::filesystem::path pkexec_;
};

}  // namespace pelmorant
