// Recording Stand-In Clips from the live picture: started and stopped through the API lock; the
// tick state feeds the recording without waiting and discards it when the live picture goes away.
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "engine/camera/PelmorantEngine.h"
#include "engine/clips/ClipDecoder.h"
#include "model/time/Ticks.h"

namespace pelmorant {

namespace {

// "Clip " + the local time as yyyy-MM-dd HH-mm-ss.
std::string DefaultClipName(const DateTimeOffset& now) {
  const CivilTime time = ToCivil(now.Ticks);
  return fmt::format("Clip {:04}-{:02}-{:02} {:02}-{:02}-{:02}", time.Year, time.Month, time.Day, time.Hour,
                     time.Minute, time.Second);
}

}  // namespace

Result<> PelmorantEngine::StartRecording() {
  MutexLock api(apiLock_);
  if (const auto refusal = LibraryRefusal()) return Result<>::Fail(*refusal);
  if (const auto refusal = tick_.RecordingRefusal()) return Result<>::Fail(*refusal);
  std::error_code created;
  std::filesystem::create_directories(ClipsFolder(), created);
  if (created) return Result<>::Fail("Could not create " + ClipsFolder().string() + ": " + created.message());
  Result<std::unique_ptr<ClipRecorder>> started =
      ClipRecorder::Start(ClipsFolder() / ClipLibrary::NewFileName(".mp4"), log_);
  if (!started.Ok()) return Result<>::Fail(*started.Error());
  std::shared_ptr<ClipRecorder> recorder = std::move(started).Value();
  tick_.BeginRecording(recorder);
  log_("Recording with the " + recorder->Encoder() + " encoder.");
  return Result<>::Success();
}

Result<StoppedRecording> PelmorantEngine::StopRecording(const std::optional<std::string>& name) {
  MutexLock api(apiLock_);
  Result<std::shared_ptr<ClipRecorder>> taken = tick_.TakeRecording();
  if (!taken.Ok()) return Result<StoppedRecording>::Fail(*taken.Error());
  const std::shared_ptr<ClipRecorder> recorder = std::move(taken).Value();
  Result<RecordingSummary> stopped = recorder->Stop();
  if (!stopped.Ok()) return Result<StoppedRecording>::Fail(*stopped.Error());
  const RecordingSummary summary = std::move(stopped).Value();
  if (summary.FramesDropped > 0) {
    log_("Recording dropped " + std::to_string(summary.FramesDropped) + " frames: the encoder fell behind.");
  }
  const std::filesystem::path path = summary.Path;
  const Result<std::int32_t> counted = ClipDecoder::CountFrames(path);
  if (!counted.Ok()) {
    return Result<StoppedRecording>::Fail("The recording does not play back: " + *counted.Error() +
                                          " The recording is kept at " + path.string() + ".");
  }
  if (const auto tooShort = ClipLibrary::CheckLength(counted.Value())) {
    std::error_code removed;
    std::filesystem::remove(path, removed);
    if (removed) {
      return Result<StoppedRecording>::Fail(*tooShort +
                                            " Nothing was added, but the recording could not be deleted from " +
                                            path.string() + ": " + removed.message());
    }
    return Result<StoppedRecording>::Fail(*tooShort +
                                          " The recording was deleted; nothing was added to the Clip Library.");
  }
  const DateTimeOffset now = LocalNow();
  if (!library_) {
    return Result<StoppedRecording>::Fail("The Clip Library is unavailable: " + libraryFailure_ +
                                          " The recording is kept at " + path.string() + ".");
  }
  Result<ClipInfo> added =
      library_->Add(name.value_or(DefaultClipName(now)), path.filename().string(), counted.Value(), now);
  if (!added.Ok()) {
    return Result<StoppedRecording>::Fail(*added.Error() + " The recording is kept at " + path.string() + ".");
  }
  return Result<StoppedRecording>::Success(StoppedRecording{std::move(added).Value(), summary});
}

}  // namespace pelmorant
