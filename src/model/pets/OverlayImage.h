#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Points.h"
#include "model/faces/FaceCue.h"

namespace pelmorant {

// One rendered overlay picture: premultiplied BGRA (blue, green, red, alpha; colours already
// multiplied by alpha), rows `Stride` bytes apart (at least Width x 4). The pixels compare by
// identity.
struct OverlayBitmap {
  std::shared_ptr<const std::vector<std::uint8_t>> Pixels;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Stride = 0;

  friend bool operator==(const OverlayBitmap&, const OverlayBitmap&) = default;
};

struct PetLoopImage;
struct PetActionImage;

// What rendering an overlay gives: its frames at the overlay's size with one delay each, and
// for a pet every other clip with the manifest's exits, poses, face reactions and feet. Lists
// and maps compare by identity.
struct OverlayImage {
  std::shared_ptr<const std::vector<OverlayBitmap>> Frames;
  // Milliseconds per frame as the file gives them (0 when it has none).
  std::shared_ptr<const std::vector<std::int32_t>> DelaysMs;
  std::shared_ptr<const std::vector<double>> IdleExitsMs = std::make_shared<const std::vector<double>>();
  std::string IdleName = "idle";
  std::shared_ptr<const std::vector<PetLoopImage>> Loops = std::make_shared<const std::vector<PetLoopImage>>();
  std::shared_ptr<const std::vector<PetActionImage>> Actions = std::make_shared<const std::vector<PetActionImage>>();
  std::shared_ptr<const std::map<FaceCue, std::string>> Reactions =
      std::make_shared<const std::map<FaceCue, std::string>>();
  // Where the pet's feet are, in overlay pixels.
  std::optional<PointF> Feet;

  // An image of these frames and delays with no pet members.
  static OverlayImage FromFrames(std::vector<OverlayBitmap> frames, std::vector<std::int32_t> delaysMs) {
    OverlayImage image;
    image.Frames = std::make_shared<const std::vector<OverlayBitmap>>(std::move(frames));
    image.DelaysMs = std::make_shared<const std::vector<std::int32_t>>(std::move(delaysMs));
    return image;
  }

  // True for a pet's image: it has loops or actions.
  bool IsPet() const { return !Loops->empty() || !Actions->empty(); }

  friend bool operator==(const OverlayImage&, const OverlayImage&) = default;
};

// One loop of a rendered pet.
struct PetLoopImage {
  std::string Name;
  OverlayImage Clip;
  std::shared_ptr<const std::vector<double>> ExitsMs;
  std::string Pose;

  friend bool operator==(const PetLoopImage&, const PetLoopImage&) = default;
};

// One action of a rendered pet.
struct PetActionImage {
  std::string Name;
  OverlayImage Clip;
  std::string From;
  std::string To;
  bool Interrupts = false;

  friend bool operator==(const PetActionImage&, const PetActionImage&) = default;
};

}  // namespace pelmorant
