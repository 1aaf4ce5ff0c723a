/*
 * Reads raw device bytes frame by frame and writes left and right floats scaled to full scale 1.
 * ToStereo works out the frame layout and checks the room before writing; Sample then decodes one
 * value by its encoding, through an unsigned little-endian read.
 */
#include "model/audio/PcmConverter.h"

#include <bit>
#include <string>

#include "model/core/ArgumentError.h"

namespace pelmorant {

namespace {

// Takes at most four bytes, the width of the result; the sign is left to the caller.
std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
  return value;
}

}  // namespace

std::int64_t PcmConverter::ToStereo(std::span<const std::uint8_t> data, const PcmFormat& format,
                                    std::span<float> stereo) {
  if (format.Channels <= 0) {
    throw ArgumentError("A format needs at least one channel, not " + std::to_string(format.Channels) + ".", "format");
  }
  const auto sampleBytes = static_cast<std::size_t>(format.BytesPerSample());
  const std::size_t frameBytes = sampleBytes * static_cast<std::size_t>(format.Channels);
  // Leftover bytes are ignored: 10 bytes of 16-bit stereo, at 4 bytes a frame, make 2 frames.
  const std::size_t frames = data.size() / frameBytes;
  if (stereo.size() < 2 * frames) {
    throw ArgumentError(std::to_string(frames) + " frames need " + std::to_string(2 * frames) + " floats; got " +
                            std::to_string(stereo.size()) + ".",
                        "stereo");
  }
  // Offset 0 makes mono read its one sample again for the right side.
  const std::size_t rightOffset = format.Channels > 1 ? sampleBytes : 0;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const auto bytes = data.subspan(frame * frameBytes, frameBytes);
    stereo[2 * frame] = Sample(bytes, format.Encoding);
    stereo[2 * frame + 1] = Sample(bytes.subspan(rightOffset), format.Encoding);
  }
  return static_cast<std::int64_t>(frames);
}

float PcmConverter::Sample(std::span<const std::uint8_t> bytes, SampleEncoding encoding) {
  const auto size = static_cast<std::size_t>(BytesPerSample(encoding));
  if (bytes.size() < size) {
    throw ArgumentError("A sample needs " + std::to_string(size) + " bytes; got " + std::to_string(bytes.size()) + ".",
                        "bytes");
  }
  switch (encoding) {
    case SampleEncoding::Float32:
      return std::bit_cast<float>(LittleEndian(bytes.first(4), 4));
    case SampleEncoding::Int16:
      // The cast to 16 bits brings the sign back: bytes 00 80 read as 0x8000, become -32,768 and
      // give -1.
      return static_cast<float>(static_cast<std::int16_t>(LittleEndian(bytes.first(2), 2))) / 32'768.0f;
    case SampleEncoding::Int24:
      // The third byte's sign spread over the top byte.
      return static_cast<float>(static_cast<std::int32_t>(LittleEndian(bytes.first(3), 3) << 8) >> 8) / 8'388'608.0f;
    case SampleEncoding::Int32:
      // A float has 24 significant bits, so the largest positive values round up to exactly 1.
      return static_cast<float>(static_cast<std::int32_t>(LittleEndian(bytes.first(4), 4))) / 2'147'483'648.0f;
  }
  throw ArgumentOutOfRangeError("encoding", "Unknown sample encoding.");
}

}  // namespace pelmorant
