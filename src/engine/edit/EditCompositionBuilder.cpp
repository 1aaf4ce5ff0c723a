/*
 * Turns a project into the composition that the preview and the export render. BuildComposition
 * walks the tracks in a fixed order: the first video track becomes the clips, each later one an
 * overlay layer, and the audio tracks come last. One CompositionFiles serves the whole build, so a
 * file used on several tracks is read once. Blank clips fill the main track up to the timeline's
 * length, so a project without video tracks still gets one blank clip under its sound.
 */
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/edit/EditEngine.h"
#include "model/core/RunOffThread.h"
#include "model/edit/TimeSums.h"
#include "model/edit/Timeline.h"
#include "platform/ffmpeg/DecodedStream.h"
#include "platform/ffmpeg/FfmpegError.h"
#include "platform/ffmpeg/MediaFacts.h"

namespace pelmorant {
namespace {

// Opens each footage file of one build once, however many segments use it.
class CompositionFiles {
 public:
  // Keeps a reference, so the project must outlive this object.
  explicit CompositionFiles(const Project& project) : project_(project) {}

  // The segment's footage with the facts of its file.
  struct Opened {
    // The type is qualified because the member's own name hides it inside the struct.
    const pelmorant::Footage& Footage;
    const MediaFacts& Facts;
  };

  // The facts are cached by path, so two footage entries with the same path share one read. The
  // returned reference stays valid while later files are added, because a std::map doesn't move
  // its elements. A failed read throws before anything is stored.
  Opened Of(const Segment& segment) {
    const Footage* footage = Timeline::FindFootage(project_, segment.FootageId);
    if (!footage) throw std::runtime_error("The project has no footage " + segment.FootageId + ".");
    auto cached = facts_.find(footage->Path);
    if (cached == facts_.end()) cached = facts_.emplace(footage->Path, Read(footage->Path)).first;
    return {*footage, cached->second};
  }

  // The piece of the file that the segment shows.
  CompositionSource SourceOf(const Segment& segment, const MediaFacts& facts, const std::string& path) const {
    // A 10 s file with InPoint 2 s and Length 5 s loses 2 s at its start and 3 s at its end.
    const TimeSpan duration(facts.Duration);
    return {path, duration, segment.InPoint, EditEngine::TrimFromEnd(duration, segment)};
  }

 private:
  static MediaFacts Read(const std::string& path) {
    try {
      return ReadMediaFacts(path);
    } catch (const MediaOpenError& error) {
      throw std::runtime_error("Could not open " + path + ": " + FfmpegMessage(error.Code()));
    }
  }

  const Project& project_;
  std::map<std::string, MediaFacts> facts_;
};

void AddMainTrack(const Project& project, const Track& main, CompositionFiles& files, EditComposition& composition) {
  for (const Segment& segment : Timeline::SegmentsOn(project, main.Id)) {
    const TimeSpan end = composition.Duration();
    // Clips carry no start time, so a gap needs a clip of its own. With pieces at 0-4 s and 6-9 s,
    // a blank clip of 2 s goes between them.
    if (end < segment.Start) composition.Clips.push_back({std::nullopt, segment.Start - end});
    const auto opened = files.Of(segment);
    CompositionSource source = files.SourceOf(segment, opened.Facts, opened.Footage.Path);
    // Asked of the source and not copied from segment.Length, since the file may end before the
    // segment does. It must be read before the source is moved into the clip.
    const TimeSpan length = source.Length();
    composition.Clips.push_back({std::move(source), length});
  }
}

std::vector<CompositionOverlay> OverlayLayerOf(const Project& project, const Track& track, CompositionFiles& files) {
  std::vector<CompositionOverlay> layer;
  for (const Segment& segment : Timeline::SegmentsOn(project, track.Id)) {
    const auto opened = files.Of(segment);
    layer.push_back({files.SourceOf(segment, opened.Facts, opened.Footage.Path), Timeline::PlaceOf(project, segment),
                     segment.Opacity, segment.Start});
  }
  return layer;
}

void AddSoundTrack(const Project& project, const Track& track, CompositionFiles& files, EditComposition& composition) {
  for (const Segment& segment : Timeline::SegmentsOn(project, track.Id)) {
    const auto opened = files.Of(segment);
    // The file is opened before this check, so an unreadable one fails the build even if it would
    // add no sound.
    if (opened.Footage.Kind != FootageKind::Sound && !opened.Facts.HasAudio) continue;
    composition.AudioTracks.push_back({files.SourceOf(segment, opened.Facts, opened.Footage.Path), segment.Start,
                                       Timeline::HeardVolume(project, segment)});
  }
}

}  // namespace

EditComposition EditEngine::BuildComposition(const Project& project) {
  EditComposition composition;
  composition.FrameSize = Timeline::FrameSize(project);
  CompositionFiles files(project);
  const std::vector<Track> videoTracks = Timeline::TracksOf(project, TrackKind::Video);
  if (!videoTracks.empty()) AddMainTrack(project, videoTracks.front(), files, composition);
  // Starts at 1 because the front track has already become the clips.
  for (std::size_t i = 1; i < videoTracks.size(); ++i) {
    composition.OverlayLayers.push_back(OverlayLayerOf(project, videoTracks[i], files));
  }
  // Overlays or sound may run past the main track's last piece; the blank clip covers that rest.
  const TimeSpan length = Timeline::Length(project);
  if (const TimeSpan end = composition.Duration(); end < length)
    composition.Clips.push_back({std::nullopt, length - end});
  for (const Track& track : Timeline::TracksOf(project, TrackKind::Audio)) {
    AddSoundTrack(project, track, files, composition);
  }
  return composition;
}

// The project is taken by value and lives in the coroutine's frame until the work has finished,
// which is why the lambda may refer to it.
Task<EditComposition> EditEngine::BuildCompositionAsync(Project project, IExecutor& worker, IExecutor& back) {
  // The work and the task are named locals: g++ 12 may destroy temporaries of a co_await twice.
  std::function<EditComposition()> work = [&project] { return BuildComposition(project); };
  Task<EditComposition> built = RunOffThread<EditComposition>(worker, back, std::move(work));
  co_return co_await std::move(built);
}

}  // namespace pelmorant
