#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "model/core/PixelRect.h"
#include "model/core/PixelSize.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// A piece of a media file: the file from StartTrim to its end less EndTrim.
struct CompositionSource {
  std::filesystem::path Path;
  // The file's whole duration.
  TimeSpan OriginalDuration{};
  TimeSpan StartTrim{};
  TimeSpan EndTrim{};

  // OriginalDuration - StartTrim - EndTrim, never below zero.
  TimeSpan Length() const;
  friend bool operator==(const CompositionSource&, const CompositionSource&) = default;
};

// A piece of the main picture: a file's picture, or opaque black without a source.
struct CompositionClip {
  std::optional<CompositionSource> Source;
  TimeSpan Length{};
  friend bool operator==(const CompositionClip&, const CompositionClip&) = default;
};

// A picture over the main one: stretched into Place (frame pixels) at Opacity, from Delay on.
struct CompositionOverlay {
  CompositionSource Source;
  PixelRect Place;
  double Opacity = 1.0;
  TimeSpan Delay{};
  friend bool operator==(const CompositionOverlay&, const CompositionOverlay&) = default;
};

// Sound from a file's first audio stream, heard from Delay on at Volume.
struct CompositionAudio {
  CompositionSource Source;
  TimeSpan Delay{};
  double Volume = 1.0;
  friend bool operator==(const CompositionAudio&, const CompositionAudio&) = default;
};

// What a project renders to: the main pictures one after the other, layers of pictures over
// them (later layers on top) and the sound tracks mixed under them, in a frame of FrameSize.
struct EditComposition {
  PixelSize FrameSize;
  std::vector<CompositionClip> Clips;
  std::vector<std::vector<CompositionOverlay>> OverlayLayers;
  std::vector<CompositionAudio> AudioTracks;

  // The sum of the clips' lengths.
  TimeSpan Duration() const;
  friend bool operator==(const EditComposition&, const EditComposition&) = default;
};

}  // namespace pelmorant
