#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "AstronautPhoto.h"
#include "BenchUtil.h"
#include "MediaBenchUtil.h"

namespace pelmorant::bench {

// The best wall time of `command` run three times; throws when it fails.
inline double BestCommandSeconds(const std::string& command) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    best = std::min(best, SecondsSince(start));
  }
  return best;
}

// Debian's ImageMagick on one thread.
inline const std::string kMagick = "/usr/bin/convert -limit thread 1 ";

// The 4000 x 3000 photo as ImageMagick reads raw BGRA.
inline const std::string& RawInput() {
  static const std::string input = "-size 4000x3000 -depth 8 bgra:" + Quote(RawPhoto());
  return input;
}

// ImageMagick reading `input` and writing `output`, less it reading `baseInput` into nothing, so
// that neither starting the program nor reading its input counts.
inline double MagickSeconds(const std::string& input, const std::string& output, const std::string& baseInput) {
  return BestCommandSeconds(kMagick + input + " " + output) - BestCommandSeconds(kMagick + baseInput + " null:");
}

// The ImageMagick settings of a PNG like ours: zlib level 6 with adaptive row filters, RGBA.
inline const std::string kMagickPng = "-define png:color-type=6 -quality 65";

}  // namespace pelmorant::bench
