/*
 * Looks up a crop shape's fixed ratio, if any, in one stateless switch.
 */
#include "model/photo/CropAspect.h"

namespace pelmorant::CropAspects {

std::optional<double> Ratio(CropAspect aspect) {
  switch (aspect) {
    case CropAspect::Square:
      return 1.0;
    case CropAspect::Widescreen:
      // Floating-point operands keep the fraction; integer 16 / 9 would give 1.
      return 16.0 / 9.0;
    case CropAspect::Standard:
      return 4.0 / 3.0;
    default:
      return std::nullopt;
  }
}

}  // namespace pelmorant::CropAspects
