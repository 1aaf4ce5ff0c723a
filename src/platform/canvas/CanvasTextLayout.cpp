#include "platform/canvas/CanvasTextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/canvas/CanvasFontsMap.h"
#include "platform/canvas/CanvasTextLayoutPango.h"
#include "platform/canvas/TextFormatFont.h"

namespace pelmorant {

namespace {

PangoAlignment PangoAlignmentOf(CanvasTextAlign align) {
  switch (align) {
    case CanvasTextAlign::Centre:
      return PANGO_ALIGN_CENTER;
    case CanvasTextAlign::Trailing:
      return PANGO_ALIGN_RIGHT;
    case CanvasTextAlign::Leading:
      break;
  }
  return PANGO_ALIGN_LEFT;
}

double LayoutPixels(int units) { return static_cast<double>(units) / PANGO_SCALE; }

bool IsLayoutSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The width of a line from its start to the far edge of its last character that is not white
// space, in Pango units; 0 for a line of white space only.
int WidthWithoutTrailingSpace(PangoLayoutLine* line, const char* text) {
  int end = line->start_index + line->length;
  while (end > line->start_index && IsLayoutSpace(text[end - 1])) --end;
  if (end == line->start_index) return 0;
  const char* last = g_utf8_find_prev_char(text + line->start_index, text + end);
  int leading = 0, trailing = 0;
  pango_layout_line_index_to_x(line, static_cast<int>(last - text), FALSE, &leading);
  pango_layout_line_index_to_x(line, static_cast<int>(last - text), TRUE, &trailing);
  return std::max(leading, trailing);
}

}  // namespace

CanvasTextLayout::CanvasTextLayout(CanvasFonts& fonts, std::string_view text, const TextFormat& format,
                                   const CanvasTextStyle& style)
    : layout_(std::make_unique<Layout>(pango_layout_new(fonts.map_->Context))) {
  PangoLayout* layout = layout_->Pango;
  PangoFontDescription* font = pango_font_description_copy(format.font_->Description);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(std::clamp(style.Weight, 100, 1000)));
  pango_font_description_set_style(font, style.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  if (style.Underline) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  if (style.WrapWidth) {
    if (!(*style.WrapWidth > 0) || !std::isfinite(*style.WrapWidth)) throw std::invalid_argument("width");
    pango_layout_set_width(layout, static_cast<int>(std::min(*style.WrapWidth * PANGO_SCALE, 1e9)));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_alignment(layout, PangoAlignmentOf(style.Align));
}

CanvasTextLayout::~CanvasTextLayout() = default;

CanvasTextMetrics CanvasTextLayout::Metrics() const {
  PangoLayout* layout = layout_->Pango;
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const char* text = pango_layout_get_text(layout);
  int width = 0;
  PangoLayoutIter* iterator = pango_layout_get_iter(layout);
  do {
    width = std::max(width, WidthWithoutTrailingSpace(pango_layout_iter_get_line(iterator), text));
  } while (pango_layout_iter_next_line(iterator));
  pango_layout_iter_free(iterator);
  return {LayoutPixels(logical.x), LayoutPixels(logical.y), LayoutPixels(width), LayoutPixels(logical.width),
          LayoutPixels(logical.height)};
}

CanvasCaret CanvasTextLayout::CaretAtEnd() const {
  PangoLayout* layout = layout_->Pango;
  PangoRectangle caret;
  pango_layout_get_cursor_pos(layout, static_cast<int>(std::strlen(pango_layout_get_text(layout))), &caret, nullptr);
  return {LayoutPixels(caret.x), LayoutPixels(caret.y), LayoutPixels(caret.height)};
}

}  // namespace pelmorant
