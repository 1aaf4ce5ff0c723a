#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pelmorant {

// Where a finished media job's ".part" file went: the result it now is, or the name it could
// not take and why (the ".part" file then stays).
struct JobMove {
  std::filesystem::path Placed;
  std::filesystem::path Tried;
  std::optional<std::string> Problem;
};

// Whether anything (a file, a folder, a link even to nothing) has that name.
bool NameTaken(const std::filesystem::path& path);

// Moves `part` to `nameFor(1)`, `nameFor(2)` and upward, never replacing: a name that exists, or
// that another program takes before the move (EEXIST), gives way to the next number; any other
// failure of the move ends the search with its reason.
JobMove MoveToFreeName(const std::filesystem::path& part,
                       const std::function<void(const std::filesystem::path&, const std::filesystem::path&)>& move,
                       const std::function<std::filesystem::path(int)>& nameFor);

// Whether the failure is a cancellation of the job.
bool IsCancellation(const std::exception_ptr& failure);

}  // namespace pelmorant
