#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/core/Result.h"
#include "model/json/JsonContext.h"
#include "model/json/JsonError.h"

namespace pelmorant {

// The one way stored JSON documents are read and written. A read never changes the file and
// reports a damaged one in words; a save never leaves a half-written document in place of the
// old one. Stateless; a document must be saved from one thread at a time.
class JsonFile {
 public:
  // The record stored at `path`; success without a value when the file or a folder on its path
  // does not exist. Failures: path + " is corrupt: " + the reader's message + " It has been left
  // as it is." ("it holds no data." for the document null), or "Could not read " + path + ": " +
  // the system's message.
  template <typename T>
  static Result<std::optional<T>> Load(const std::filesystem::path& path, const JsonDescription<T>& description) {
    T value{};
    Result<bool> found = LoadInto(path, description.Untyped(), &value);
    if (!found.Ok()) return Result<std::optional<T>>::Fail(*found.Error());
    if (!found.Value()) return {};  // success without a value
    return Result<std::optional<T>>::Success(std::move(value));
  }

  // Writes `value` as the document at `path`: the text goes to path + ".tmp" (creating the
  // folders on the way), which then replaces the target in one step. Failure: "Could not save " +
  // path + ": " + the system's message; a temporary file written before the failure stays. A
  // value the writer refuses throws JsonError before any file is touched.
  template <typename T>
  static Result<> Save(const std::filesystem::path& path, const T& value, const JsonDescription<T>& description) {
    return SaveText(path, description.Write(value));
  }

  // path + " is corrupt: " + problem + " It has been left as it is.": how a read failure and a
  // loader's own check of a read record are worded (the problem ends with its full stop).
  static std::string Corrupt(const std::filesystem::path& path, std::string_view problem);

 private:
  // Reads the document at `path` into `record` (holding every member's default): whether the file
  // exists, or the failure as Load words it.
  static Result<bool> LoadInto(const std::filesystem::path& path, const JsonUntypedDescription& description,
                               void* record);
  // The document's text decoded to UTF-8, or none when it does not exist.
  static Result<std::optional<std::string>> ReadText(const std::filesystem::path& path);
  static Result<> SaveText(const std::filesystem::path& path, std::string_view text);
};

}  // namespace pelmorant
