#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/core/Result.h"
#include "model/edit/Project.h"

namespace pelmorant::Timeline {

// A new unmuted track after the last track of its kind; without one, a video track goes to the
// front and an audio track to the end. Never fails. Replaces the tracks.
Result<Project> AddTrack(const Project& project, TrackKind kind);

// Removes the track and the segments on it (their partners elsewhere stay). Replaces the
// tracks, the segments and the links.
Result<Project> RemoveTrack(const Project& project, std::string_view trackId);

// Sets the track's Muted. Replaces the tracks.
Result<Project> Mute(const Project& project, std::string_view trackId, bool muted);

// Sets the volume (0 to 2) of the selected segments on audio tracks. Replaces the segments.
Result<Project> SetVolume(const Project& project, std::span<const std::string> selectedIds, double volume);

}  // namespace pelmorant::Timeline
