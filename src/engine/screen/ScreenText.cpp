/*
 * Checks a BGRA picture, chooses the size to read it at and joins the recognised lines into one
 * text. ReadAsync owns the pixels and moves to the pool before it calls Read, so the span Read
 * works on stays valid throughout. Read makes a new recogniser on each call and keeps nothing
 * between calls.
 */
#include "engine/screen/ScreenText.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "model/core/Executor.h"
#include "platform/ocr/TextRecognizer.h"

namespace pelmorant {

Task<Result<std::string>> ScreenText::ReadAsync(IExecutor& pool, std::vector<std::uint8_t> bgra, std::int32_t width,
                                                std::int32_t height) {
  co_await ResumeOn(pool);
  co_return Read(bgra, width, height);
}

Result<std::string> ScreenText::Read(std::span<const std::uint8_t> bgra, std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return Result<std::string>::Fail("Nothing was chosen to read.");
  // Dividing instead of multiplying avoids overflow, and the check above rules out a zero width.
  // 40 bytes at width 3 hold 40 / 4 / 3 = 3 full rows, so height 3 passes and height 4 is refused.
  if (bgra.size() / 4 / std::size_t(width) < std::size_t(height)) {
    return Result<std::string>::Fail("The picture of the screen is incomplete.");
  }
  auto recognizer = TextRecognizer::TryCreateFromUserProfileLanguages();
  if (!recognizer) {
    return Result<std::string>::Fail(
        "This system cannot read text in your languages: install text recognition data for one of them (a "
        "tesseract-ocr language package).");
  }
  std::vector<std::string> lines;
  if (ReadsDoubled(width, height)) {
    lines = recognizer->RecognizeLines(Doubled(bgra, width, height), 2 * width, 2 * height);
  } else {
    lines = recognizer->RecognizeLines(bgra, width, height);
  }
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return Result<std::string>::Success(std::move(text));
}

bool ScreenText::ReadsDoubled(std::int32_t width, std::int32_t height) {
  // The longer side decides. The product is 64-bit because doubling a side above 1,073,741,823
  // would overflow 32 bits; Read doubles the sides only after this test.
  return TextRecognizer::kMaxImageDimension >= 2 * std::int64_t(std::max(width, height));
}

std::vector<std::uint8_t> ScreenText::Doubled(std::span<const std::uint8_t> bgra, std::int32_t width,
                                              std::int32_t height) {
  if (width <= 0) throw std::invalid_argument("width");
  if (height <= 0) throw std::invalid_argument("height");
  if (bgra.size() / 4 / std::size_t(width) < std::size_t(height)) throw std::invalid_argument("bgra");
  const std::size_t rowBytes = std::size_t(width) * 8;
  std::vector<std::uint8_t> doubled(rowBytes * 2 * std::size_t(height));
  for (std::int32_t y = 0; y < height; ++y) {
    // Each source row fills two output rows: at width 3 rowBytes is 24, so source row 1 starts at
    // byte 48 and its copy at byte 72.
    std::uint8_t* row = doubled.data() + rowBytes * 2 * std::size_t(y);
    const std::uint8_t* source = bgra.data() + std::size_t(width) * 4 * std::size_t(y);
    for (std::int32_t x = 0; x < width; ++x) {
      std::memcpy(row + 8 * std::size_t(x), source + 4 * std::size_t(x), 4);
      std::memcpy(row + 8 * std::size_t(x) + 4, source + 4 * std::size_t(x), 4);
    }
    std::memcpy(row + rowBytes, row, rowBytes);
  }
  return doubled;
}

}  // namespace pelmorant
