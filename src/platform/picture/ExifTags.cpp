#include <libexif/exif-data.h>

#include <cstring>
#include <vector>

#include "platform/picture/StillDecoders.h"

namespace pelmorant {

std::int32_t ExifOrientationOf(std::span<const std::uint8_t> exif) {
  // libexif finds the block after "Exif\0\0" or in a JPEG's APP1 marker; a bare TIFF block
  // (as PNG and WebP chunks may hold it) gets the header put in front.
  static constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  std::vector<std::uint8_t> framed;
  const bool bareTiff =
      exif.size() >= 4 && (std::memcmp(exif.data(), "II*", 3) == 0 || std::memcmp(exif.data(), "MM\0*", 4) == 0);
  if (bareTiff) {
    framed.assign(std::begin(kExifHeader), std::end(kExifHeader));
    framed.insert(framed.end(), exif.begin(), exif.end());
    exif = framed;
  }
  ExifData* data = exif_data_new_from_data(exif.data(), static_cast<unsigned>(exif.size()));
  if (data == nullptr) return 1;
  std::int32_t orientation = 1;
  if (ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION);
      entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1) {
    const ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(data));
    if (value >= 1 && value <= 8) orientation = value;
  }
  exif_data_unref(data);
  return orientation;
}

}  // namespace pelmorant
