#pragma once

#include <filesystem>

#include "platform/ffmpeg/FfmpegHandles.h"

namespace pelmorant {

// avformat_open_input for a file by path, refusing all but regular files (links followed) with
// AVERROR(EINVAL) before FFmpeg sees them, since opening a pipe or a device would block for
// good; a path that cannot be looked at gives its errno.
int OpenInputFile(AVFormatContext** input, const std::filesystem::path& path);

}  // namespace pelmorant
