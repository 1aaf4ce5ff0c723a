#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelmorant::testing {

// One frame of a GIF made for a test: palette indexes row after row.
struct GifTestFrame {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Indexes;
  int DelayCentiseconds = 0;
  int Disposal = 0;
  int TransparentIndex = NO_TRANSPARENT_COLOR;
  bool WithControlBlock = true;
  bool Interlaced = false;
};

// Black, red, blue and green: the palette most test GIFs draw with.
inline const std::vector<GifColorType> kGifTestColours = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};

// Writes a GIF with giflib: a global colour table of the given RGB colours (padded to a power
// of two) and the frames in order.
inline void WriteGif(const std::filesystem::path& path, int width, int height, const std::vector<GifColorType>& colours,
                     const std::vector<GifTestFrame>& frames) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpenFileName failed");
  int size = 2;
  while (size < static_cast<int>(colours.size())) size *= 2;
  std::vector<GifColorType> padded(colours);
  padded.resize(static_cast<std::size_t>(size));
  ColorMapObject* map = GifMakeMapObject(size, padded.data());
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  for (const auto& frame : frames) {
    if (frame.WithControlBlock) {
      GraphicsControlBlock control{frame.Disposal, false, frame.DelayCentiseconds, frame.TransparentIndex};
      GifByteType bytes[4];
      const auto length = EGifGCBToExtension(&control, bytes);
      ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), bytes) == GIF_OK;
    }
    ok = ok &&
         EGifPutImageDesc(gif, frame.Left, frame.Top, frame.Width, frame.Height, frame.Interlaced, nullptr) == GIF_OK;
    // An interlaced image is stored in four passes of rows.
    std::vector<int> rows;
    if (frame.Interlaced) {
      for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
        for (int row = start; row < frame.Height; row += step) rows.push_back(row);
      }
    } else {
      for (int row = 0; row < frame.Height; ++row) rows.push_back(row);
    }
    for (const int row : rows) {
      auto* line = const_cast<GifPixelType*>(frame.Indexes.data() + static_cast<std::size_t>(row) * frame.Width);
      ok = ok && EGifPutLine(gif, line, frame.Width) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  if (!ok) throw std::runtime_error("writing the test GIF failed");
}

}  // namespace pelmorant::testing
