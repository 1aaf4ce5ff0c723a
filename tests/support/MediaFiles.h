#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>

#include "support/CommandOutput.h"

namespace pelmorant::testing {

// Runs the `ffmpeg` program with `arguments` (already quoted where needed) and throws when it fails.
inline void RunFfmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -hide_banner -nostdin -loglevel error -y " + arguments;
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + command);
}

inline std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Writes to `path` the file that `ffmpeg <arguments> <output>` makes. Each test runs in a process of
// its own, so the file is made once per build and kept beside the test programs under a name drawn
// from the arguments and the extension; every later call copies it. The file appears under its
// name by an atomic rename, so test processes running side by side never read half a file.
inline void MakeMedia(const std::filesystem::path& path, const std::string& arguments) {
  namespace fs = std::filesystem;
  const fs::path cache = fs::read_symlink("/proc/self/exe").parent_path() / "test-media";
  const std::string extension = path.extension().string();
  const fs::path kept = cache / (std::to_string(std::hash<std::string>{}(arguments)) + extension);
  if (!fs::exists(kept)) {
    fs::create_directories(cache);
    const fs::path part = cache / (kept.stem().string() + ".part" + std::to_string(std::random_device{}()) + extension);
    RunFfmpeg(arguments + " " + Quote(part));
    fs::rename(part, kept);
  }
  fs::copy_file(kept, path, fs::copy_options::overwrite_existing);
}

// What the `ffprobe` program prints for `arguments` (already quoted where needed); throws when it fails.
inline std::string RunFfprobe(const std::string& arguments) { return CommandOutput("ffprobe -v error " + arguments); }

// Frame n of a numbered clip has every luma byte at NumberedLuma(n) and neutral chroma.
inline int NumberedLuma(int frame) { return 16 + 2 * frame; }

// A lossless H.264 clip of `frames` (at most 110) numbered frames at 30 frames a second, small
// unless a size is given: decoded and scaled to 1920x1080 every frame is still one flat value.
inline void MakeNumberedClip(const std::filesystem::path& path, int frames, const std::string& size = "320x180") {
  MakeMedia(path, "-f lavfi -i color=c=black:s=" + size + ":r=30 -vf \"geq=lum='16+2*N':cb=128:cr=128\" -frames:v " +
                      std::to_string(frames) + " -pix_fmt yuv420p -c:v libx264 -qp 0");
}

// The number of a decoded numbered frame, or -1 when its luma is not one flat value of the clip.
inline int NumberOf(std::span<const std::uint8_t> frame) {
  const std::uint8_t value = frame[0];
  for (std::size_t i = 0; i < 1920 * 1080; i += 997) {
    if (frame[i] != value) return -1;
  }
  if (value < 16 || (value - 16) % 2 != 0) return -1;
  return (value - 16) / 2;
}

}  // namespace pelmorant::testing
