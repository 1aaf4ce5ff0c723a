#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "model/core/Mutex.h"
#include "model/core/Result.h"
#include "model/time/TimeProvider.h"

namespace pelmorant {

// The application's log file: one line per message, stamped with the UTC time
// ("yyyy-MM-dd HH:mm:ss.fffZ " + message + CR LF, UTF-8). Before a line that would take the file
// past the limit, the file moves to the older generation (".1" before the extension), replacing
// the one there. Each line is appended in its own open, write and close, so the last line before a
// crash is on disk. Any thread may write; writers are serialised, so lines never interleave.
class RollingLog {
 public:
  // `path` is made a full path.
  RollingLog(const std::filesystem::path& path, std::uint64_t limitBytes, std::shared_ptr<const TimeProvider> clock);

  const std::filesystem::path& Path() const { return path_; }
  // The older generation: "app.log" -> "app.1.log".
  const std::filesystem::path& OlderPath() const { return olderPath_; }

  // Never throws; a failure is "Could not write the log " + Path + ": " + the system's message.
  Result<> Write(std::string_view message);

 private:
  const std::filesystem::path path_;
  const std::filesystem::path olderPath_;
  const std::uint64_t limitBytes_;
  const std::shared_ptr<const TimeProvider> clock_;
  Mutex mutex_;
};

}  // namespace pelmorant
