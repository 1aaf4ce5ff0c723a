/*
 * Tests PhotoCodec in both directions: decoding pictures to upright, straight-alpha sRGB pixels,
 * and encoding pixels as PNG, JPEG or WebP. The helpers at the top build awkward inputs by hand,
 * such as rotated, CMYK, run-length or colour-profiled files, and DecodeCases pairs each with the
 * pixels it must give. One loop decodes each case from its path and again from its bytes. Later
 * tests cover refused input, decoding at a reduced height, quality handling and whether ffmpeg can
 * read the output. Colours are written in B, G, R, A order unless a name says RGB.
 */
#include "engine/photo/PhotoCodec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <functional>

#include "model/persona/ExifOrientation.h"
#include "platform/core/PlatformError.h"
#include "platform/picture/PictureError.h"
#include "platform/picture/PictureFiles.h"
#include "support/Files.h"
#include "support/GifWriter.h"
#include "support/MediaFiles.h"
#include "support/PictureBytes.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"
#include "support/WebpWriter.h"

namespace pelmorant {
namespace {

using testing::TempFolder;
using Bgra = std::array<int, 4>;
using Bytes = std::vector<std::uint8_t>;

// Rows follow each other without padding, so a pixel's byte offset is (y * width + x) * 4. The
// coordinates are not checked against the size.
Bgra PhotoPixelAt(const PhotoPixels& pixels, int x, int y) {
  const std::uint8_t* p = pixels.Bgra()->data() + (std::size_t(y) * std::size_t(pixels.Width()) + std::size_t(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::string BgraText(const Bgra& p) { return fmt::format("{},{},{},{}", p[0], p[1], p[2], p[3]); }

std::string ByteText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A PNG file with `chunks` put right after its header chunk.
std::string PngWithChunks(const std::filesystem::path& png, const std::string& chunks) {
  const std::string file = testing::ReadText(png);
  // The signature takes 8 bytes. The header chunk takes 25: 4 for the length, 4 for the type, 13
  // of data and 4 for the checksum.
  constexpr std::size_t kAfterHeader = 8 + 25;
  return file.substr(0, kAfterHeader) + chunks + file.substr(kAfterHeader);
}

// An iCCP chunk holding `profile`.
std::string IccpChunk(const Bytes& profile) {
  // compressBound gives the largest size the result can have, and compress then overwrites size
  // with the real one. Only that many bytes go into the chunk.
  uLongf size = compressBound(static_cast<uLong>(profile.size()));
  Bytes packed(size);
  if (compress(packed.data(), &size, profile.data(), static_cast<uLong>(profile.size())) != Z_OK)
    throw std::runtime_error("compress");
  // The 8 bytes are the profile name, its terminating zero and the compression method 0. The
  // length is passed explicitly because a plain C string would stop at the first zero.
  return testing::PngChunk("iCCP", std::string("linear\0\0", 8) + std::string(packed.begin(), packed.begin() + size));
}

// A bare little-endian TIFF block whose only entry is the orientation.
std::string ExifTiff(std::uint8_t orientation) {
  // The explicit length 18 keeps the zeros inside the literal. After the orientation byte, three
  // zeros complete the 4-byte value field and four more say that no further directory follows.
  return std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) + std::string(1, char(orientation)) +
         std::string(7, '\0');
}

// The upright marked picture: six 16x16 blocks of distinct colours, three across, two down.
constexpr int kMarkedWidth = 48;
constexpr int kMarkedHeight = 32;
const std::array<std::array<std::uint8_t, 3>, 6> kMarkedColours = {
    {{220, 30, 30}, {30, 220, 30}, {30, 30, 220}, {230, 230, 230}, {20, 20, 20}, {220, 220, 30}}};

// The integer division y / 16 comes before the multiplication, so the index is row times 3 plus
// column. Pixel (20, 18) gives 1 * 3 + 1 = 4, the dark block in the middle of the bottom row.
std::array<std::uint8_t, 3> MarkedRgb(int x, int y) { return kMarkedColours[std::size_t(y / 16 * 3 + x / 16)]; }

// The stored RGB pixels that `orientation` turns into the upright marked picture: each stored
// pixel's place is found by turning a picture of pixel numbers upright.
Bytes StoredMarkedRgb(int orientation, int& storedWidth, int& storedHeight) {
  // Orientations 5 to 8 include a quarter turn, so the stored picture has its width and height
  // swapped.
  const bool swaps = orientation >= 5;
  storedWidth = swaps ? kMarkedHeight : kMarkedWidth;
  storedHeight = swaps ? kMarkedWidth : kMarkedHeight;
  Bytes numbers(std::size_t(storedWidth) * std::size_t(storedHeight) * 4);
  // Each pixel carries its own index, split over two bytes because there are 48 x 32 = 1536 pixels
  // and one byte holds 256 values.
  for (std::size_t i = 0; i < numbers.size() / 4; ++i) {
    numbers[i * 4] = std::uint8_t(i & 255);
    numbers[i * 4 + 1] = std::uint8_t(i >> 8);
  }
  Bytes upright(numbers.size());
  // Turning the numbers upright records, at each upright position, which stored pixel lands there.
  // This uses the project's own ExifOrientation, so the fixtures follow its reading of the eight
  // values.
  ExifOrientation::Apply(ReadOnlyBgraImage(numbers, storedWidth, storedHeight, storedWidth * 4), orientation,
                         BgraImage(upright, kMarkedWidth, kMarkedHeight, kMarkedWidth * 4));
  Bytes stored(std::size_t(storedWidth) * std::size_t(storedHeight) * 3);
  for (int y = 0; y < kMarkedHeight; ++y) {
    for (int x = 0; x < kMarkedWidth; ++x) {
      const std::uint8_t* n = &upright[(std::size_t(y) * kMarkedWidth + std::size_t(x)) * 4];
      const auto colour = MarkedRgb(x, y);
      // Puts the number back together and writes the upright colour at that stored pixel. Number
      // 300 was split into 44 and 1; 44 + 1 x 256 is 300 again, and at 3 bytes per pixel its
      // colour starts at byte 900.
      std::copy(colour.begin(), colour.end(), &stored[(std::size_t(n[0]) + std::size_t(n[1]) * 256) * 3]);
    }
  }
  return stored;
}

// Writes a CMYK JPEG of one colour as Adobe's programs store it (inks inverted, Adobe marker).
void WriteCmykJpeg(const std::filesystem::path& path, int width, int height, std::array<std::uint8_t, 4> cmyk) {
  FILE* file = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // The input colour space must be set before this call, because libjpeg picks the file's colour
  // space and markers from it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  Bytes row;
  for (int x = 0; x < width; ++x) {
    // A stored 255 means no ink. Cyan 0, magenta 255, yellow 255 and black 0 are therefore written
    // as 255, 0, 0, 255 and should decode to red.
    for (const std::uint8_t ink : cmyk) row.push_back(std::uint8_t(255 - ink));
  }
  // jpeg_write_scanlines advances next_scanline itself; the same row is sent for each line because
  // the picture is one flat colour.
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// Writes a 4x2 RLE8 BMP: the bottom row blue, blue, red, red; the top row four greens.
void WriteRle8Bmp(const std::filesystem::path& path) {
  // Writes the lowest byte first, as BMP requires: little(40, 4) is 0x28 followed by three zeros.
  const auto little = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 255);
    return out;
  };
  // Palette entries are blue, green, red and a spare zero, so index 0 is blue, 1 is red and 2 is
  // green.
  const std::string palette =
      std::string("\xff\0\0\0", 4) + std::string("\0\0\xff\0", 4) + std::string("\0\xff\0\0", 4);
  // Each run is a count followed by a palette index, and a count of zero marks the end of a row or
  // of the bitmap. BMP rows run from the bottom up, which is why the mixed row comes first.
  const std::string data = std::string("\x02\x00\x02\x01\x00\x00\x04\x02\x00\x00\x00\x01", 12);
  // The pixel data starts after the 14-byte file header, the 40-byte info header and three 4-byte
  // palette entries, at 66. With 12 bytes of data the file is 78 bytes long.
  const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
  const std::string file = "BM" + little(offset + std::uint32_t(data.size()), 4) + little(0, 4) + little(offset, 4) +
                           little(40, 4) + little(4, 4) + little(2, 4) + little(1, 2) + little(8, 2) + little(1, 4) +
                           little(std::uint32_t(data.size()), 4) + little(2835, 4) + little(2835, 4) + little(3, 4) +
                           little(0, 4) + palette + data;
  testing::WriteText(path, file);
}

// Where a decoded picture must show what colour, within `Tolerance` on each byte.
struct ColourAt {
  int X, Y;
  Bgra Expected;
  int Tolerance = 0;
};

// Name also serves as the file name. For the cases written by ffmpeg the extension matters, since
// it chooses the output format from it.
struct DecodeCase {
  std::string Name;
  std::function<void(const std::filesystem::path&)> Write;
  int Width, Height;
  std::vector<ColourAt> Colours;
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  // The arguments are captured by value, because the returned function runs long after this call
  // has ended.
  const auto ffmpegPicture = [](std::string arguments) {
    return [arguments](const std::filesystem::path& path) { testing::MakeMedia(path, arguments); };
  };
  // The colour is given to ffmpeg as RGB 0x20, 0x40, 0x80, so the expected pixels list 0x80, 0x40,
  // 0x20.
  const std::string grey8x6 = "-f lavfi -i color=c=0x204080:s=8x6,format=rgb24 -frames:v 1 ";
  // Pure red, which the fixed palette ffmpeg converts to holds within a few steps.
  const std::string red8x6 = "-f lavfi -i color=c=red:s=8x6,format=rgb24 -frames:v 1 -pix_fmt pal8";
  cases.push_back({"alpha.png",
                   [](const std::filesystem::path& path) {
                     testing::WritePng(path, 2, 1, {10, 20, 200, 128, 1, 2, 3, 0});
                   },
                   2,
                   1,
                   {{0, 0, {10, 20, 200, 128}}, {1, 0, {1, 2, 3, 0}}}});
  cases.push_back(
      {"deep.png", ffmpegPicture(grey8x6 + "-pix_fmt rgb48be"), 8, 6, {{3, 3, {0x80, 0x40, 0x20, 255}, 1}}});
  cases.push_back({"palette.png", ffmpegPicture(red8x6), 8, 6, {{3, 3, {0, 0, 255, 255}, 4}}});
  cases.push_back({"grey.png",
                   ffmpegPicture("-f lavfi -i color=c=0x808080:s=8x6 -frames:v 1 -pix_fmt gray"),
                   8,
                   6,
                   {{3, 3, {128, 128, 128, 255}, 1}}});
  // Byte i holds i modulo 251, so a misplaced row or column shows up. Pixel (5, 3) starts at byte
  // (3 x 9 + 5) x 4 = 128, and (8, 8) at 320, which wraps to 69.
  cases.push_back({"interlaced.png",
                   [](const std::filesystem::path& path) {
                     Bytes bgra(9 * 9 * 4);
                     for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = std::uint8_t(i % 251);
                     testing::WriteInterlacedPng(path, 9, 9, bgra);
                   },
                   9,
                   9,
                   {{0, 0, {0, 1, 2, 3}}, {5, 3, {128, 129, 130, 131}}, {8, 8, {69, 70, 71, 72}}}});
  cases.push_back({"cmyk.jpg",
                   [](const std::filesystem::path& path) {
                     WriteCmykJpeg(path, 16, 16, {0, 255, 255, 0});
                   },
                   16,
                   16,
                   {{8, 8, {0, 0, 255, 255}, 8}}});
  // The stored pixels differ with each orientation, but the upright size and colours expected are
  // the same for all eight.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    DecodeCase marked{fmt::format("turned-{}.jpg", orientation),
                      [orientation](const std::filesystem::path& path) {
                        int width = 0, height = 0;
                        const Bytes rgb = StoredMarkedRgb(orientation, width, height);
                        testing::WriteJpegPixels(path, width, height, rgb, std::uint16_t(orientation));
                      },
                      kMarkedWidth,
                      kMarkedHeight,
                      {}};
    for (int block = 0; block < 6; ++block) {
      const auto& c = kMarkedColours[std::size_t(block)];
      // Samples the centre of each block, away from edges that JPEG compression blurs. Block 4 is
      // sampled at (24, 24). The colour table is RGB, so its ends are swapped here.
      marked.Colours.push_back({block % 3 * 16 + 8, block / 3 * 16 + 8, {c[2], c[1], c[0], 255}, 10});
    }
    cases.push_back(marked);
  }
  cases.push_back({"turned-6.png",
                   [](const std::filesystem::path& path) {
                     // Stored 2 wide and 1 high, red then blue; a quarter turn clockwise shows red on top.
                     testing::WritePng(path, 2, 1, {0, 0, 255, 255, 255, 0, 0, 255});
                     // PngWithChunks reads the whole file into a string before WriteText runs, so
                     // overwriting the same path is fine.
                     testing::WriteText(path, PngWithChunks(path, testing::PngChunk("eXIf", ExifTiff(6))));
                   },
                   1,
                   2,
                   {{0, 0, {0, 0, 255, 255}}, {0, 1, {255, 0, 0, 255}}}});
  // 128 in linear light is about 0.502, which the sRGB curve turns into about 0.737, or 188. Alpha
  // is not a colour and must stay 128.
  cases.push_back({"linear.png",
                   [](const std::filesystem::path& path) {
                     testing::WritePng(path, 2, 2, Bytes(16, 128));
                     testing::WriteText(path, PngWithChunks(path, IccpChunk(testing::LinearRgbProfile())));
                   },
                   2,
                   2,
                   {{1, 1, {188, 188, 188, 128}, 1}}});
  cases.push_back({"linear.jpg",
                   [](const std::filesystem::path& path) {
                     testing::WriteJpegPixels(path, 8, 8, Bytes(8 * 8 * 3, 128), std::nullopt,
                                              testing::LinearRgbProfile());
                   },
                   8,
                   8,
                   {{4, 4, {188, 188, 188, 255}, 1}}});
  cases.push_back(
      {"lossy.webp", ffmpegPicture(grey8x6 + "-c:v libwebp -quality 90"), 8, 6, {{3, 3, {0x80, 0x40, 0x20, 255}, 8}}});
  cases.push_back({"lossless.webp",
                   ffmpegPicture(grey8x6 + "-pix_fmt bgra -c:v libwebp -lossless 1"),
                   8,
                   6,
                   {{3, 3, {0x80, 0x40, 0x20, 255}}}});
  // The second frame is filled with 50, so a value of 200 proves that the first frame was taken.
  cases.push_back({"animated.webp",
                   [](const std::filesystem::path& path) {
                     testing::WriteAnimatedWebp(path, 2, 2, {Bytes(16, 200), Bytes(16, 50)}, {100, 100});
                   },
                   2,
                   2,
                   {{1, 1, {200, 200, 200, 200}}}});
  // The first frame is red with one blue pixel in the middle. The second is wholly green, so any
  // green would mean that the wrong frame was decoded.
  cases.push_back({"animated.gif",
                   [](const std::filesystem::path& path) {
                     testing::WriteGif(
                         path, 3, 3, testing::kGifTestColours,
                         {{0, 0, 3, 3, {1, 1, 1, 1, 2, 1, 1, 1, 1}, 10, 0, NO_TRANSPARENT_COLOR, true, true},
                          {0, 0, 3, 3, Bytes(9, 3), 10}});
                   },
                   3,
                   3,
                   {{0, 0, {0, 0, 255, 255}}, {1, 1, {255, 0, 0, 255}}, {2, 2, {0, 0, 255, 255}}}});
  cases.push_back({"pal8.bmp", ffmpegPicture(red8x6), 8, 6, {{3, 3, {0, 0, 255, 255}, 4}}});
  cases.push_back({"bgr24.bmp", ffmpegPicture(grey8x6 + "-pix_fmt bgr24"), 8, 6, {{7, 5, {0x80, 0x40, 0x20, 255}}}});
  // Alpha 0x80 must survive with the colour bytes unscaled, since decoded pixels are not
  // premultiplied.
  cases.push_back({"bgra.bmp",
                   ffmpegPicture("-f lavfi -i color=c=0x20408080:s=8x6,format=rgba -frames:v 1 -pix_fmt bgra"),
                   8,
                   6,
                   {{0, 0, {0x80, 0x40, 0x20, 0x80}}}});
  cases.push_back(
      {"rle8.bmp",
       WriteRle8Bmp,
       4,
       2,
       {{0, 0, {0, 255, 0, 255}}, {3, 0, {0, 255, 0, 255}}, {0, 1, {255, 0, 0, 255}}, {3, 1, {0, 0, 255, 255}}}});
  return cases;
}

TEST(PhotoCodecTest, DecodesEachKindUprightInStraightSrgb) {
  const TempFolder folder;
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.Name);
    const auto path = folder / c.Name;
    c.Write(path);
    const PhotoPixels pixels = PhotoCodec::Decode(path);
    // ASSERT rather than EXPECT, because a smaller picture would make PhotoPixelAt read outside
    // the buffer below.
    ASSERT_EQ((std::array{pixels.Width(), pixels.Height()}), (std::array{c.Width, c.Height}));
    for (const ColourAt& at : c.Colours) {
      const Bgra actual = PhotoPixelAt(pixels, at.X, at.Y);
      for (int i = 0; i < 4; ++i) {
        EXPECT_LE(std::abs(actual[std::size_t(i)] - at.Expected[std::size_t(i)]), at.Tolerance)
            << "at " << at.X << "," << at.Y << ": " << BgraText(actual) << " for " << BgraText(at.Expected);
      }
    }
    // The bytes of the file decode to the same picture.
    const Bytes file = PictureFiles::Read(path);
    // Compared with the pixels decoded from the path, so this also holds where lossy formats miss
    // the exact colour.
    const PhotoPixels fromBytes = PhotoCodec::Decode(file, c.Name);
    EXPECT_EQ(*fromBytes.Bgra(), *pixels.Bgra());
  }
}

TEST(PhotoCodecTest, RefusesWhatIsNoPictureAtOnceWithAMessage) {
  const TempFolder folder;
  testing::WritePng(folder / "whole.png", 16, 16, Bytes(16 * 16 * 4, 90));
  testing::WriteJpeg(folder / "whole.jpg", 32, 32, 10, 20, 30);
  const std::string png = testing::ReadText(folder / "whole.png");
  const std::string jpeg = testing::ReadText(folder / "whole.jpg");
  struct Case {
    const char* Name;
    std::string Contents;
    int Code;
    const char* Says;
  };
  // Builds a bare 54-byte BMP header: 14 bytes of file header and 40 of info header, with the same
  // side for width and height. 70000 is 0x011170, stored as 0x70, 0x11, 0x01, 0. The bytes after
  // the two sides are left zero.
  const auto bmpHeader = [](std::uint32_t side) {
    std::string header = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4);
    for (int i = 0; i < 2; ++i) header += std::string{char(side & 255), char((side >> 8) & 255), char(side >> 16), 0};
    return header + std::string(28, '\0');
  };
  // The huge pictures must be refused from the size in their header, with EFBIG. Cut files still
  // have a valid signature, so their error names the format, while empty or plain text content is
  // told apart as no picture despite the .png name.
  const Case cases[] = {
      {"huge.png", testing::PngHeader(70000, 70000), EFBIG, "70000x70000 pixels"},
      {"huge.bmp", bmpHeader(70000), EFBIG, "70000x70000 pixels"},
      {"cut.png", png.substr(0, png.size() / 2), EBADMSG, "Could not read the PNG picture"},
      {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), EBADMSG, "Could not read the JPEG picture"},
      {"empty.png", "", EBADMSG, "is not a PNG, JPEG, GIF, WebP or BMP picture"},
      {"text.png", "just some words\n", EBADMSG, "is not a PNG, JPEG, GIF, WebP or BMP picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing::WriteText(folder / c.Name, c.Contents);
    try {
      PhotoCodec::Decode(folder / c.Name);
      // Reached if nothing was thrown. An exception of another type is not caught here and fails
      // the test as well.
      ADD_FAILURE() << "decoded";
    } catch (const PictureError& error) {
      EXPECT_EQ(error.Code(), c.Code);
      EXPECT_NE(std::string(error.what()).find(c.Says), std::string::npos) << error.what();
    }
  }
}

TEST(PhotoCodecTest, RefusesANamedPipeWithoutWaitingAndAMissingFileWithTheSystemsError) {
  const TempFolder folder;
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here, so
  // a decoder that simply opened the path would hang the test.
  ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
  EXPECT_THROW(PhotoCodec::Decode(folder / "pipe.png"), PictureError);
  try {
    PhotoCodec::Decode(folder / "missing.png");
    ADD_FAILURE() << "decoded";
  } catch (const PlatformError& error) {
    // A missing file is reported as the system's error rather than as a PictureError, so callers
    // can tell it from a damaged picture.
    EXPECT_EQ(error.Code(), ENOENT);
  }
}

// Decoding at a height: what the still decoder is asked and gives, and the pixels that result.
TEST(PhotoCodecTest, DecodesAtAHeightWithTheJpegDecodersReductionThenResamples) {
  const TempFolder folder;
  testing::WriteJpeg(folder / "large.jpg", 4000, 3000, 200, 100, 50);
  testing::WriteJpeg(folder / "turned.jpg", 1200, 600, 200, 100, 50, 6);
  testing::WriteJpeg(folder / "small.jpg", 100, 60, 200, 100, 50);
  testing::WritePng(folder / "tall.png", 300, 600, Bytes(300 * 600 * 4, 90));
  struct Case {
    const char* Name;
    std::int32_t AskedSide;
    std::int32_t DecodedWidth, DecodedHeight;
    std::int32_t Width, Height;
  };
  // The asked side is the long side times 144 over the short side, which holds whichever way the
  // picture is turned: 4000 x 144 / 3000 is 192, and 1200 x 144 / 600 is 288. JPEG then shrinks by
  // an eighth to 500x375, or by a quarter to 300x150, where an eighth would fall below 288. A
  // picture lower than 144 asks for 0 and keeps its size. PNG has no such reduction and is decoded
  // whole before resampling.
  const Case cases[] = {
      {"large.jpg", 192, 500, 375, 192, 144},
      // Turned upright to 600 x 1200: its stored height keeps 144 rows or more.
      {"turned.jpg", 288, 300, 150, 72, 144},
      {"small.jpg", 0, 100, 60, 100, 60},
      {"tall.png", 288, 300, 600, 72, 144},
  };
  for (const Case& c : cases) {
    // Starting at -1 separates a decoder that was never called from one asked for 0.
    std::int32_t asked = -1, width = 0, height = 0;
    const PhotoPixels pixels = PhotoCodec::DecodeAtHeight(
        folder / c.Name, 144, [&](const std::filesystem::path& path, std::int64_t cap, std::int32_t side) {
          asked = side;
          // Passes the request on unchanged to the real decoder and notes the size it gives before
          // resampling.
          StillPicture still = PhotoCodec::DecodeStill(path, cap, side);
          width = still.Width;
          height = still.Height;
          return still;
        });
    EXPECT_EQ(asked, c.AskedSide) << c.Name;
    EXPECT_EQ(width, c.DecodedWidth) << c.Name;
    EXPECT_EQ(height, c.DecodedHeight) << c.Name;
    EXPECT_EQ(pixels.Width(), c.Width) << c.Name;
    EXPECT_EQ(pixels.Height(), c.Height) << c.Name;
  }
  // Without a decoder argument the built-in one is used, and a missing file still gives the
  // system's error.
  EXPECT_THROW(PhotoCodec::DecodeAtHeight(folder / "missing.jpg", 144), PlatformError);
}

// A 5x3 picture of varied colours and alphas.
PhotoPixels SamplePixels(bool opaque) {
  Bytes bgra(5 * 3 * 4);
  // The conversion to a byte wraps at 256, which spreads the values. The second loop then
  // overwrites each fourth byte, so the alpha does not follow the colour pattern.
  for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = std::uint8_t(i * 37 + 11);
  for (std::size_t i = 3; i < bgra.size(); i += 4) bgra[i] = opaque ? 255 : std::uint8_t(i * 13);
  return PhotoPixels(std::move(bgra), 5, 3);
}

TEST(PhotoCodecTest, PngRoundTripsExactlyWithAlpha) {
  const PhotoPixels pixels = SamplePixels(false);
  // PNG is lossless, so a quality of 50 must not cost any detail.
  const Bytes png = PhotoCodec::Encode(pixels, PhotoFormat::Png, 50);
  const PhotoPixels back = PhotoCodec::Decode(png, "round trip");
  EXPECT_EQ(*back.Bgra(), *pixels.Bgra());
  EXPECT_EQ((std::array{back.Width(), back.Height()}), (std::array{5, 3}));
}

TEST(PhotoCodecTest, QualityIsClampedToOneToAHundred) {
  const PhotoPixels pixels = SamplePixels(true);
  for (const PhotoFormat format : {PhotoFormat::Jpeg, PhotoFormat::Webp}) {
    SCOPED_TRACE(static_cast<int>(format));
    const Bytes lowest = PhotoCodec::Encode(pixels, format, 1);
    EXPECT_EQ(PhotoCodec::Encode(pixels, format, 0), lowest);
    EXPECT_EQ(PhotoCodec::Encode(pixels, format, -5), lowest);
    EXPECT_EQ(PhotoCodec::Encode(pixels, format, 250), PhotoCodec::Encode(pixels, format, 100));
    // Without this check an encoder that ignored the quality would pass the comparisons above.
    EXPECT_NE(PhotoCodec::Encode(pixels, format, 100), lowest);
  }
  // A value outside the enum is encoded as PNG.
  EXPECT_EQ(PhotoCodec::Encode(pixels, static_cast<PhotoFormat>(7), 30),
            PhotoCodec::Encode(pixels, PhotoFormat::Png, 30));
}

TEST(PhotoCodecTest, JpegHasThreeComponentsAndKeepsTheColoursOfClearPixels) {
  // Fully transparent pixels that still carry a colour; JPEG has no alpha, so that colour has to
  // come through instead of turning black or white.
  const PhotoPixels clear(Bytes{40, 80, 200, 0, 40, 80, 200, 0, 40, 80, 200, 0, 40, 80, 200, 0}, 2, 2);
  const Bytes jpeg = PhotoCodec::Encode(clear, PhotoFormat::Jpeg, 95);
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  // libjpeg reads from this memory without copying it, so jpeg must stay alive until the
  // decompressor is destroyed.
  jpeg_mem_src(&info, jpeg.data(), jpeg.size());
  jpeg_read_header(&info, TRUE);
  EXPECT_EQ(info.num_components, 3);
  // Density unit 1 means dots per inch, so the file declares 96 by 96.
  EXPECT_EQ((std::array{int(info.X_density), int(info.Y_density), int(info.density_unit)}), (std::array{96, 96, 1}));
  jpeg_destroy_decompress(&info);
  const Bgra back = PhotoPixelAt(PhotoCodec::Decode(jpeg, "jpeg"), 1, 1);
  // The limit of 12 is for the three channel differences added together, which leaves room for
  // JPEG rounding.
  EXPECT_LE(std::abs(back[0] - 40) + std::abs(back[1] - 80) + std::abs(back[2] - 200), 12) << BgraText(back);
  EXPECT_EQ(back[3], 255);
}

TEST(PhotoCodecTest, WebpIsLosslessAtAHundredOnly) {
  const PhotoPixels pixels = SamplePixels(true);
  // The sample is opaque, so this compares colours alone; 99 must already take the lossy path.
  EXPECT_EQ(*PhotoCodec::Decode(PhotoCodec::Encode(pixels, PhotoFormat::Webp, 100), "lossless").Bgra(), *pixels.Bgra());
  EXPECT_NE(*PhotoCodec::Decode(PhotoCodec::Encode(pixels, PhotoFormat::Webp, 99), "lossy").Bgra(), *pixels.Bgra());
}

TEST(PhotoCodecTest, WebpRefusesAPictureTooWideForItWithItsSentence) {
  // WebP allows at most 16383 pixels on a side. A single row keeps the buffer small at 80000
  // bytes.
  const PhotoPixels tooWide(Bytes(std::size_t(20000) * 4, 0), 20000, 1);
  try {
    PhotoCodec::EncodeWebp(tooWide, 80);
    ADD_FAILURE() << "encoded";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "The WebP encoder failed to write the WebP.");
  }
}

TEST(PhotoCodecTest, FfmpegReadsEveryOutput) {
  const TempFolder folder;
  const PhotoPixels pixels = SamplePixels(false);
  const std::pair<PhotoFormat, std::int32_t> outputs[] = {
      {PhotoFormat::Png, 100}, {PhotoFormat::Jpeg, 90}, {PhotoFormat::Webp, 80}, {PhotoFormat::Webp, 100}};
  for (const auto& [format, quality] : outputs) {
    // The names have no extension, so ffmpeg must recognise each format from its content.
    const auto path = folder / fmt::format("out-{}-{}", static_cast<int>(format), quality);
    testing::WriteText(path, ByteText(PhotoCodec::Encode(pixels, format, quality)));
    // The null output makes ffmpeg decode the picture without writing a file.
    EXPECT_NO_THROW(testing::RunFfmpeg("-v error -i " + testing::Quote(path) + " -f null -")) << path;
  }
}

}  // namespace
}  // namespace pelmorant
