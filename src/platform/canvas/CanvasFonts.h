#pragma once

#include <memory>

namespace pelmorant {

// The fonts that canvases and text layouts draw with: one font map with its cached fonts.
// Making one costs milliseconds, so a painter keeps one across its drawings and hands it to
// every canvas it makes. Used by one thread at a time.
class CanvasFonts {
 public:
  CanvasFonts();
  ~CanvasFonts();
  CanvasFonts(const CanvasFonts&) = delete;
  CanvasFonts& operator=(const CanvasFonts&) = delete;

 private:
  friend class Canvas2D;
  friend class CanvasTextLayout;
  struct Map;

  std::unique_ptr<Map> map_;
};

}  // namespace pelmorant
