#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/time/TimeSpan.h"

namespace pelmorant {

// The pacing of the pictures a host sends to its guests: at most one every 0.2 s, an unchanged
// screen not again, and "aspect" in front whenever the size changed or a guest needs it. Pure:
// the picture thread calls it under its lock with the time of its own monotonic clock.
class MarkupPictures {
 public:
  // What an offer gives: whether the picture is taken, and the "aspect" message to send first.
  struct Outcome {
    bool Taken = false;
    std::optional<std::string> Aspect;
  };

  // The encoded picture's size: a width above 1,280 is brought down to 1,280, the height in
  // proportion (rounded, halves to even, at least 1).
  struct Size {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };

  static constexpr std::int32_t kMaxWidth = 1280;
  static constexpr TimeSpan kInterval = TimeSpan(2'000'000);

  explicit MarkupPictures(float scale) : Scale(scale) {}

  // True when no picture was taken yet or the last one is at least 0.2 s old.
  bool Due(TimeSpan now) const;
  // Takes straight BGRA `pixels` of `width` x `height` unless too early, empty or unchanged;
  // copies them into LastPixels, allocating only when the size changes.
  Outcome Offer(std::span<const std::byte> pixels, std::int32_t width, std::int32_t height, TimeSpan now);
  // Offer without the copy: a taken picture's buffer becomes LastPixels, and `pixels` gets the
  // buffer LastPixels had (its contents left as they were); a refused one keeps its buffer.
  Outcome OfferKept(std::vector<std::byte>& pixels, std::int32_t width, std::int32_t height, TimeSpan now);
  // The last picture did not reach the guests: the next offer is taken even when unchanged and
  // carries "aspect".
  void NotSent();

  static Size TargetSize(std::int32_t width, std::int32_t height);

  // The raw pixels of the last picture taken, when HasLastPixels; the buffer is reused.
  std::vector<std::byte> LastPixels;
  bool HasLastPixels = false;
  float Scale = 1;
  bool Force = false;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::optional<TimeSpan> LastAt;

 private:
  // Decides an offer and, when it is taken, stores all but the pixels; `same` is how many bytes
  // at the front already equal LastPixels.
  Outcome Judge(std::span<const std::byte> pixels, std::int32_t width, std::int32_t height, TimeSpan now,
                std::size_t& same);
};

}  // namespace pelmorant
