#include "platform/canvas/CanvasFonts.h"

#include <pango/pangocairo.h>

#include "platform/canvas/CanvasFontsMap.h"

namespace pelmorant {

namespace {

// Anti-aliasing and hinting fixed here, so that fontconfig's per-machine settings do not
// change how text looks.
void UseMachineIndependentTextRendering(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
}

}  // namespace

// A font map of its own, so that drawing does not depend on the thread that made it.
CanvasFonts::Map::Map() : FontMap(pango_cairo_font_map_new()), Context(pango_font_map_create_context(FontMap)) {
  UseMachineIndependentTextRendering(Context);
}

CanvasFonts::Map::~Map() {
  g_object_unref(Context);
  g_object_unref(FontMap);
}

CanvasFonts::CanvasFonts() : map_(std::make_unique<Map>()) {}

CanvasFonts::~CanvasFonts() = default;

}  // namespace pelmorant
