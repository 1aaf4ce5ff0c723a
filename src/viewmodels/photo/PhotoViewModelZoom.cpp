// The zoom block of the photo view model: the canvas's scale (chosen, or fitting the view), the
// zoom steps, typed percentages, and the geometry of the overview.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/core/Rounding.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

constexpr double kPhotoZoomMin = 0.1;
constexpr double kPhotoZoomMax = 8;
constexpr double kPhotoZoomSlack = 0.000000001;

}  // namespace

double PhotoViewModel::FitScale() const {
  CheckThread("FitScale");
  return fitScale_;
}

void PhotoViewModel::SetFitScale(double scale) {
  if (Set(fitScale_, scale, "FitScale") && !zoom_) NotifyZoom();
}

double PhotoViewModel::DisplayScale() const {
  CheckThread("DisplayScale");
  return displayScale_;
}

void PhotoViewModel::SetDisplayScale(double scale) {
  if (Set(displayScale_, scale, "DisplayScale")) Notify("ZoomText");
}

double PhotoViewModel::Scale() const {
  CheckThread("Scale");
  return zoom_ ? *zoom_ : std::min(kPhotoZoomMax, fitScale_);
}

bool PhotoViewModel::IsFit() const {
  CheckThread("IsFit");
  return !zoom_;
}

std::string PhotoViewModel::ZoomText() const {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", RoundHalfEven(Scale() * displayScale_ * 100));
  return text;
}

bool PhotoViewModel::ShowsOverview() const {
  return HasPicture() && Scale() > std::min(kPhotoZoomMax, fitScale_) + kPhotoZoomSlack;
}

void PhotoViewModel::NotifyZoom() {
  CheckThread("NotifyZoom");
  Notify({"Scale", "IsFit", "ZoomText"});
}

void PhotoViewModel::ZoomBy(std::int32_t steps) {
  CheckThread("ZoomBy");
  if (steps == 0 || !Current()) return;
  double scale = Scale();
  for (std::int32_t i = 0; i < std::abs(steps); ++i) {
    if (steps > 0) {
      const auto next = std::find_if(std::begin(ZoomSteps), std::end(ZoomSteps),
                                     [scale](double step) { return step > scale + kPhotoZoomSlack; });
      scale = next == std::end(ZoomSteps) ? kPhotoZoomMax : *next;
    } else {
      const auto below = std::find_if(std::rbegin(ZoomSteps), std::rend(ZoomSteps),
                                      [scale](double step) { return step < scale - kPhotoZoomSlack; });
      scale = below == std::rend(ZoomSteps) ? std::min(kPhotoZoomMin, scale) : *below;
    }
  }
  if (scale == Scale()) return;
  zoom_ = scale;
  NotifyZoom();
}

void PhotoViewModel::ZoomTo(double scale) {
  CheckThread("ZoomTo");
  if (!Current() || !(scale > 0) || !std::isfinite(scale)) return;
  const double clamped = std::clamp(scale, std::min(kPhotoZoomMin, Scale()), kPhotoZoomMax);
  if (clamped == Scale()) return;
  zoom_ = clamped;
  NotifyZoom();
}

void PhotoViewModel::ZoomToFit() {
  CheckThread("ZoomToFit");
  if (!zoom_) return;
  zoom_.reset();
  NotifyZoom();
}

std::optional<double> PhotoViewModel::ParseZoomPercent(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  std::string_view view = *text;
  while (!view.empty() && space(view.front())) view.remove_prefix(1);
  while (!view.empty() && space(view.back())) view.remove_suffix(1);
  if (!view.empty() && view.back() == '%') view.remove_suffix(1);
  while (!view.empty() && space(view.back())) view.remove_suffix(1);
  // Digits and at most one decimal point: no sign, separator or exponent.
  if (view.empty() || view == ".") return std::nullopt;
  if (std::count(view.begin(), view.end(), '.') > 1) return std::nullopt;
  if (!std::all_of(view.begin(), view.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
    return std::nullopt;
  }
  const double value = std::strtod(std::string(view).c_str(), nullptr);
  if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
  return value;
}

void PhotoViewModel::ZoomToPercent(const std::optional<std::string>& text) {
  CheckThread("ZoomToPercent");
  const std::optional<double> percent = ParseZoomPercent(text);
  if (percent && *percent != RoundHalfEven(Scale() * displayScale_ * 100)) ZoomToPercentValue(*percent);
}

void PhotoViewModel::ZoomToPercentValue(double percent) {
  CheckThread("ZoomToPercentValue");
  if (!Current()) return;
  zoom_ = std::clamp(percent / 100 / displayScale_, kPhotoZoomMin, kPhotoZoomMax);
  NotifyZoom();
}

std::pair<double, double> PhotoViewModel::OverviewSize(double width, double height) {
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return {0, 0};
  const double factor = 160 / std::max(width, height);
  return {std::max(24.0, width * factor), std::max(24.0, height * factor)};
}

std::pair<double, double> PhotoViewModel::OverviewSpan(double canvas, double scale, double viewport, double offset,
                                                       double margin, double overview) {
  if (!Valid(canvas, scale, viewport, overview)) return {0, 0};
  const double extent = canvas * scale;
  const double k = overview / extent;
  const double lo = std::clamp(offset - margin, 0.0, extent);
  const double hi = std::clamp(offset - margin + viewport, 0.0, extent);
  const double size = std::max((hi - lo) * k, std::min(8.0, overview));
  return {std::min(lo * k, overview - size), size};
}

double PhotoViewModel::OverviewCentre(double canvas, double scale, double viewport, double margin, double overview,
                                      double pointer, double extra) {
  if (!Valid(canvas, scale, viewport, overview)) return 0;
  const double point = canvas * scale * std::clamp(pointer, 0.0, overview) / overview;
  return ClampScroll(point + margin - viewport / 2, canvas * scale + extra, viewport, margin);
}

double PhotoViewModel::ClampScroll(double offset, double content, double viewport, double margin) {
  return std::clamp(offset, 0.0, std::max(0.0, content + 2 * margin - viewport));
}

bool PhotoViewModel::Valid(double a, double b, double c, double d) {
  const auto positive = [](double x) { return x > 0 && std::isfinite(x); };
  return positive(a) && positive(b) && positive(c) && positive(d);
}

}  // namespace pelmorant
