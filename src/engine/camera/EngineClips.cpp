// The Clip Library's operations in the engine: under the API lock, with the tick lock taken
// only for the short swap of the selected Clip.
#include <filesystem>

#include "engine/camera/PelmorantEngine.h"
#include "engine/clips/ClipDecoder.h"
#include "model/text/Quoted.h"
#include "model/text/TextChecks.h"
#include "model/time/DateTimeOffset.h"
#include "model/time/TimeProvider.h"

namespace pelmorant {

namespace {

constexpr const char* kSwitchToLiveFirst = "Switch to Live before selecting another Clip.";

std::string NoClip(const std::string& nameOrId) { return "No Clip " + Quoted(nameOrId) + "."; }

}  // namespace

DateTimeOffset PelmorantEngine::LocalNow() { return SystemTimeProvider().LocalNow(); }

std::optional<std::string> PelmorantEngine::LibraryRefusal() const {
  if (shuttingDown_) return "Pelmorant is shutting down.";
  if (!library_) return "The Clip Library is unavailable: " + libraryFailure_;
  return std::nullopt;
}

std::optional<std::string> PelmorantEngine::LibraryLoadFailure() {
  MutexLock api(apiLock_);
  return library_ ? std::nullopt : std::optional<std::string>(libraryFailure_);
}

std::vector<ClipInfo> PelmorantEngine::Clips() {
  MutexLock api(apiLock_);
  return library_ ? library_->Clips() : std::vector<ClipInfo>();
}

Result<ClipInfo> PelmorantEngine::SelectClip(const std::string& nameOrId) {
  MutexLock api(apiLock_);
  if (const auto refusal = LibraryRefusal()) return Result<ClipInfo>::Fail(*refusal);
  const std::optional<ClipInfo> clip = library_->Find(nameOrId);
  if (!clip) return Result<ClipInfo>::Fail(NoClip(nameOrId));
  if (State() != SwitchState::Live) return Result<ClipInfo>::Fail(kSwitchToLiveFirst);

  const std::filesystem::path path = library_->PathOf(*clip);
  std::int32_t frameCount = clip->FrameCount.value_or(0);
  if (!clip->FrameCount) {
    const Result<std::int32_t> counted = ClipDecoder::CountFrames(path);
    if (!counted.Ok()) return Result<ClipInfo>::Fail(*counted.Error());
    frameCount = counted.Value();
  }
  Result<std::unique_ptr<ClipPlayer>> opened = ClipPlayer::Open(path, frameCount, options_.ClipLoopFadeFrames);
  if (!opened.Ok()) return Result<ClipInfo>::Fail(*opened.Error());

  bool selected = false;
  const std::unique_ptr<ClipPlayer> replaced = tick_.SelectWhileLive(std::move(opened).Value(), *clip, selected);
  if (replaced) replaced->Dispose();
  if (!selected) return Result<ClipInfo>::Fail(kSwitchToLiveFirst);
  SaveSettings();
  return Result<ClipInfo>::Success(*clip);
}

Result<ClipInfo> PelmorantEngine::ImportClip(const std::filesystem::path& path,
                                             const std::optional<std::string>& name) {
  const std::filesystem::path source = std::filesystem::absolute(path);
  const Result<std::int32_t> counted = ClipDecoder::CountFrames(source);
  if (!counted.Ok()) return Result<ClipInfo>::Fail("Not imported: " + *counted.Error());
  if (const auto tooShort = ClipLibrary::CheckLength(counted.Value())) {
    return Result<ClipInfo>::Fail("Not imported: " + *tooShort);
  }

  MutexLock api(apiLock_);
  if (const auto refusal = LibraryRefusal()) return Result<ClipInfo>::Fail(*refusal);
  const std::string clipName(TrimWhiteSpace(name.value_or(source.stem().string())));
  return library_->Import(source, clipName, counted.Value(), LocalNow());
}

Result<> PelmorantEngine::RenameClip(const std::string& nameOrId, const std::string& newName) {
  MutexLock api(apiLock_);
  if (const auto refusal = LibraryRefusal()) return Result<>::Fail(*refusal);
  Result<> renamed = library_->Rename(nameOrId, newName);
  if (!renamed.Ok()) return renamed;
  if (const auto entry = library_->Find(newName)) tick_.Renamed(*entry);
  return renamed;
}

Result<> PelmorantEngine::DeleteClip(const std::string& nameOrId) {
  MutexLock api(apiLock_);
  if (const auto refusal = LibraryRefusal()) return Result<>::Fail(*refusal);
  const std::optional<ClipInfo> clip = library_->Find(nameOrId);
  if (!clip) return Result<>::Fail(NoClip(nameOrId));
  bool wasSelected = false;
  Result<std::unique_ptr<ClipPlayer>> taken = tick_.DeselectWhileLive(clip->Id, wasSelected);
  if (!taken.Ok()) return Result<>::Fail(*taken.Error());
  if (wasSelected) {
    if (const std::unique_ptr<ClipPlayer> player = std::move(taken).Value()) player->Dispose();
    SaveSettings();
  }
  return library_->Remove(clip->Id);
}

}  // namespace pelmorant
