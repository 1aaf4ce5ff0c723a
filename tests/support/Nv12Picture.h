#pragma once

#include <cstdint>
#include <vector>

#include "model/frames/Nv12View.h"

namespace pelmorant::testing {

// An NV12 picture of any even size in two compact planes, filled with one colour and changed
// pixel by pixel; View() makes the read-only view the face and background code takes.
struct Nv12Picture {
  int Width, Height;
  std::vector<std::uint8_t> LumaPlane, ChromaPlane;

  Nv12Picture(int width, int height, std::uint8_t y, std::uint8_t u, std::uint8_t v)
      : Width(width), Height(height), LumaPlane(std::size_t(width) * height, y), ChromaPlane(std::size_t(width) * height / 2) {
    for (std::size_t i = 0; i < ChromaPlane.size(); i += 2) ChromaPlane[i] = u, ChromaPlane[i + 1] = v;
  }

  std::uint8_t& Y(int x, int y) { return LumaPlane[std::size_t(y) * Width + x]; }
  std::uint8_t& U(int x, int y) { return ChromaPlane[std::size_t(y / 2) * Width + (x & ~1)]; }
  std::uint8_t& V(int x, int y) { return ChromaPlane[std::size_t(y / 2) * Width + (x | 1)]; }

  Nv12View View() const { return Nv12View(LumaPlane, Width, ChromaPlane, Width, Width, Height); }
};

}  // namespace pelmorant::testing
