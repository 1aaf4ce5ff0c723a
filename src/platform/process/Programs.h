#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmorant {

// Running other programs. Each starts from its path and an explicit list of arguments, never
// through a shell, so no argument can change what runs.

// The running program's own file.
std::filesystem::path CurrentProgram();
// The running process's id.
std::int32_t CurrentProcessId();

// True when `program` lies below `prefix`: how an installed copy of the program is told from one
// run from elsewhere (a build folder).
bool RunsFromBelow(const std::filesystem::path& program, const std::filesystem::path& prefix);

// Runs `program` with `arguments`, waits for it to end and returns its exit code (128 + the
// signal number when a signal ended it). Throws PlatformError when it cannot be started.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Starts `program` with `arguments` in `workingFolder` and returns without waiting. The program
// runs in a session of its own and is no child of ours, so it neither ends with us nor stays
// behind as a zombie. Throws PlatformError when the intermediate process cannot be made; a
// program that cannot be executed is not reported.
void StartDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingFolder);

}  // namespace pelmorant
