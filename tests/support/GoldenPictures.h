#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/StillWriter.h"

namespace pelmorant::testing {

// How far a picture may stray from its golden picture: text is drawn by the font engine, whose
// smoothing and hinting may move a glyph's edge pixels between two builds of the same libraries.
struct GoldenTolerance {
  // A pixel counts as off when any of its channels differs by more than this.
  int ChannelSlack = 40;
  // The share of pixels that may be off.
  double MostOffShare = 0.01;
};

// Compares straight BGRA `bgra` (rows without gaps) with the golden picture NAME.png in `folder`
// (a folder below the tests folder): the same size, and at most the tolerated share of pixels
// off. The picture is also saved as NAME.png into $PELMORANT_TEST_PICTURES when that is set;
// with PELMORANT_UPDATE_GOLDENS set, it replaces the golden picture instead of being compared.
inline ::testing::AssertionResult MatchesGolden(const std::filesystem::path& folder, const std::string& name,
                                                int width, int height, const std::vector<std::uint8_t>& bgra,
                                                GoldenTolerance tolerance = {}) {
  if (const char* pictures = std::getenv("PELMORANT_TEST_PICTURES")) {
    WritePng(std::filesystem::path(pictures) / (name + ".png"), width, height, bgra);
  }
  const std::filesystem::path golden = std::filesystem::path(PELMORANT_TEST_FILES) / folder / (name + ".png");
  if (std::getenv("PELMORANT_UPDATE_GOLDENS") != nullptr) {
    std::filesystem::create_directories(golden.parent_path());
    WritePng(golden, width, height, bgra);
    return ::testing::AssertionSuccess() << "wrote " << golden;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, golden.c_str())) {
    return ::testing::AssertionFailure() << "no golden picture " << golden
                                         << " (PELMORANT_UPDATE_GOLDENS=1 writes it)";
  }
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint8_t> expected(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, expected.data(), 0, nullptr)) {
    return ::testing::AssertionFailure() << golden << " could not be read: " << image.message;
  }
  if (static_cast<int>(image.width) != width || static_cast<int>(image.height) != height) {
    return ::testing::AssertionFailure() << name << " is " << width << "x" << height << ", its golden picture "
                                         << image.width << "x" << image.height;
  }
  std::size_t off = 0;
  std::size_t firstOff = 0;
  for (std::size_t i = 0; i < expected.size(); i += 4) {
    bool pixelOff = false;
    for (int c = 0; c < 4; ++c) pixelOff |= std::abs(int(bgra[i + c]) - int(expected[i + c])) > tolerance.ChannelSlack;
    if (pixelOff && off++ == 0) firstOff = i / 4;
  }
  const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (static_cast<double>(off) > tolerance.MostOffShare * static_cast<double>(pixels)) {
    return ::testing::AssertionFailure() << name << ": " << off << " of " << pixels
                                         << " pixels differ from the golden picture, the first at ("
                                         << firstOff % width << ", " << firstOff / width << ")";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace pelmorant::testing
