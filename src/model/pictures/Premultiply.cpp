#include "model/pictures/Premultiply.h"

namespace pelmorant {

void Premultiply(std::span<std::uint8_t> bgra) {
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    const std::uint32_t alpha = bgra[i + 3];
    for (std::size_t lane = 0; lane < 3; ++lane) {
      bgra[i + lane] = static_cast<std::uint8_t>((bgra[i + lane] * alpha + 127) / 255);
    }
  }
}

}  // namespace pelmorant
