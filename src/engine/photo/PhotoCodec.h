#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "model/photo/PhotoOutput.h"
#include "model/photo/PhotoPixels.h"
#include "platform/picture/PictureCodec.h"

namespace pelmorant::PhotoCodec {

// Turns picture files into PhotoPixels (full size, straight BGRA, sRGB, turned upright by its
// EXIF orientation) and PhotoPixels into PNG, JPEG or WebP files. Blocking and stateless: the
// imaging service runs it on the thread pool; any number of calls may run at once.

// Decodes the first frame of the picture file at `path`, chosen by its contents. Throws
// PlatformError when the file is missing or unreadable, PictureError when it is no regular file,
// no picture of a known format, damaged, or over the pixel cap, InvalidDataError when the decoder
// returned a wrong number of bytes.
PhotoPixels Decode(const std::filesystem::path& path);

// Decodes the picture file held in `file`; `name` names it in messages. Throws as Decode.
PhotoPixels Decode(std::span<const std::uint8_t> file, std::string_view name);

// How a still is read: the picture codec's decoder (path, pixel cap, the side a JPEG may be
// reduced to), or a stand-in that watches it.
using StillDecoder = std::function<StillPicture(const std::filesystem::path&, std::int64_t, std::int32_t)>;
StillPicture DecodeStill(const std::filesystem::path& path, std::int64_t pixelCap, std::int32_t reduceToSide);

// The picture upright and at most `height` rows high, its shape kept: a JPEG decoded at the
// smallest of its decoder's reductions that leaves both sides at least that long, any picture
// still taller resampled down. Throws as Decode.
PhotoPixels DecodeAtHeight(const std::filesystem::path& path, std::int32_t height,
                           const StillDecoder& decode = DecodeStill);

// Quality as the encoders take it: 0 or less becomes 1, more than 100 becomes 100.
std::int32_t ClampQuality(std::int32_t quality);

// The whole encoded file: Jpeg and Webp at the clamped quality, Png (and any other format value)
// ignoring it. Throws std::runtime_error when an encoder fails.
std::vector<std::uint8_t> Encode(const PhotoPixels& pixels, PhotoFormat format, std::int32_t quality);

// A WebP file: lossy below quality 100, lossless at 100. Throws std::runtime_error with "The WebP
// encoder failed to take the picture." or "The WebP encoder failed to write the WebP.".
std::vector<std::uint8_t> EncodeWebp(const PhotoPixels& pixels, std::int32_t quality);

}  // namespace pelmorant::PhotoCodec
