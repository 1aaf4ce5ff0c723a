#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// The shape the crop tool keeps.
enum class CropAspect : std::int32_t { Free = 0, Square = 1, Widescreen = 2, Standard = 3 };

template <>
struct EnumMembers<CropAspect> {
  static constexpr std::pair<CropAspect, std::string_view> All[] = {{CropAspect::Free, "Free"},
                                                                    {CropAspect::Square, "Square"},
                                                                    {CropAspect::Widescreen, "Widescreen"},
                                                                    {CropAspect::Standard, "Standard"}};
};

namespace CropAspects {

// Width over height: Square 1, Widescreen 16/9, Standard 4/3; none for Free and any other value.
std::optional<double> Ratio(CropAspect aspect);

}  // namespace CropAspects

}  // namespace pelmorant
