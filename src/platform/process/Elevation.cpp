/*
 * Builds a pkexec command line and hands it to the process starters, either waiting for the result
 * or detached. The target program travels as pkexec's first argument, ahead of its own arguments.
 */
#include "platform/process/Elevation.h"

#include "platform/process/Programs.h"

namespace pelmorant {

// A relative program path is resolved against our own current folder, before any child is made.
std::vector<std::string> Elevation::PkexecArguments(const std::filesystem::path& program,
                                                    const std::vector<std::string>& arguments) const {
  // pkexec takes only an absolute program path and runs it with a clean environment.
  std::vector<std::string> all{std::filesystem::absolute(program).string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

ElevatedExit Elevation::Run(const std::filesystem::path& program, const std::vector<std::string>& arguments) const {
  const int code = RunProgram(pkexec_, PkexecArguments(program, arguments));
  // These two codes mark the run as declined; the code itself is kept for the caller.
  if (code == kDismissedExitCode || code == kNotAuthorizedExitCode) return {.Declined = true, .ExitCode = code};
  return {.Declined = false, .ExitCode = code};
}

void Elevation::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& workingFolder) const {
  // Nothing comes back from a detached start, so a declined prompt is not reported here.
  StartDetachedProgram(pkexec_, PkexecArguments(program, arguments), workingFolder);
}

}  // namespace pelmorant
