#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/Result.h"
#include "model/faces/FaceCue.h"
#include "model/json/JsonRecordFwd.h"

namespace pelmorant {

// The pose a pet idles in, and where actions start and end unless they say otherwise.
inline constexpr const char* kRestPose = "rest";

// One clip of a pet's idle or of one of its actions, named as it is commanded.
struct PetClipFile {
  std::optional<std::string> Name;
  // A plain file name in the manifest's folder.
  std::optional<std::string> File;
  double DurationMs = 0;
  // The pose the pet must be in for the action to start, and the pose it ends in.
  std::optional<std::string> From = kRestPose;
  std::optional<std::string> To = kRestPose;
  // Starts at once instead of waiting for the playing loop's next exit point.
  bool Interrupts = false;

  // For logs.
  std::string ToString() const;

  friend bool operator==(const PetClipFile& a, const PetClipFile& b);
};

// One further loop of a pet, showing it in a pose.
struct PetLoopFile {
  std::optional<std::string> Name;
  std::optional<std::string> File;
  double DurationMs = 0;
  // Milliseconds from the loop's start at which it may hand over to something else.
  std::shared_ptr<const std::vector<double>> ExitsMs;
  std::optional<std::string> Pose = kRestPose;

  // For logs.
  std::string ToString() const;

  friend bool operator==(const PetLoopFile& a, const PetLoopFile& b);
};

// Where a pet's feet are, in pixels of its canvas.
struct PetFeet {
  double X = 0;
  double Y = 0;

  // For logs.
  std::string ToString() const;

  friend bool operator==(const PetFeet& a, const PetFeet& b);
};

// A pet's manifest "pet.json": its canvas, clips, exit points, face-cue reactions and feet.
// Lists and maps compare by identity. After a successful Load no list entry is none.
struct PetManifest {
  std::optional<std::string> Name;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // The loop shown at rest; always the pet's first loop, at pose "rest".
  std::optional<PetClipFile> Idle;
  std::shared_ptr<const std::vector<double>> IdleExitsMs;
  std::shared_ptr<const std::vector<std::optional<PetClipFile>>> Actions;
  // Face cue name ("smile", "openMouth") to action name; null for none.
  std::shared_ptr<const std::map<std::string, std::string>> Reactions;
  // Null when the document left them out.
  std::shared_ptr<const std::vector<std::optional<PetLoopFile>>> Loops;
  std::optional<PetFeet> Feet;
  // The full path of the folder holding the manifest; set by Load, never stored.
  std::string Folder;

  // Reads and checks the manifest at `path`; the failure is the user-facing sentence. Does
  // not look at the clip files.
  static Result<PetManifest> Load(const std::filesystem::path& path);

  // True for a path whose extension is ".json" in any case: an overlay picture that is a pet.
  static bool IsPet(const std::filesystem::path& path);

  // The clip's file beside the manifest.
  std::filesystem::path PathOf(const PetClipFile& clip) const;
  std::filesystem::path PathOf(const PetLoopFile& loop) const;

  // "smile" or "openMouth", as pet.json names a face cue.
  static std::string CueName(FaceCue cue);

  // Whether the document's root object has a member `name` (any case) that is null.
  static bool HasNull(std::string_view json, std::string_view name);

  // The first broken rule as a sentence fragment, or none.
  static std::optional<std::string> Problem(const PetManifest& manifest, bool loopsNull);

  // Exit points must start at exactly 0 and rise strictly inside the duration.
  static std::optional<std::string> ExitsProblem(const std::string& what, const std::vector<double>* exits,
                                                 double durationMs);

  // For logs; lists and maps show their sizes.
  std::string ToString() const;

  friend bool operator==(const PetManifest& a, const PetManifest& b);
};

const JsonRecord<PetClipFile>& DescribeJson(JsonTag<PetClipFile>);
const JsonRecord<PetLoopFile>& DescribeJson(JsonTag<PetLoopFile>);
const JsonRecord<PetFeet>& DescribeJson(JsonTag<PetFeet>);
const JsonRecord<PetManifest>& DescribeJson(JsonTag<PetManifest>);

}  // namespace pelmorant
