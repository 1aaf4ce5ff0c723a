#include "model/clips/ClipLibrary.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "model/json/JsonContext.h"
#include "model/json/JsonFile.h"
#include "model/text/AsciiCase.h"
#include "model/text/Quoted.h"
#include "model/text/TextChecks.h"
#include "platform/core/PlatformError.h"
#include "platform/core/SecureRandom.h"
#include "platform/files/Files.h"

namespace pelmorant {
namespace {

std::string Trimmed(std::string_view text) { return std::string(TrimWhiteSpace(text)); }

bool IsRefusedCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
}

// The first problem of a loaded entry, or none.
std::optional<std::string> EntryProblem(const std::optional<ClipInfo>& entry, const std::vector<ClipInfo>& taken) {
  if (!entry) return "an empty entry";
  const ClipInfo& clip = *entry;
  if (IsBlank(clip.Id)) return "an entry without an id";
  if (IsBlank(clip.Name)) return "Clip " + clip.Id + " has no name";
  if (!ClipLibrary::IsPlainFileName(clip.FileName)) {
    return "Clip " + clip.Id + " has an invalid file name " + Quoted(clip.FileName);
  }
  if (clip.FrameCount && *clip.FrameCount < 0) return "Clip " + clip.Id + " has a negative frame count";
  for (const ClipInfo& other : taken) {
    if (other.Id == clip.Id) return "Clip id " + clip.Id + " appears twice";
  }
  for (const ClipInfo& other : taken) {
    if (EqualsIgnoringAsciiCase(other.Name, clip.Name)) return "Clip name " + Quoted(clip.Name) + " appears twice";
  }
  return std::nullopt;
}

}  // namespace

const JsonRecord<ClipLibrary::IndexFile>& DescribeJson(JsonTag<ClipLibrary::IndexFile>) {
  static const auto record = JsonRecord<ClipLibrary::IndexFile>()
                                 .Member("version", &ClipLibrary::IndexFile::Version)
                                 .Member("clips", &ClipLibrary::IndexFile::Clips);
  return record;
}

Result<ClipLibrary> ClipLibrary::Load(const std::filesystem::path& folder) {
  ClipLibrary library(folder);
  const std::filesystem::path path = library.IndexPath();
  const Result<std::optional<IndexFile>> loaded = JsonFile::Load(path, CoreJson.Describe<IndexFile>());
  if (!loaded.Ok()) return Result<ClipLibrary>::Fail(*loaded.Error());
  if (!loaded.Value()) return Result<ClipLibrary>::Success(std::move(library));
  const IndexFile& index = *loaded.Value();
  const auto corrupt = [&](const std::string& problem) {
    return Result<ClipLibrary>::Fail(path.string() + " is corrupt: " + problem + ". It has been left as it is.");
  };
  if (index.Version != 1 || !index.Clips) return corrupt("expected version 1 with a clips list");
  for (const std::optional<ClipInfo>& entry : *index.Clips) {
    if (const auto problem = EntryProblem(entry, library.clips_)) return corrupt(*problem);
    library.clips_.push_back(*entry);
  }
  return Result<ClipLibrary>::Success(std::move(library));
}

bool ClipLibrary::IsPlainFileName(std::string_view fileName) {
  if (IsBlank(fileName) || fileName == "." || fileName == "..") return false;
  return std::none_of(fileName.begin(), fileName.end(), IsRefusedCharacter);
}

std::optional<std::string> ClipLibrary::NameProblem(const std::string& trimmed, const ClipInfo* except) const {
  if (trimmed.empty()) return "A Clip needs a name.";
  for (const ClipInfo& clip : clips_) {
    if (except && clip == *except) continue;
    if (EqualsIgnoringAsciiCase(clip.Name, trimmed)) return "There is already a Clip called " + Quoted(trimmed) + ".";
  }
  return std::nullopt;
}

Result<ClipInfo> ClipLibrary::Add(const std::string& name, const std::string& fileName,
                                  std::optional<std::int32_t> frameCount, const DateTimeOffset& created) {
  const std::string trimmed = Trimmed(name);
  if (const auto problem = NameProblem(trimmed, nullptr)) return Result<ClipInfo>::Fail(*problem);
  std::error_code ignored;
  if (!IsPlainFileName(fileName) || !std::filesystem::is_regular_file(folder_ / fileName, ignored)) {
    return Result<ClipInfo>::Fail(Quoted(fileName) + " is not a file in the Clip Library folder " + folder_.string() +
                                  ".");
  }
  if (frameCount && *frameCount < 0) return Result<ClipInfo>::Fail("A Clip cannot have a negative frame count.");
  ClipInfo clip{NewGuid().ToDigits().substr(0, 12), trimmed, fileName, created, frameCount};
  clips_.push_back(clip);
  if (const Result<> saved = Save(); !saved.Ok()) {
    clips_.pop_back();
    return Result<ClipInfo>::Fail(*saved.Error());
  }
  return Result<ClipInfo>::Success(std::move(clip));
}

std::optional<ClipInfo> ClipLibrary::Find(std::string_view idOrName) const {
  const std::string_view text = TrimWhiteSpace(idOrName);
  if (text.empty()) return std::nullopt;
  for (const ClipInfo& clip : clips_) {
    if (clip.Id == text) return clip;
  }
  for (const ClipInfo& clip : clips_) {
    if (EqualsIgnoringAsciiCase(clip.Name, text)) return clip;
  }
  return std::nullopt;
}

Result<> ClipLibrary::Rename(const std::string& idOrName, const std::string& newName) {
  const auto found = Find(idOrName);
  if (!found) return Result<>::Fail("No Clip " + Quoted(idOrName) + ".");
  const std::string trimmed = Trimmed(newName);
  if (const auto problem = NameProblem(trimmed, &*found)) return Result<>::Fail(*problem);
  const auto position = std::find(clips_.begin(), clips_.end(), *found);
  position->Name = trimmed;
  const Result<> saved = Save();
  if (!saved.Ok()) *position = *found;
  return saved;
}

Result<ClipInfo> ClipLibrary::Import(const std::filesystem::path& source, const std::string& name,
                                     std::int32_t frameCount, const DateTimeOffset& created) {
  if (const auto existing = Find(name); existing && EqualsIgnoringAsciiCase(existing->Name, name)) {
    return Result<ClipInfo>::Fail("There is already a Clip called " + Quoted(existing->Name) + ".");
  }
  const std::string fileName = NewFileName(source.extension().string());
  const std::filesystem::path copy = folder_ / fileName;
  try {
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::none);
  } catch (const std::filesystem::filesystem_error& error) {
    return Result<ClipInfo>::Fail("Could not copy " + source.string() +
                                  " into the Clip Library: " + error.code().message());
  }
  Result<ClipInfo> added = Add(name, fileName, frameCount, created);
  if (!added.Ok()) {
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
  }
  return added;
}

Result<> ClipLibrary::Remove(const std::string& idOrName) {
  const auto found = Find(idOrName);
  if (!found) return Result<>::Fail("No Clip " + Quoted(idOrName) + ".");
  const std::filesystem::path path = PathOf(*found);
  // The file is moved aside first and deleted only once the index no longer lists it, so that
  // a failed save can put it back.
  const std::filesystem::path aside = folder_ / (".removing-" + NewFileName(""));
  bool moved = false;
  try {
    moved = MoveNoReplaceIfPresent(path, aside);
  } catch (const PlatformError& error) {
    return Result<>::Fail("Could not delete " + path.string() + ": " + SystemMessage(error.Code()));
  }
  const auto position = std::find(clips_.begin(), clips_.end(), *found);
  const auto index = position - clips_.begin();
  clips_.erase(position);
  if (const Result<> saved = Save(); !saved.Ok()) {
    clips_.insert(clips_.begin() + index, *found);
    if (moved) MoveNoReplace(aside, path);
    return saved;
  }
  std::error_code ignored;
  if (moved) std::filesystem::remove(aside, ignored);
  return Result<>::Success();
}

Result<> ClipLibrary::Save() const {
  auto entries = std::make_shared<std::vector<std::optional<ClipInfo>>>(clips_.begin(), clips_.end());
  return JsonFile::Save(IndexPath(), IndexFile{1, std::move(entries)}, CoreJson.Describe<IndexFile>());
}

std::string ClipLibrary::NewFileName(std::string_view extension) {
  return NewGuid().ToDigits() + std::string(extension);
}

std::optional<std::string> ClipLibrary::CheckLength(std::int32_t frameCount) {
  if (frameCount >= kMinimumFrames) return std::nullopt;
  return "The Clip is too short: " + std::to_string(std::max(frameCount, 0)) + " frames, and a Clip needs at least " +
         std::to_string(kMinimumFrames) + " (1 s).";
}

}  // namespace pelmorant
