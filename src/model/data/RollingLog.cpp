#include "model/data/RollingLog.h"

#include <system_error>

#include "model/time/Ticks.h"
#include "platform/core/FileAppend.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

std::filesystem::path OlderGenerationOf(const std::filesystem::path& path) {
  return path.parent_path() / (path.stem().string() + ".1" + path.extension().string());
}

// Rolls the file over when `lineBytes` more would take it past the limit; an error code on failure.
std::error_code RollLogIfFull(const std::filesystem::path& path, const std::filesystem::path& older,
                              std::uint64_t lineBytes, std::uint64_t limitBytes) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error == std::errc::no_such_file_or_directory) return {};
  if (error) return error;
  if (size + lineBytes > limitBytes) std::filesystem::rename(path, older, error);
  return error;
}

}  // namespace

RollingLog::RollingLog(const std::filesystem::path& path, std::uint64_t limitBytes,
                       std::shared_ptr<const TimeProvider> clock)
    : path_(std::filesystem::absolute(path)),
      olderPath_(OlderGenerationOf(path_)),
      limitBytes_(limitBytes),
      clock_(std::move(clock)) {}

Result<> RollingLog::Write(std::string_view message) {
  std::string line = FormatLogTime(clock_->UtcNow());
  line.append("Z ").append(message).append("\r\n");
  try {
    MutexLock lock(mutex_);
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    if (!error) error = RollLogIfFull(path_, olderPath_, line.size(), limitBytes_);
    if (error) return Result<>::Fail("Could not write the log " + path_.string() + ": " + error.message());
    AppendToFile(path_, line);
    return Result<>::Success();
  } catch (const PlatformError& failure) {
    return Result<>::Fail("Could not write the log " + path_.string() + ": " + SystemMessage(failure.Code()));
  } catch (const std::exception& failure) {
    return Result<>::Fail("Could not write the log " + path_.string() + ": " + failure.what());
  }
}

}  // namespace pelmorant
