#pragma once

#include <variant>
#include <vector>

namespace pelmorant {

// A point on a canvas in pixels.
struct CanvasPoint {
  double X = 0;
  double Y = 0;
};

// Straight segments through the points; a closed one returns to its first point.
struct CanvasPolyline {
  std::vector<CanvasPoint> Points;
  bool Closed = false;
};

// A rectangle from (Left, Top) to (Right, Bottom) with corners rounded to the radius (0: square).
struct CanvasRoundedRectangle {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  double Radius = 0;
};

struct CanvasEllipse {
  double CentreX = 0;
  double CentreY = 0;
  double RadiusX = 0;
  double RadiusY = 0;
};

// What Canvas2D::Fill and Canvas2D::Stroke draw.
using CanvasShape = std::variant<CanvasPolyline, CanvasRoundedRectangle, CanvasEllipse>;

enum class CanvasLineCap { Flat, Round, Square };
enum class CanvasLineJoin { Miter, Round, Bevel };

// How a shape's outline is drawn: its width centred on the outline, the ends of open lines, the
// corners, and how far a miter corner may reach (in widths) before it is bevelled.
struct CanvasStroke {
  double Width = 1;
  CanvasLineCap Cap = CanvasLineCap::Flat;
  CanvasLineJoin Join = CanvasLineJoin::Miter;
  double MiterLimit = 10;
};

}  // namespace pelmorant
