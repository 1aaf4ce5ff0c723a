#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/photo/PhotoSession.h"

namespace pelmorant {

// The loaded area removal model: fills a painted area of a picture from its surroundings.
class AreaRemover final : public PhotoSession {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Loads the model file on `pool`, which runs every later job too and must outlive them.
  static Task<std::unique_ptr<AreaRemover>> LoadAsync(std::filesystem::path model, IExecutor& pool);

  // New BGRA bytes of the same size in which only painted pixels (non-zero mask bytes) near the
  // painted area changed; the picture itself, without running the model, when nothing is painted.
  Task<std::shared_ptr<const Bytes>> RemoveAsync(std::shared_ptr<const Bytes> picture, std::int32_t width,
                                                 std::int32_t height, std::shared_ptr<const Bytes> mask);

 private:
  friend class PhotoSession;
  using PhotoSession::PhotoSession;
};

}  // namespace pelmorant
