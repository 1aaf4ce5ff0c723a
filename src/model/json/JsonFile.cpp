#include "model/json/JsonFile.h"

#include <system_error>

#include "model/text/DocumentText.h"
#include "platform/core/PlatformError.h"
#include "platform/files/Files.h"

namespace pelmorant {

Result<bool> JsonFile::LoadInto(const std::filesystem::path& path, const JsonUntypedDescription& description,
                                void* record) {
  Result<std::optional<std::string>> text = ReadText(path);
  if (!text.Ok()) return Result<bool>::Fail(*text.Error());
  if (!text.Value()) return Result<bool>::Success(false);
  try {
    if (!description.Read(*std::move(text).Value(), record)) {
      return Result<bool>::Fail(Corrupt(path, "it holds no data."));
    }
  } catch (const JsonError& error) {
    return Result<bool>::Fail(Corrupt(path, error.what()));
  }
  return Result<bool>::Success(true);
}

Result<std::optional<std::string>> JsonFile::ReadText(const std::filesystem::path& path) {
  std::optional<std::string> text;
  try {
    if (const std::optional<std::string> bytes = ReadFileIfExists(path)) text = DecodeDocumentText(*bytes);
  } catch (const PlatformError& error) {
    return Result<std::optional<std::string>>::Fail("Could not read " + path.string() + ": " +
                                                    SystemMessage(error.Code()));
  }
  return Result<std::optional<std::string>>::Success(std::move(text));
}

Result<> JsonFile::SaveText(const std::filesystem::path& path, std::string_view text) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  try {
    std::filesystem::create_directories(std::filesystem::absolute(path).parent_path());
    WriteFile(temporary, text);
    ReplaceFile(temporary, path);
    return Result<>::Success();
  } catch (const PlatformError& error) {
    return Result<>::Fail("Could not save " + path.string() + ": " + SystemMessage(error.Code()));
  } catch (const std::filesystem::filesystem_error& error) {
    return Result<>::Fail("Could not save " + path.string() + ": " + error.code().message());
  }
}

std::string JsonFile::Corrupt(const std::filesystem::path& path, std::string_view problem) {
  return path.string() + " is corrupt: " + std::string(problem) + " It has been left as it is.";
}

}  // namespace pelmorant
