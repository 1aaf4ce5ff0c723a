#include <webp/demux.h>

#include <memory>
#include <string>

#include "platform/picture/ColourProfile.h"
#include "platform/picture/PictureError.h"
#include "platform/picture/StillDecoders.h"

namespace pelmorant {
namespace {

[[noreturn]] void ThrowUnreadableWebpStill(const std::filesystem::path& path, const std::string& reason) {
  throw PictureError("Could not read the WebP picture " + path.string() + ": " + reason + ".");
}

struct WebpStillDemuxDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};
struct WebpStillDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The bytes of the container's chunk `fourcc`, empty when it has none.
std::span<const std::uint8_t> WebpChunk(WebPDemuxer* demuxer, const char* fourcc) {
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demuxer, fourcc, 1, &chunk)) return {};
  const std::span<const std::uint8_t> bytes(chunk.chunk.bytes, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return bytes;
}

}  // namespace

StillPicture DecodeWebp(std::span<const std::uint8_t> file, const std::filesystem::path& path, std::int64_t pixelCap) {
  const WebPData data{file.data(), file.size()};
  const std::unique_ptr<WebPDemuxer, WebpStillDemuxDeleter> demuxer(WebPDemux(&data));
  if (!demuxer) ThrowUnreadableWebpStill(path, "it is damaged or not a WebP picture");
  StillPicture picture;
  picture.Width = static_cast<std::int32_t>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH));
  picture.Height = static_cast<std::int32_t>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT));
  CheckPixelCap(path, picture.Width, picture.Height, pixelCap);
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) ThrowUnreadableWebpStill(path, "the WebP library is of another version");
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const std::unique_ptr<WebPAnimDecoder, WebpStillDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) ThrowUnreadableWebpStill(path, "it is damaged or not a WebP picture");
  std::uint8_t* pixels = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderHasMoreFrames(decoder.get())) ThrowUnreadableWebpStill(path, "it has no frames");
  if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp)) ThrowUnreadableWebpStill(path, "a frame is damaged");
  picture.Bgra.assign(pixels,
                      pixels + static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * 4);
  if (const auto icc = WebpChunk(demuxer.get(), "ICCP"); !icc.empty()) ColourProfile::ToSrgb(icc, picture.Bgra);
  if (const auto exif = WebpChunk(demuxer.get(), "EXIF"); !exif.empty()) picture.Orientation = ExifOrientationOf(exif);
  return picture;
}

}  // namespace pelmorant
