#include "model/json/JsonFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "model/json/PixelRectJson.h"
#include "support/CrlfText.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::Crlf;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

const PixelRect kRect{1, -2, 30, 40};
const std::string kRectDocument = Crlf(R"({
  "x": 1,
  "y": -2,
  "width": 30,
  "height": 40
})");

Result<std::optional<PixelRect>> Load(const std::filesystem::path& path) {
  return JsonFile::Load(path, AppJson.Describe<PixelRect>());
}

// The text in UTF-16 or UTF-32 of either byte order, with its byte-order mark (ASCII and one
// character from outside the Basic Multilingual Plane suffice here).
std::string Encode(std::u32string_view text, int width, bool bigEndian) {
  std::string bytes;
  const auto unit = [&](std::uint32_t value) {
    for (int i = 0; i < width; ++i) {
      const int shift = 8 * (bigEndian ? width - 1 - i : i);
      bytes += static_cast<char>((value >> shift) & 0xFF);
    }
  };
  unit(0xFEFF);
  for (const char32_t c : text) {
    if (width == 2 && c > 0xFFFF) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return bytes;
}

TEST(JsonFileTest, AMissingFileOrFolderLoadsWithoutAValue) {
  const TempFolder folder;
  for (const auto& path : {folder / "app.json", folder / "missing" / "app.json"}) {
    const auto loaded = Load(path);
    EXPECT_TRUE(loaded.Ok()) << loaded.ToString();
    EXPECT_FALSE(loaded.Value().has_value());
  }
  WriteText(folder / "file", "x");
  EXPECT_TRUE(Load(folder / "file" / "app.json").Ok());  // a file stands where a folder would be
}

TEST(JsonFileTest, DamagedDocumentsFailAsCorruptAndStayByteForByte) {
  const TempFolder folder;
  const struct {
    std::string Bytes, Error;
  } cases[] = {
      {"", " is corrupt: Invalid JSON at $ (line 1, position 1): syntax error while parsing value - unexpected end "
           "of input; expected '[', '{', or a literal. It has been left as it is."},
      {"  \r\n ", " is corrupt: Invalid JSON at $ (line 2, position 2): syntax error while parsing value - unexpected "
                  "end of input; expected '[', '{', or a literal. It has been left as it is."},
      {"null", " is corrupt: it holds no data. It has been left as it is."},
      {"{\"x\": \"wide\"}", " is corrupt: Cannot read $.x (line 1, position 12): expected a 32-bit integer, found a "
                            "string that holds no number. It has been left as it is."},
      {"{\"x\": 1,}", " is corrupt: Invalid JSON at $.x (line 1, position 9): syntax error while parsing object key "
                      "- unexpected '}'; expected string literal. It has been left as it is."},
  };
  for (const auto& c : cases) {
    const auto path = folder / "app.json";
    WriteText(path, c.Bytes);
    const auto loaded = Load(path);
    EXPECT_EQ(loaded.Error(), path.string() + c.Error);
    EXPECT_EQ(ReadText(path), c.Bytes);
    EXPECT_EQ(std::filesystem::directory_iterator(folder.Path())->path(), path);  // nothing beside it
  }
}

TEST(JsonFileTest, AReadFailureNamesThePathAsGivenAndTheSystemsMessage) {
  const TempFolder folder;
  std::filesystem::create_directory(folder / "app.json");
  const std::string path = folder.Path().string() + "//app.json";
  EXPECT_EQ(Load(path).Error(), "Could not read " + path + ": Is a directory");
}

TEST(JsonFileTest, ByteOrderMarksSelectTheEncoding) {
  const TempFolder folder;
  const std::u32string text = U"{\"x\": 1, \"y\": -2, \"width\": 30, \"height\": 40, \"note\": \"\U0001F600\"}";
  std::string utf8;
  for (const char32_t c : text) {
    if (c < 0x80) utf8 += static_cast<char>(c);
  }
  utf8.insert(utf8.size() - 2, "\xF0\x9F\x98\x80");
  const std::string documents[] = {
      utf8,
      "\xEF\xBB\xBF" + utf8,
      Encode(text, 2, false),
      Encode(text, 2, true),
      Encode(text, 4, false),
      Encode(text, 4, true),
      // Bytes that are not UTF-8 become U+FFFD; the document still reads.
      "{\"x\": 1, \"y\": -2, \"width\": 30, \"height\": 40, \"note\": \"\xC3\x28\xFF\"}",
  };
  for (const auto& bytes : documents) {
    WriteText(folder / "app.json", bytes);
    const auto loaded = Load(folder / "app.json");
    ASSERT_TRUE(loaded.Ok()) << loaded.ToString();
    EXPECT_EQ(loaded.Value(), kRect);
  }
}

TEST(JsonFileTest, SavingCreatesTheFolderAndWritesTheIndentedDocumentWithoutAMark) {
  const TempFolder folder;
  const auto path = folder / "new" / "deeper" / "app.json";
  EXPECT_TRUE(JsonFile::Save(path, kRect, AppJson.Describe<PixelRect>()).Ok());
  EXPECT_EQ(ReadText(path), kRectDocument);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
  const auto loaded = Load(path);
  EXPECT_EQ(loaded.Value(), kRect);
}

TEST(JsonFileTest, SavingReplacesTheOldDocumentAndAStaleTemporaryFile) {
  const TempFolder folder;
  const auto path = folder / "app.json";
  WriteText(path, "old");
  WriteText(path.string() + ".tmp", "left from an earlier failure, and longer than the new document is");
  EXPECT_TRUE(JsonFile::Save(path, kRect, AppJson.Describe<PixelRect>()).Ok());
  EXPECT_EQ(ReadText(path), kRectDocument);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

TEST(JsonFileTest, ATargetThatCannotBeReplacedFailsAndKeepsTheTemporaryFile) {
  const TempFolder folder;
  const auto path = folder / "app.json";
  std::filesystem::create_directories(path / "inside");  // a folder where the document should be
  const Result<> saved = JsonFile::Save(path, kRect, AppJson.Describe<PixelRect>());
  EXPECT_EQ(saved.Error(), "Could not save " + path.string() + ": Is a directory");
  EXPECT_EQ(ReadText(path.string() + ".tmp"), kRectDocument);
  EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
}

TEST(JsonFileTest, AValueTheWriterRefusesThrowsBeforeAnyFileIsTouched) {
  const TempFolder folder;
  const auto path = folder / "sub" / "app.json";
  // PixelRect holds no floating-point member; a refused value comes from a record that does.
  struct Ratio {
    double Value = std::numeric_limits<double>::infinity();
  };
  static const auto ratio = JsonRecord<Ratio>().Member("value", &Ratio::Value);
  EXPECT_THROW(JsonFile::Save(path, Ratio{}, JsonDescription<Ratio>(JsonOptions{}, ratio)), JsonError);
  EXPECT_FALSE(std::filesystem::exists(folder / "sub"));
}

}  // namespace
}  // namespace pelmorant
