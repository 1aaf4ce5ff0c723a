/*
 * Decides whether a path can be used as video or as sound, and words the refusal when it is
 * neither. Probe first rules out what is not a regular file, then reads the container's facts once
 * and tries them as video and, failing that, as sound. Each attempt that fails may leave an FFmpeg
 * code; RefusalFor turns the codes into one reason, while their descriptions form the detail.
 * ProbeAsync runs the same check on a pool.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "engine/edit/EditEngine.h"
#include "model/core/RunOffThread.h"
#include "platform/ffmpeg/DecodedStream.h"
#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/MediaFacts.h"

namespace pelmorant {
namespace {

constexpr const char* kProbeNotThere = "the file is not there";
constexpr const char* kProbeNotAllowed = "Pelmorant is not allowed to read it";
constexpr const char* kProbeNoCodec = "its format needs a codec this PC does not have";
constexpr const char* kProbeNotPlayable = "it is not a video or sound file Pelmorant can play";

// The facts of the file, or the FFmpeg code of why its container could not be read.
struct ProbedFacts {
  MediaFacts Facts;
  int Error = 0;
};

// Only MediaOpenError becomes a code here; another exception from the reader leaves Probe as it
// is. With a nonzero Error the facts are default values and must not be used.
ProbedFacts ReadProbedFacts(const std::filesystem::path& path) {
  try {
    return {ReadMediaFacts(path), 0};
  } catch (const MediaOpenError& error) {
    return {{}, error.Code()};
  }
}

// The container's length when it was read rather than guessed from the bit rate.
TimeSpan KnownLength(const MediaFacts& facts) { return TimeSpan(facts.DurationIsEstimate ? 0 : facts.Duration); }

}  // namespace

// The order of the tests is the priority, not the order of the codes: a missing decoder for the
// video and a permission error for the sound give the permission reason. An empty list gives the
// general one.
std::string EditEngine::RefusalFor(const std::vector<int>& codes) {
  const auto any = [&codes](MediaErrorKind kind) {
    return std::any_of(codes.begin(), codes.end(), [kind](int code) { return MediaErrorKindOf(code) == kind; });
  };
  if (any(MediaErrorKind::NotAllowed)) return kProbeNotAllowed;
  if (any(MediaErrorKind::NoCodec)) return kProbeNoCodec;
  return kProbeNotPlayable;
}

FootageProbe EditEngine::Probe(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload reports a failed lookup through the status instead of throwing. It
  // follows symbolic links, so a link is judged by its target and a dangling one counts as not
  // there.
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return FootageProbe::Refused(kProbeNotThere, std::nullopt);
  if (std::filesystem::is_directory(status)) {
    return FootageProbe::Refused(
        "it cannot be opened (" + std::make_error_code(std::errc::is_a_directory).message() + ")", std::nullopt);
  }
  if (!std::filesystem::is_regular_file(status)) {
    return FootageProbe::Refused("it cannot be opened (it is not a regular file)", std::nullopt);
  }
  const ProbedFacts probed = ReadProbedFacts(path);
  const MediaFacts& facts = probed.Facts;
  // As video: a picture stream that is no cover picture and no still picture.
  int videoError = probed.Error;
  // A picture stream without a positive size leaves videoError at 0, so the outcome then rests on
  // the sound alone.
  if (!videoError && facts.HasVideo && !facts.IsStill) {
    if (!facts.VideoDecodable) {
      videoError = NoDecoderError();
    } else if (facts.Width > 0 && facts.Height > 0) {
      // A quarter turn swaps the sides: 1920 x 1080 stored with rotation 90 is reported as 1080 x
      // 1920.
      const bool turned = facts.Rotation == 90 || facts.Rotation == 270;
      FootageProbe video;
      video.Length = KnownLength(facts);
      video.Width = turned ? facts.Height : facts.Width;
      video.Height = turned ? facts.Width : facts.Height;
      video.HasSound = facts.HasAudio;
      return video;
    }
  }
  // As sound.
  int soundError = probed.Error;
  if (!soundError) {
    if (!facts.HasAudio) {
      soundError = NoStreamError();
    } else if (!facts.AudioDecodable) {
      soundError = NoDecoderError();
    } else if (const TimeSpan length = KnownLength(facts); length > TimeSpan::zero()) {
      FootageProbe sound;
      sound.Length = length;
      sound.HasSound = true;
      return sound;
    } else {
      // The stream can be decoded here, so there is no FFmpeg code to describe and the detail is
      // given as plain text.
      return FootageProbe::Refused(kProbeNotPlayable, "no length");
    }
  }
  std::vector<int> codes;
  // An unreadable container puts the same code in both variables; the search keeps it from being
  // described twice.
  for (const int code : {videoError, soundError}) {
    if (code && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  std::string detail;
  for (const int code : codes) detail += (detail.empty() ? "" : "; ") + FfmpegDescription(code);
  return FootageProbe::Refused(RefusalFor(codes), detail);
}

// The path is taken by value because the work may outlive the caller's statement. The pool is held
// by reference and has to live until the task has finished.
Task<FootageProbe> EditEngine::ProbeAsync(std::filesystem::path path, IExecutor& pool) {
  std::function<FootageProbe()> work = [path = std::move(path)] { return Probe(path); };
  Task<FootageProbe> probing = RunOffThread<FootageProbe>(pool, pool, std::move(work));
  co_return co_await std::move(probing);
}

}  // namespace pelmorant
