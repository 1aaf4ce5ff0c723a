#include "platform/canvas/Canvas2D.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/canvas/CanvasCopies.h"
#include "platform/canvas/CanvasFontsMap.h"
#include "platform/canvas/CanvasTextLayoutPango.h"
#include "platform/canvas/TextFormatFont.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {

// Cairo's ARGB32 pixel is a native 32-bit word; only on little-endian machines are its bytes
// blue, green, red, alpha in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

void ThrowIfFailed(const char* call, cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw PlatformError(call, static_cast<int>(status), cairo_status_to_string(status));
  }
}

// A laid-out text: wrapped at word ends (inside a word wider than the width) when a width is
// given, else on one line per paragraph.
struct TextLayout {
  PangoLayout* Layout;

  TextLayout(PangoContext* context, std::string_view text, const PangoFontDescription* font,
             std::optional<double> width, PangoAlignment alignment)
      : Layout(pango_layout_new(context)) {
    pango_layout_set_font_description(Layout, font);
    pango_layout_set_text(Layout, text.data(), static_cast<int>(text.size()));
    if (width) {
      pango_layout_set_width(Layout, static_cast<int>(*width * PANGO_SCALE));
      pango_layout_set_wrap(Layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(Layout, alignment);
  }
  ~TextLayout() { g_object_unref(Layout); }
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // Another text in the same font, width and alignment, laid out as a new layout of it would be.
  void SetText(std::string_view text) { pango_layout_set_text(Layout, text.data(), static_cast<int>(text.size())); }

  PangoRectangle Logical() const {
    PangoRectangle logical;
    pango_layout_get_extents(Layout, nullptr, &logical);
    return logical;
  }
};

bool SameBox(const CanvasBox& a, const CanvasBox& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

// The top of a block of lines `height` layout units high whose first line's top is at `y`,
// centred in the box as DrawTextCentred centres it.
double CentredTop(const CanvasBox& box, int y, int height) {
  return box.Y + (box.Height - static_cast<double>(height) / PANGO_SCALE) / 2 - static_cast<double>(y) / PANGO_SCALE;
}

// A text laid out and the top of its block, as DrawTextCentred places it.
struct CentredLayout : TextLayout {
  double Top = 0;

  CentredLayout(PangoContext* context, std::string_view text, const PangoFontDescription* font, const CanvasBox& box)
      : TextLayout(context, text, font, box.Width, PANGO_ALIGN_CENTER) {
    PlaceIn(box);
  }

  // Another text in the same font and box, laid out as a new layout of it would be.
  void SetText(std::string_view text, const CanvasBox& box) {
    TextLayout::SetText(text);
    PlaceIn(box);
  }

 private:
  void PlaceIn(const CanvasBox& box) {
    const PangoRectangle logical = Logical();
    Top = CentredTop(box, logical.y, logical.height);
  }
};

// A text laid out centred in a box paragraph by paragraph, each paragraph's layout kept while its
// text stays: the whole text's layout stacks its paragraphs' lines, each paragraph laid out alone,
// so they land where it puts them.
struct CentredParagraphs {
  struct Paragraph {
    std::string Text;
    std::unique_ptr<TextLayout> Layout;
    int Y = 0;      // its top in the whole text's layout, in layout units
    int Start = 0;  // its first byte in the whole text
  };
  std::vector<Paragraph> Paragraphs;  // the first Count of them hold the text
  std::size_t Count = 0;
  double Top = 0;

  ~CentredParagraphs() {
    if (font_) pango_font_description_free(font_);
  }

  void Set(PangoContext* context, std::string_view text, const PangoFontDescription* font, const CanvasBox& box) {
    if (!font_ || !pango_font_description_equal(font_, font) || !SameBox(box_, box)) {
      Paragraphs.clear();
      if (font_) pango_font_description_free(font_);
      font_ = pango_font_description_copy(font);
      box_ = box;
    }
    Count = 0;
    int y = 0, firstY = 0;
    for (std::size_t start = 0;;) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      // "\r\n" ends a paragraph as "\n" does; a lone "\r" stays inside for the layout to break at.
      const std::size_t last = end < text.size() && end > start && text[end - 1] == '\r' ? end - 1 : end;
      const std::string_view piece = text.substr(start, last - start);
      if (Count == Paragraphs.size()) {
        Paragraphs.push_back(
            {std::string(piece), std::make_unique<TextLayout>(context, piece, font, box.Width, PANGO_ALIGN_CENTER)});
      } else if (Paragraphs[Count].Text != piece) {
        Paragraphs[Count].Text.assign(piece);
        Paragraphs[Count].Layout->SetText(piece);
      }
      Paragraph& paragraph = Paragraphs[Count++];
      const PangoRectangle logical = paragraph.Layout->Logical();
      if (Count == 1) firstY = logical.y;
      paragraph.Y = y;
      paragraph.Start = static_cast<int>(start);
      y += logical.height;
      if (end == text.size()) break;
      start = end + 1;
    }
    Top = CentredTop(box, firstY, y);
  }

 private:
  PangoFontDescription* font_ = nullptr;
  CanvasBox box_;
};

// Paints with the colour from here on (see PremultipliedBgra).
void UseColor(cairo_t* cairo, const RgbaColor& color) {
  const auto bytes = PremultipliedBgra({color.R, color.G, color.B, 1});
  cairo_set_source_rgba(cairo, bytes[2] / 255.0, bytes[1] / 255.0, bytes[0] / 255.0, std::clamp<double>(color.A, 0, 1));
}

// Draws a laid-out text with its top-left corner at (x, y) in the colour.
void Show(cairo_t* cairo, PangoLayout* layout, double x, double y, const RgbaColor& color) {
  UseColor(cairo, color);
  cairo_move_to(cairo, x, y);
  pango_cairo_show_layout(cairo, layout);
  ThrowIfFailed("pango_cairo_show_layout", cairo_status(cairo));
}

// The pixels of an ink rectangle at (x, y) in the units of a layout drawn with its origin at
// (left, top), with one more all round; none for no ink.
CanvasArea InkArea(const PangoRectangle& ink, double left, double top, int x, int y) {
  if (ink.width <= 0 || ink.height <= 0) return {};
  const auto pixels = [](int units) { return static_cast<double>(units) / PANGO_SCALE; };
  const int x0 = static_cast<int>(std::floor(left + pixels(x + ink.x))) - 1;
  const int y0 = static_cast<int>(std::floor(top + pixels(y + ink.y))) - 1;
  const int x1 = static_cast<int>(std::ceil(left + pixels(x + ink.x + ink.width))) + 1;
  const int y1 = static_cast<int>(std::ceil(top + pixels(y + ink.y + ink.height))) + 1;
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const CanvasArea& a, const CanvasArea& b) {
  return a.Width > 0 && a.Height > 0 && b.Width > 0 && b.Height > 0 && a.X < b.X + b.Width && b.X < a.X + a.Width &&
         a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

// Appends the lines of a layout drawn with its origin at (left, top) and moved down `y` layout
// units, of a text `start` bytes into the whole text, to `lines` from `count` on and their glyphs
// to `glyphs` from `glyphCount` on, as far as each holds them; counts every line and glyph.
void AppendCentredLines(PangoLayout* layout, double left, double top, int y, int start, std::span<CanvasTextLine> lines,
                        std::span<CanvasGlyph> glyphs, int& count, std::size_t& glyphCount) {
  const auto pixels = [](int units) { return static_cast<double>(units) / PANGO_SCALE; };
  PangoLayoutIter* iterator = pango_layout_get_iter(layout);
  do {
    if (count < static_cast<int>(lines.size())) {
      const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iterator);
      PangoRectangle ink, logical;
      pango_layout_iter_get_line_extents(iterator, &ink, &logical);
      const int baseline = y + pango_layout_iter_get_baseline(iterator);
      CanvasTextLine& out = lines[static_cast<std::size_t>(count)];
      out.Start = start + line->start_index;
      out.Length = line->length;
      out.X = left + pixels(logical.x);
      out.Baseline = top + pixels(baseline);
      out.Ink = InkArea(ink, left, top, 0, y);
      out.Glyphs = 0;
      // The runs in the order they are drawn, left to right, each glyph at the run's start plus
      // the widths before it and its own offset (the texts carry no attributes that shift runs).
      int runX = logical.x, runIndex = 0;
      for (const GSList* runs = line->runs; runs; runs = runs->next, ++runIndex) {
        const auto* run = static_cast<const PangoLayoutRun*>(runs->data);
        PangoFont* font = run->item->analysis.font;
        int x = runX;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i, ++out.Glyphs, ++glyphCount) {
          const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
          if (glyphCount < glyphs.size()) {
            PangoRectangle glyphInk;
            pango_font_get_glyph_extents(font, glyph.glyph, &glyphInk, nullptr);
            const int gx = x + glyph.geometry.x_offset, gy = baseline + glyph.geometry.y_offset;
            glyphs[glyphCount] = {
                glyph.glyph, font, runIndex, left + pixels(gx), top + pixels(gy), InkArea(glyphInk, left, top, gx, gy)};
          }
          x += glyph.geometry.width;
        }
        runX = x;
      }
    }
    ++count;
  } while (pango_layout_iter_next_line(iterator));
  pango_layout_iter_free(iterator);
}

// Makes the shape the current path.
struct ShapePath {
  cairo_t* Cairo;

  void operator()(const CanvasPolyline& line) const {
    for (const CanvasPoint& point : line.Points) cairo_line_to(Cairo, point.X, point.Y);
    if (line.Closed) cairo_close_path(Cairo);
  }
  void operator()(const CanvasRoundedRectangle& box) const {
    const double radius =
        std::clamp(box.Radius, 0.0, std::min(std::abs(box.Right - box.Left), std::abs(box.Bottom - box.Top)) / 2);
    if (!(radius > 0)) {
      cairo_rectangle(Cairo, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
      return;
    }
    constexpr double kQuarter = M_PI / 2;
    cairo_new_sub_path(Cairo);
    cairo_arc(Cairo, box.Right - radius, box.Top + radius, radius, -kQuarter, 0);
    cairo_arc(Cairo, box.Right - radius, box.Bottom - radius, radius, 0, kQuarter);
    cairo_arc(Cairo, box.Left + radius, box.Bottom - radius, radius, kQuarter, 2 * kQuarter);
    cairo_arc(Cairo, box.Left + radius, box.Top + radius, radius, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(Cairo);
  }
  void operator()(const CanvasEllipse& ellipse) const {
    if (!(ellipse.RadiusX > 0) || !(ellipse.RadiusY > 0)) {
      // A flat ellipse is the line across it, so that its stroke still shows.
      cairo_move_to(Cairo, ellipse.CentreX - ellipse.RadiusX, ellipse.CentreY - ellipse.RadiusY);
      cairo_line_to(Cairo, ellipse.CentreX + ellipse.RadiusX, ellipse.CentreY + ellipse.RadiusY);
      return;
    }
    cairo_save(Cairo);
    cairo_translate(Cairo, ellipse.CentreX, ellipse.CentreY);
    cairo_scale(Cairo, ellipse.RadiusX, ellipse.RadiusY);
    cairo_new_sub_path(Cairo);
    cairo_arc(Cairo, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(Cairo);
    cairo_restore(Cairo);
  }
};

cairo_line_cap_t CairoCap(CanvasLineCap cap) {
  switch (cap) {
    case CanvasLineCap::Round:
      return CAIRO_LINE_CAP_ROUND;
    case CanvasLineCap::Square:
      return CAIRO_LINE_CAP_SQUARE;
    case CanvasLineCap::Flat:
      break;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t CairoJoin(CanvasLineJoin join) {
  switch (join) {
    case CanvasLineJoin::Round:
      return CAIRO_LINE_JOIN_ROUND;
    case CanvasLineJoin::Bevel:
      return CAIRO_LINE_JOIN_BEVEL;
    case CanvasLineJoin::Miter:
      break;
  }
  return CAIRO_LINE_JOIN_MITER;
}

}  // namespace

struct Canvas2D::Surface {
  cairo_surface_t* Picture = nullptr;
  cairo_t* Cairo = nullptr;
  std::shared_ptr<CanvasFonts> Fonts;
  PangoContext* Context = nullptr;

  Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface() {
    if (centredFont_) pango_font_description_free(centredFont_);
    if (Cairo) cairo_destroy(Cairo);
    if (Picture) cairo_surface_destroy(Picture);
  }

  // The text laid out centred in the box; the same layout again for the same text, font and box,
  // as a caller that asks for a text's lines and then draws it does. Another text in the same
  // font and box keeps the layout object and sets only its text.
  const CentredLayout& Centred(std::string_view text, const PangoFontDescription* font, const CanvasBox& box) {
    const bool sameFrame = centred_ && pango_font_description_equal(centredFont_, font) && SameBox(centredBox_, box);
    if (sameFrame && centredText_ == text) return *centred_;
    if (sameFrame) {
      centred_->SetText(text, box);
    } else {
      centred_.reset();
      centred_ = std::make_unique<CentredLayout>(Context, text, font, box);
      if (centredFont_) pango_font_description_free(centredFont_);
      centredFont_ = pango_font_description_copy(font);
      centredBox_ = box;
    }
    centredText_.assign(text);
    return *centred_;
  }

  // The text laid out centred in the box paragraph by paragraph, each paragraph's layout kept
  // while its text, the font and the box stay.
  const CentredParagraphs& Paragraphs(std::string_view text, const PangoFontDescription* font, const CanvasBox& box) {
    paragraphs_.Set(Context, text, font, box);
    return paragraphs_;
  }

 private:
  std::unique_ptr<CentredLayout> centred_;
  std::string centredText_;
  PangoFontDescription* centredFont_ = nullptr;
  CanvasBox centredBox_;
  CentredParagraphs paragraphs_;
};

Canvas2D::Canvas2D(int width, int height) : Canvas2D(width, height, std::make_shared<CanvasFonts>()) {}

Canvas2D::Canvas2D(int width, int height, std::shared_ptr<CanvasFonts> fonts) : surface_(std::make_unique<Surface>()) {
  if (width <= 0) throw std::invalid_argument("width");
  if (height <= 0) throw std::invalid_argument("height");
  if (!fonts) throw std::invalid_argument("fonts");
  surface_->Picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  ThrowIfFailed("cairo_image_surface_create", cairo_surface_status(surface_->Picture));
  surface_->Cairo = cairo_create(surface_->Picture);
  ThrowIfFailed("cairo_create", cairo_status(surface_->Cairo));
  surface_->Fonts = std::move(fonts);
  surface_->Context = surface_->Fonts->map_->Context;
  pango_cairo_update_context(surface_->Cairo, surface_->Context);
}

Canvas2D::Canvas2D(std::span<std::uint8_t> pixels, int width, int height, int stride,
                   std::shared_ptr<CanvasFonts> fonts)
    : surface_(std::make_unique<Surface>()) {
  if (width <= 0) throw std::invalid_argument("width");
  if (height <= 0) throw std::invalid_argument("height");
  if (!fonts) throw std::invalid_argument("fonts");
  if (stride < width * 4 || pixels.size() < std::size_t(stride) * std::size_t(height - 1) + std::size_t(width) * 4)
    throw std::invalid_argument("pixels");
  surface_->Picture = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, stride);
  ThrowIfFailed("cairo_image_surface_create_for_data", cairo_surface_status(surface_->Picture));
  surface_->Cairo = cairo_create(surface_->Picture);
  ThrowIfFailed("cairo_create", cairo_status(surface_->Cairo));
  surface_->Fonts = std::move(fonts);
  surface_->Context = surface_->Fonts->map_->Context;
  pango_cairo_update_context(surface_->Cairo, surface_->Context);
}

Canvas2D::~Canvas2D() = default;

int Canvas2D::Width() const { return cairo_image_surface_get_width(surface_->Picture); }

int Canvas2D::Height() const { return cairo_image_surface_get_height(surface_->Picture); }

int Canvas2D::Stride() const { return cairo_image_surface_get_stride(surface_->Picture); }

void Canvas2D::Clear(const RgbaColor& color) { Clear(color, {0, 0, Width(), Height()}); }

void Canvas2D::Clear(const RgbaColor& color, const CanvasArea& area) {
  const int x0 = std::max(area.X, 0), y0 = std::max(area.Y, 0);
  const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{area.X} + area.Width, Width()));
  const int y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{area.Y} + area.Height, Height()));
  if (x0 >= x1 || y0 >= y1) return;
  const auto bytes = PremultipliedBgra(color);
  std::uint32_t pixel;
  std::memcpy(&pixel, bytes.data(), sizeof pixel);
  cairo_surface_flush(surface_->Picture);
  unsigned char* data = cairo_image_surface_get_data(surface_->Picture);
  const int stride = Stride();
  for (int row = y0; row < y1; ++row) {
    auto* words = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
    std::fill(words + x0, words + x1, pixel);
  }
  cairo_surface_mark_dirty(surface_->Picture);
}

void Canvas2D::DrawTextCentred(std::string_view text, const TextFormat& format, const CanvasBox& box,
                               const RgbaColor& color) {
  DrawTextCentred(text, format, box, color, {0, 0, Width(), Height()});
}

void Canvas2D::DrawTextCentred(std::string_view text, const TextFormat& format, const CanvasBox& box,
                               const RgbaColor& color, const CanvasArea& clip) {
  const CentredLayout& layout = surface_->Centred(text, format.font_->Description, box);
  cairo_save(surface_->Cairo);
  cairo_rectangle(surface_->Cairo, clip.X, clip.Y, clip.Width, clip.Height);
  cairo_clip(surface_->Cairo);
  Show(surface_->Cairo, layout.Layout, box.X, layout.Top, color);
  cairo_restore(surface_->Cairo);
}

void Canvas2D::DrawText(std::string_view text, const TextFormat& format, const RgbaColor& color) {
  const TextLayout layout(surface_->Context, text, format.font_->Description, Width(), PANGO_ALIGN_LEFT);
  Show(surface_->Cairo, layout.Layout, 0, 0, color);
}

CanvasSize Canvas2D::MeasureText(std::string_view text, const TextFormat& format) {
  const TextLayout layout(surface_->Context, text, format.font_->Description, std::nullopt, PANGO_ALIGN_LEFT);
  const PangoRectangle logical = layout.Logical();
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

int Canvas2D::TextCentredLines(std::string_view text, const TextFormat& format, const CanvasBox& box,
                               std::span<CanvasTextLine> lines) {
  return TextCentredLines(text, format, box, lines, {});
}

int Canvas2D::TextCentredLines(std::string_view text, const TextFormat& format, const CanvasBox& box,
                               std::span<CanvasTextLine> lines, std::span<CanvasGlyph> glyphs) {
  const CentredLayout& layout = surface_->Centred(text, format.font_->Description, box);
  int count = 0;
  std::size_t glyphCount = 0;
  AppendCentredLines(layout.Layout, box.X, layout.Top, 0, 0, lines, glyphs, count, glyphCount);
  return count;
}

int Canvas2D::ParagraphTextCentredLines(std::string_view text, const TextFormat& format, const CanvasBox& box,
                                        std::span<CanvasTextLine> lines, std::span<CanvasGlyph> glyphs) {
  const CentredParagraphs& laid = surface_->Paragraphs(text, format.font_->Description, box);
  int count = 0;
  std::size_t glyphCount = 0;
  for (std::size_t i = 0; i < laid.Count; ++i) {
    const auto& paragraph = laid.Paragraphs[i];
    AppendCentredLines(paragraph.Layout->Layout, box.X, laid.Top, paragraph.Y, paragraph.Start, lines, glyphs, count,
                       glyphCount);
  }
  return count;
}

void Canvas2D::DrawParagraphTextCentred(std::string_view text, const TextFormat& format, const CanvasBox& box,
                                        const RgbaColor& color, const CanvasArea& clip) {
  const CentredParagraphs& laid = surface_->Paragraphs(text, format.font_->Description, box);
  cairo_t* cairo = surface_->Cairo;
  cairo_save(cairo);
  cairo_rectangle(cairo, clip.X, clip.Y, clip.Width, clip.Height);
  cairo_clip(cairo);
  UseColor(cairo, color);
  // The whole text is drawn from the current point, which cairo keeps to 1/256 pixel: its block
  // starts at the top so rounded. Each paragraph is drawn with no current point and the drawing
  // moved to that start plus the paragraph's place in the block, exactly: the glyph positions'
  // sums (multiples of a layout unit) come out as the whole text's, without rounding.
  double left = 0, top = 0;
  cairo_move_to(cairo, box.X, laid.Top);
  cairo_get_current_point(cairo, &left, &top);
  cairo_new_path(cairo);
  for (std::size_t i = 0; i < laid.Count; ++i) {
    const auto& paragraph = laid.Paragraphs[i];
    PangoRectangle ink;
    pango_layout_get_extents(paragraph.Layout->Layout, &ink, nullptr);
    if (!Overlap(InkArea(ink, box.X, laid.Top, 0, paragraph.Y), clip)) continue;
    cairo_save(cairo);
    cairo_translate(cairo, left, top + static_cast<double>(paragraph.Y) / PANGO_SCALE);
    pango_cairo_show_layout(cairo, paragraph.Layout->Layout);
    cairo_restore(cairo);
  }
  cairo_restore(cairo);
  ThrowIfFailed("pango_cairo_show_layout", cairo_status(cairo));
}

void Canvas2D::Fill(const CanvasShape& shape, const RgbaColor& color) {
  cairo_t* cairo = surface_->Cairo;
  cairo_new_path(cairo);
  std::visit(ShapePath{cairo}, shape);
  UseColor(cairo, color);
  cairo_fill(cairo);
  ThrowIfFailed("cairo_fill", cairo_status(cairo));
}

void Canvas2D::Stroke(const CanvasShape& shape, const CanvasStroke& stroke, const RgbaColor& color) {
  cairo_t* cairo = surface_->Cairo;
  cairo_new_path(cairo);
  std::visit(ShapePath{cairo}, shape);
  UseColor(cairo, color);
  cairo_set_line_width(cairo, stroke.Width);
  cairo_set_line_cap(cairo, CairoCap(stroke.Cap));
  cairo_set_line_join(cairo, CairoJoin(stroke.Join));
  cairo_set_miter_limit(cairo, stroke.MiterLimit);
  cairo_stroke(cairo);
  ThrowIfFailed("cairo_stroke", cairo_status(cairo));
}

void Canvas2D::MoveOrigin(int x, int y) { cairo_translate(surface_->Cairo, x, y); }

void Canvas2D::ClipTo(const CanvasBox& box) {
  cairo_new_path(surface_->Cairo);
  cairo_rectangle(surface_->Cairo, box.X, box.Y, box.Width, box.Height);
  cairo_clip(surface_->Cairo);
}

void Canvas2D::ResetClip() { cairo_reset_clip(surface_->Cairo); }

void Canvas2D::DrawTextLayout(const CanvasTextLayout& layout, double x, double y, const RgbaColor& color) {
  Show(surface_->Cairo, layout.layout_->Pango, x, y, color);
}

void Canvas2D::DrawCanvas(Canvas2D& source, double x, double y) {
  cairo_t* cairo = surface_->Cairo;
  cairo_surface_flush(source.surface_->Picture);
  cairo_save(cairo);
  cairo_set_source_surface(cairo, source.surface_->Picture, x, y);
  cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_BILINEAR);
  cairo_paint(cairo);
  cairo_restore(cairo);
  ThrowIfFailed("cairo_paint", cairo_status(cairo));
}

void Canvas2D::DrawCanvasCopies(Canvas2D& source, std::span<const CanvasPoint> offsets, const RgbaColor& color) {
  const int width = Width(), height = Height();
  const std::vector<float> coverage =
      CopiesCoverage(source.Pixels(), source.Width(), source.Height(), source.Stride(), offsets, width, height);
  const int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(maskStride) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(
              std::lround(coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] * 255));
    }
  }
  cairo_surface_t* maskSurface =
      cairo_image_surface_create_for_data(mask.data(), CAIRO_FORMAT_A8, width, height, maskStride);
  cairo_t* cairo = surface_->Cairo;
  cairo_save(cairo);
  UseColor(cairo, color);
  cairo_mask_surface(cairo, maskSurface, 0, 0);
  cairo_restore(cairo);
  cairo_surface_destroy(maskSurface);
  ThrowIfFailed("cairo_mask_surface", cairo_status(cairo));
}

const std::shared_ptr<CanvasFonts>& Canvas2D::Fonts() const { return surface_->Fonts; }

std::span<const std::uint8_t> Canvas2D::Pixels() {
  cairo_surface_flush(surface_->Picture);
  const auto* data = cairo_image_surface_get_data(surface_->Picture);
  // The last row ends after its pixels: a canvas over part of a picture owns no more.
  return {data, static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(Height() - 1) +
                    static_cast<std::size_t>(Width()) * 4};
}

}  // namespace pelmorant
