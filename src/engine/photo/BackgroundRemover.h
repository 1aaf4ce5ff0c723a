#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/photo/PhotoSession.h"

namespace pelmorant {

// The loaded background removal model: makes a picture's background transparent.
class BackgroundRemover final : public PhotoSession {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Loads the model file on `pool`, which runs every later job too and must outlive them.
  static Task<std::unique_ptr<BackgroundRemover>> LoadAsync(std::filesystem::path model, IExecutor& pool);

  // New BGRA bytes of the same size: the picture with the model's matte as its alpha. The model's
  // first input and first output are used, whatever their names.
  Task<std::shared_ptr<const Bytes>> RemoveAsync(std::shared_ptr<const Bytes> picture, std::int32_t width,
                                                 std::int32_t height);

 private:
  friend class PhotoSession;
  using PhotoSession::PhotoSession;
};

}  // namespace pelmorant
