#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmorant {

// Reads the lines of text in a BGRA picture in the user's languages. Used by one thread at a time.
class TextRecognizer {
 public:
  // The longest side of a picture it reads well; larger ones cost much time.
  static constexpr std::int32_t kMaxImageDimension = 4096;

  // A recogniser for the installed languages among the user's (LANGUAGE, LC_ALL, LC_MESSAGES,
  // LANG; "C" and "POSIX" are English), or null when none of them is installed. The data
  // folder is TESSDATA_PREFIX when set. Throws PlatformError when the recogniser cannot start.
  static std::unique_ptr<TextRecognizer> TryCreateFromUserProfileLanguages();

  // The Tesseract codes of the user's languages, most preferred first, without repeats.
  static std::vector<std::string> UserProfileLanguages();

  // The folder that holds the language data.
  static std::filesystem::path DataFolder();

  ~TextRecognizer();
  TextRecognizer(const TextRecognizer&) = delete;
  TextRecognizer& operator=(const TextRecognizer&) = delete;

  // The languages it reads, joined with "+".
  const std::string& Languages() const { return languages_; }

  // The text of each line, in reading order. `bgra` holds width x height pixels without gaps
  // between rows; std::invalid_argument for a size that is not positive or pixels too few.
  // Throws PlatformError when recognition fails.
  std::vector<std::string> RecognizeLines(std::span<const std::uint8_t> bgra, std::int32_t width,
                                          std::int32_t height);

 private:
  struct Engine;
  TextRecognizer(std::unique_ptr<Engine> engine, std::string languages);

  std::unique_ptr<Engine> engine_;
  std::string languages_;
};

}  // namespace pelmorant
