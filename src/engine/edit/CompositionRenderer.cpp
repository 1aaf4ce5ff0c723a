#include "engine/edit/CompositionRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/edit/SoundPiece.h"
#include "model/frames/Nv12Over.h"
#include "model/screen/ScreenRecordingSize.h"
#include "model/time/Ticks.h"
#include "platform/ffmpeg/VideoFrameReader.h"

namespace pelmorant {
namespace {

constexpr std::uint8_t kRendererBlackLuma = 16;
constexpr std::uint8_t kRendererNeutralChroma = 128;

// The readers of one layer, one per file, so that two pieces of a file seek in one reader.
using LayerReaders = std::map<std::filesystem::path, std::unique_ptr<VideoFrameReader>>;

VideoFrameReader& ReaderFor(LayerReaders& readers, const std::filesystem::path& path) {
  auto& reader = readers[path];
  if (!reader) reader = std::make_unique<VideoFrameReader>(path);
  return *reader;
}

std::int64_t SampleAt(TimeSpan time) {
  return (time.count() * CompositionRenderer::kSampleRate + kTicksPerSecond / 2) / kTicksPerSecond;
}

// An even size of at least 2 that holds `value` pixels.
std::int32_t EvenCover(std::int32_t value) { return std::max(2, (value + 1) & ~1); }

}  // namespace

struct CompositionRenderer::State {
  EditComposition Composition;
  PixelSize Output;
  LayerReaders MainReaders;
  std::vector<LayerReaders> OverlayReaders;
  std::vector<std::unique_ptr<SoundPiece>> Sounds;
  Nv12Image Overlay{2, 2};

  void DrawMain(TimeSpan time, Nv12Image& frame) {
    TimeSpan clipStart{};
    for (const CompositionClip& clip : Composition.Clips) {
      const TimeSpan clipEnd = clipStart + clip.Length;
      if (time < clipEnd) {
        if (clip.Source) DrawSource(*clip.Source, time - clipStart, frame);
        return;
      }
      clipStart = clipEnd;
    }
  }

  void DrawSource(const CompositionSource& source, TimeSpan into, Nv12Image& frame) {
    VideoFrameReader& reader = ReaderFor(MainReaders, source.Path);
    if (!reader.MoveTo((source.StartTrim + into).count())) return;
    const auto place = ScreenRecordingSize::Letterbox({reader.DisplayWidth(), reader.DisplayHeight()}, Output);
    if (!place) return;
    const auto luma = frame.Luma();
    const auto chroma = frame.Chroma();
    reader.DrawNv12(luma.data(), Output.Width, chroma.data(), Output.Width, place->X, place->Y, place->Width,
                    place->Height);
  }

  // The place scaled from the composition's frame to the output.
  PixelRect Scaled(const PixelRect& place) const {
    const PixelSize frame = Composition.FrameSize;
    if (frame.Width <= 0 || frame.Height <= 0 || frame == Output) return place;
    const double sx = double(Output.Width) / frame.Width;
    const double sy = double(Output.Height) / frame.Height;
    return {std::int32_t(std::lround(place.X * sx)), std::int32_t(std::lround(place.Y * sy)),
            std::int32_t(std::lround(place.Width * sx)), std::int32_t(std::lround(place.Height * sy))};
  }

  void DrawOverlays(TimeSpan time, Nv12Image& frame) {
    for (std::size_t layer = 0; layer < Composition.OverlayLayers.size(); ++layer) {
      for (const CompositionOverlay& overlay : Composition.OverlayLayers[layer]) {
        if (time < overlay.Delay || time >= overlay.Delay + overlay.Source.Length()) continue;
        const PixelRect place = Scaled(overlay.Place);
        const int weight = int(std::lround(std::clamp(overlay.Opacity, 0.0, 1.0) * 256));
        if (place.Width < 1 || place.Height < 1 || weight == 0) continue;
        VideoFrameReader& reader = ReaderFor(OverlayReaders[layer], overlay.Source.Path);
        if (!reader.MoveTo((overlay.Source.StartTrim + time - overlay.Delay).count())) continue;
        const std::int32_t width = EvenCover(place.Width);
        const std::int32_t height = EvenCover(place.Height);
        if (Overlay.Width() != width || Overlay.Height() != height) Overlay = Nv12Image(width, height);
        reader.DrawNv12(Overlay.Luma().data(), width, Overlay.Chroma().data(), width, 0, 0, width, height);
        Nv12Over::Blend(Overlay.View(), place.Width, place.Height, place.X, place.Y, weight, frame);
      }
    }
  }
};

CompositionRenderer::CompositionRenderer(EditComposition composition, PixelSize output)
    : state_(std::make_unique<State>()) {
  if (output.Width < 2 || output.Width % 2 != 0) throw std::invalid_argument("output");
  if (output.Height < 2 || output.Height % 2 != 0) throw std::invalid_argument("output");
  state_->Output = output;
  state_->OverlayReaders.resize(composition.OverlayLayers.size());
  for (const CompositionAudio& audio : composition.AudioTracks) {
    state_->Sounds.push_back(std::make_unique<SoundPiece>(audio.Source.Path));
  }
  state_->Composition = std::move(composition);
}

CompositionRenderer::~CompositionRenderer() = default;

PixelSize CompositionRenderer::OutputSize() const { return state_->Output; }

void CompositionRenderer::RenderPicture(TimeSpan time, Nv12Image& frame) {
  if (frame.Width() != state_->Output.Width || frame.Height() != state_->Output.Height) {
    throw std::invalid_argument("frame");
  }
  std::fill(frame.Luma().begin(), frame.Luma().end(), kRendererBlackLuma);
  std::fill(frame.Chroma().begin(), frame.Chroma().end(), kRendererNeutralChroma);
  state_->DrawMain(time, frame);
  state_->DrawOverlays(time, frame);
}

void CompositionRenderer::RenderSound(std::int64_t first, std::span<float> samples) {
  std::fill(samples.begin(), samples.end(), 0.0f);
  const std::int64_t frames = std::int64_t(samples.size() / kChannels);
  const auto& tracks = state_->Composition.AudioTracks;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const CompositionAudio& track = tracks[i];
    const std::int64_t start = SampleAt(track.Delay);
    const std::int64_t end = start + SampleAt(track.Source.Length());
    const std::int64_t from = std::max(first, start);
    const std::int64_t to = std::min(first + frames, end);
    if (from >= to) continue;
    const std::int64_t source = SampleAt(track.Source.StartTrim) + (from - start);
    state_->Sounds[i]->AddTo(
        source, float(track.Volume),
        samples.subspan(std::size_t(from - first) * kChannels, std::size_t(to - from) * kChannels));
  }
  for (float& sample : samples) sample = std::clamp(sample, -1.0f, 1.0f);
}

}  // namespace pelmorant
