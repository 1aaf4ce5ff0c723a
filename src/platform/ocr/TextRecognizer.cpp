/*
 * Turns the user's locale variables into Tesseract language codes, keeps those whose data file is
 * installed, and reads text from BGRA pixels with one engine started for them. The factory starts
 * the engine before the private constructor takes it, so a recogniser holds an engine ready for
 * use. Each recognition replaces the picture and results inside that shared engine and clears them
 * at the end, which is why two calls on one object must not overlap.
 */
#include "platform/ocr/TextRecognizer.h"

#include <dlfcn.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string_view>

#include "platform/core/PlatformError.h"

namespace pelmorant {

namespace {

// Debian's folder of Tesseract 5 language data.
constexpr const char* kRecognizerDefaultDataFolder = "/usr/share/tesseract-ocr/5/tessdata";

// Tesseract's codes for the languages of locale names (ISO 639-1).
const std::map<std::string_view, std::string_view>& RecognizerLanguageCodes() {
  // Built at the first call. Keys and values are views of string literals, so they stay valid for
  // the whole process.
  static const std::map<std::string_view, std::string_view> codes = {
      {"af", "afr"}, {"ar", "ara"}, {"be", "bel"}, {"bg", "bul"}, {"bn", "ben"}, {"ca", "cat"}, {"cs", "ces"},
      {"cy", "cym"}, {"da", "dan"}, {"de", "deu"}, {"el", "ell"}, {"en", "eng"}, {"eo", "epo"}, {"es", "spa"},
      {"et", "est"}, {"eu", "eus"}, {"fa", "fas"}, {"fi", "fin"}, {"fr", "fra"}, {"ga", "gle"}, {"gl", "glg"},
      {"he", "heb"}, {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"}, {"id", "ind"}, {"is", "isl"}, {"it", "ita"},
      {"ja", "jpn"}, {"ka", "kat"}, {"kk", "kaz"}, {"ko", "kor"}, {"lt", "lit"}, {"lv", "lav"}, {"mk", "mkd"},
      {"ms", "msa"}, {"mt", "mlt"}, {"nb", "nor"}, {"nl", "nld"}, {"nn", "nor"}, {"no", "nor"}, {"pl", "pol"},
      {"pt", "por"}, {"ro", "ron"}, {"ru", "rus"}, {"sk", "slk"}, {"sl", "slv"}, {"sq", "sqi"}, {"sr", "srp"},
      {"sv", "swe"}, {"ta", "tam"}, {"th", "tha"}, {"tr", "tur"}, {"uk", "ukr"}, {"ur", "urd"}, {"vi", "vie"},
      {"zh", "chi_sim"},
  };
  return codes;
}

// The Tesseract code of one locale name such as "de_AT.UTF-8", or empty when unknown.
std::string RecognizerCodeOf(std::string_view locale) {
  // Cuts encoding and modifier, so "C.UTF-8" matches "C" below. Without either mark the search
  // gives npos and the whole name stays.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") return "eng";
  // Must come before the table lookup, which drops the region: "zh_TW" would become "zh" there and
  // give simplified Chinese.
  if (locale == "zh_TW" || locale == "zh_HK") return "chi_tra";
  const auto& codes = RecognizerLanguageCodes();
  // "de_AT" is looked up as "de" and gives "deu".
  auto code = codes.find(locale.substr(0, locale.find('_')));
  return code != codes.end() ? std::string(code->second) : std::string();
}

// Tesseract's OpenMP workers spin while they wait; beside other work on a busy machine that made
// a small picture take half a minute instead of a second. No parallel region of the process gets
// more than one thread (only libtesseract uses OpenMP here); libtesseract brings the OpenMP
// runtime, so its function is looked up there.
void RecognizeOnOneThread() {
  using SetMaxActiveLevels = void (*)(int);
  // The lookup gives null when no OpenMP runtime is visible, and nothing is set then. With 0
  // active levels, a parallel region runs on just the thread that meets it.
  if (auto set = reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"))) set(0);
}

}  // namespace

// Defined here so that the header needs no Tesseract include; code that destroys an Engine must
// therefore sit below this point.
struct TextRecognizer::Engine {
  tesseract::TessBaseAPI Api;
};

TextRecognizer::TextRecognizer(std::unique_ptr<Engine> engine, std::string languages)
    : engine_(std::move(engine)), languages_(std::move(languages)) {}

// Uses engine_ without a null check, so the constructor must be given an engine.
TextRecognizer::~TextRecognizer() { engine_->Api.End(); }

std::vector<std::string> TextRecognizer::UserProfileLanguages() {
  std::vector<std::string> languages;
  // The variables add to each other instead of the first one winning: LANGUAGE "de:en" with LANG
  // "fr_FR.UTF-8" gives deu, eng, fra.
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr) continue;
    std::string_view list(value);
    while (!list.empty()) {
      auto end = list.find(':');
      std::string code = RecognizerCodeOf(list.substr(0, end));
      // Different locales can share a code: "de_AT:de_DE" gives deu once, at its first place.
      // Empty entries, as in "de::en", have no code and drop out here.
      if (!code.empty() && std::find(languages.begin(), languages.end(), code) == languages.end()) {
        languages.push_back(code);
      }
      // The last entry needs its own case: npos + 1 wraps to 0, which would start the same list
      // again without end.
      list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
  }
  return languages;
}

std::filesystem::path TextRecognizer::DataFolder() {
  const char* folder = std::getenv("TESSDATA_PREFIX");
  return folder != nullptr && *folder != '\0' ? folder : kRecognizerDefaultDataFolder;
}

std::unique_ptr<TextRecognizer> TextRecognizer::TryCreateFromUserProfileLanguages() {
  const auto folder = DataFolder();
  std::string installed;
  for (const auto& code : UserProfileLanguages()) {
    std::error_code error;
    // With the error_code overload, a folder that cannot be read counts as a language not
    // installed instead of throwing.
    if (!std::filesystem::is_regular_file(folder / (code + ".traineddata"), error)) continue;
    installed += (installed.empty() ? "" : "+") + code;
  }
  if (installed.empty()) return nullptr;
  auto engine = std::make_unique<Engine>();
  if (engine->Api.Init(folder.c_str(), installed.c_str(), tesseract::OEM_DEFAULT) != 0) {
    throw PlatformError("TessBaseAPI::Init", -1, "cannot load \"" + installed + "\" from " + folder.string());
  }
  // Screen grabs carry no resolution; this is a desktop's.
  engine->Api.SetVariable("user_defined_dpi", "96");
  // make_unique cannot reach the private constructor, hence the plain new.
  return std::unique_ptr<TextRecognizer>(new TextRecognizer(std::move(engine), std::move(installed)));
}

std::vector<std::string> TextRecognizer::RecognizeLines(std::span<const std::uint8_t> bgra, std::int32_t width,
                                                        std::int32_t height) {
  if (width <= 0) throw std::invalid_argument("width");
  if (height <= 0) throw std::invalid_argument("height");
  // Dividing avoids an overflow of width x height x 4, and needs the width check above it. For 100
  // x 50 pixels, 20000 bytes give 50 rows and pass; 19999 give 49 and throw. Surplus bytes are
  // ignored.
  if (bgra.size() / 4 / std::size_t(width) < std::size_t(height)) throw std::invalid_argument("bgra");
  // Tesseract takes four-byte pixels in red, green, blue order.
  std::vector<std::uint8_t> rgba(bgra.begin(), bgra.begin() + std::size_t(width) * std::size_t(height) * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  RecognizeOnOneThread();
  auto& api = engine_->Api;
  api.SetImage(rgba.data(), width, height, 4, width * 4);
  if (api.Recognize(nullptr) != 0) throw PlatformError("TessBaseAPI::Recognize", -1);
  std::vector<std::string> lines;
  // The caller owns the iterator, but it reads results kept inside the engine, so the texts must
  // be copied out before Clear.
  std::unique_ptr<tesseract::ResultIterator> line(api.GetIterator());
  if (line) {
    do {
      std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
      // In a do-while loop, continue still evaluates the condition, so the iterator moves on to
      // the next line.
      if (!text) continue;
      std::string_view view(text.get());
      while (!view.empty() && (view.back() == '\n' || view.back() == ' ')) view.remove_suffix(1);
      // A line of nothing but spaces stays in the result as an empty string.
      lines.emplace_back(view);
    } while (line->Next(tesseract::RIL_TEXTLINE));
  }
  // Drops the picture and the results but keeps the language data loaded, so the next call needs
  // no new Init.
  api.Clear();
  return lines;
}

}  // namespace pelmorant
