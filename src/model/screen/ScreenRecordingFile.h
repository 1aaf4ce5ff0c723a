#pragma once

#include <cstdint>
#include <filesystem>

namespace pelmorant {

// The name of a new recording file.
struct ScreenRecordingFile {
  // "Pelmorant yyyy-MM-dd HH-mm-ss.mp4" in `folder` for the local time `localTicks` (ticks since
  // 0001-01-01 on the local clock); while an entry of that name exists (a file, a folder, a link,
  // even a dangling one), " (2)", " (3)" and so on before ".mp4". The caller has made the folder
  // and still creates the file exclusively, so a race with another writer loses nothing.
  static std::filesystem::path PathFor(const std::filesystem::path& folder, std::int64_t localTicks);
};

}  // namespace pelmorant
