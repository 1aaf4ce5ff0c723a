/*
 * Follows a stroke from start to disappearance. BeginStroke puts it in Strokes and keeps it as
 * CurrentStroke, ExtendStroke adds points, and EndStroke stamps the time from which its fading
 * counts. Alpha turns that time into opacity, and Erase uses Distance to find strokes near a
 * point.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/ink/ScreenInk.h"

namespace pelmorant {
namespace {

// A fading mark (stroke or note) is opaque until this long before it has run out, then fades
// linearly.
constexpr std::int64_t kInkFadeOutTicks = 5'000'000;

// Opacity of a mark that ended at `endedAt` and stays `fadeTime`.
float InkFadeAlpha(TimeSpan fadeTime, TimeSpan endedAt, std::int64_t now) {
  const std::int64_t remaining = fadeTime.count() - (now - endedAt.count());
  if (remaining <= 0) return 0;
  // With a fade time of 30,000,000 ticks and 28,000,000 gone, 2,000,000 remain and the opacity is
  // 0.4. A fade time below 5,000,000 starts under full opacity.
  return std::min(1.0f, static_cast<float>(static_cast<double>(remaining) / kInkFadeOutTicks));
}

}  // namespace

bool ScreenInk::BeginStroke(InkPoint point, InkColor color, float width) {
  // Done before the checks, so a refused start leaves no older stroke to extend.
  CurrentStroke.reset();
  if (!CatchesMouse() || (Board && !Board->Contains(point))) return false;
  // With the mode Off a stroke fades whatever the Fade setting says.
  const bool fading = Mode == ScreenInkMode::Off || Fade;
  CurrentStroke = std::shared_ptr<InkStroke>(new InkStroke(point, color, width, fading));
  Strokes.push_back(CurrentStroke);
  return true;
}

void ScreenInk::ExtendStroke(InkPoint point) {
  if (Board) {
    // Points outside the board are pulled to its edge, so the stroke runs along the border instead
    // of breaking off.
    point.X = std::max(Board->X, std::min(point.X, Board->X + Board->Width));
    point.Y = std::max(Board->Y, std::min(point.Y, Board->Y + Board->Height));
  }
  if (!CurrentStroke) return;
  auto& points = CurrentStroke->points_;
  // Skips a point equal to the last one; back() needs a list that isn't empty.
  if (points.back() != point) points.push_back(point);
}

void ScreenInk::EndStroke(std::int64_t now) {
  if (CurrentStroke) CurrentStroke->endedAt_ = TimeSpan(now);
  CurrentStroke.reset();
}

bool ScreenInk::Erase(InkPoint point, float radius) {
  const auto strokesGone = std::erase_if(Strokes, [&](const std::shared_ptr<InkStroke>& stroke) {
    // Half the width is added because the points run along the middle of the line. The stroke in
    // progress is spared.
    return stroke != CurrentStroke && Distance(stroke->Points(), point) <= radius + stroke->Width() / 2;
  });
  const auto textsGone = std::erase_if(Texts, [&](const std::shared_ptr<InkText>& text) {
    return text != CurrentText && Touches(*text, point, radius);
  });
  return strokesGone + textsGone > 0;
}

float ScreenInk::Alpha(const InkStroke& stroke, std::int64_t now) const {
  if (!stroke.Fading() || !stroke.EndedAt()) return 1;
  return InkFadeAlpha(FadeTime, *stroke.EndedAt(), now);
}

float ScreenInk::Alpha(const FadingGuestStroke& stroke, std::int64_t now) const {
  return InkFadeAlpha(FadeTime, stroke.EndedAt, now);
}

float ScreenInk::Alpha(const InkNote& note, std::int64_t now) { return InkFadeAlpha(kNoteLife, note.Shown, now); }

float ScreenInk::Distance(std::span<const InkPoint> points, InkPoint point) {
  // Infinity keeps a stroke without points out of any finite eraser radius.
  if (points.empty()) return std::numeric_limits<float>::infinity();
  // Treating the first point as a segment of no length gives a single dot a distance too.
  float nearest = Distance(points[0], points[0], point);
  for (std::size_t i = 1; i < points.size(); ++i) {
    nearest = std::min(nearest, Distance(points[i - 1], points[i], point));
  }
  return nearest;
}

float ScreenInk::Distance(InkPoint a, InkPoint b, InkPoint point) {
  const float dx = b.X - a.X, dy = b.Y - a.Y;
  const float lengthSquared = dx * dx + dy * dy;
  float t = 0;
  // Clamping t keeps the nearest spot on the segment: from (0, 0) to (10, 0), the point (13, 4)
  // has t 1.3, cut to 1, and distance 5. With no length, t stays 0, which avoids dividing by zero.
  if (lengthSquared > 0) t = std::clamp(((point.X - a.X) * dx + (point.Y - a.Y) * dy) / lengthSquared, 0.0f, 1.0f);
  const float x = a.X + t * dx - point.X, y = a.Y + t * dy - point.Y;
  return std::sqrt(x * x + y * y);
}

}  // namespace pelmorant
