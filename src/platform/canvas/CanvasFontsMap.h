#pragma once

#include <pango/pangocairo.h>

#include "platform/canvas/CanvasFonts.h"

namespace pelmorant {

// The Pango font map behind CanvasFonts and the one context every layout is made in; only the
// canvas sources see it.
struct CanvasFonts::Map {
  Map();
  ~Map();
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  PangoFontMap* FontMap;
  PangoContext* Context;
};

}  // namespace pelmorant
