#include "model/screen/ScreenRecordingFile.h"

#include <string>
#include <system_error>

#include <fmt/format.h>

#include "model/time/Ticks.h"

namespace pelmorant {

namespace {

// Any directory entry takes the name: the recorder could create no file where a folder or a
// link already is. An entry that cannot be examined counts as free (the exclusive create then
// reports the problem), so an unreadable folder cannot hold the search up forever.
bool IsTaken(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

std::filesystem::path ScreenRecordingFile::PathFor(const std::filesystem::path& folder, std::int64_t localTicks) {
  const CivilTime time = ToCivil(localTicks);
  const std::string stem = fmt::format("Pelmorant {:04}-{:02}-{:02} {:02}-{:02}-{:02}", time.Year, time.Month, time.Day,
                                       time.Hour, time.Minute, time.Second);
  std::filesystem::path candidate = folder / (stem + ".mp4");
  for (std::int64_t n = 2; IsTaken(candidate); ++n) candidate = folder / fmt::format("{} ({}).mp4", stem, n);
  return candidate;
}

}  // namespace pelmorant
