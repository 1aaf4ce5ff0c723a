#pragma once

#include <pango/pango.h>

#include "platform/canvas/CanvasTextLayout.h"

namespace pelmorant {

// The Pango layout behind a CanvasTextLayout; only the canvas sources see it.
struct CanvasTextLayout::Layout {
  explicit Layout(PangoLayout* layout) : Pango(layout) {}
  ~Layout() { g_object_unref(Pango); }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  PangoLayout* Pango;
};

}  // namespace pelmorant
