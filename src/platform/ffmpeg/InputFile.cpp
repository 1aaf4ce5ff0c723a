#include "platform/ffmpeg/InputFile.h"

#include <cerrno>
#include <system_error>

namespace pelmorant {

int OpenInputFile(AVFormatContext** input, const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    // A path that cannot be looked at fails as opening it would (a missing file with ENOENT).
    return error ? AVERROR(error.value()) : AVERROR(EINVAL);
  }
  return avformat_open_input(input, path.c_str(), nullptr, nullptr);
}

}  // namespace pelmorant
