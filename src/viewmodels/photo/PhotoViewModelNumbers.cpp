// The number and callout block of the photo view model: the options of badges and callouts,
// their automatic sizes and placing them.
#include <algorithm>

#include "model/core/Rounding.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

// Takes 2.2 percent of the shorter side, so a badge looks alike on wide and tall pictures, and
// holds it at 14 or more. A 1920 x 1080 picture gives 23.76, rounded to 24; a 600 x 400 one gives
// 8.8, rounded to 9 and then raised to 14.
double PhotoViewModel::AutoNumberSize(const PhotoState& state) {
  return std::max(14.0, RoundHalfEven(std::min(state.Pixels.Width(), state.Pixels.Height()) * 0.022));
}

// Works as for badges but with 3 percent and a floor of 16: a shorter side of 1080 gives 32.4,
// rounded to 32, and one of 500 gives 15, raised to 16.
double PhotoViewModel::AutoCalloutSize(const PhotoState& state) {
  return std::max(16.0, RoundHalfEven(std::min(state.Pixels.Width(), state.Pixels.Height()) * 0.03));
}

// Without a picture the label counts from 1.
std::string PhotoViewModel::NextNumberText() const {
  const PhotoStatePtr current = Current();
  return "Next: " + std::to_string(current ? current->NextNumber() : 1);
}

// The options show for the tool even with nothing selected, because they then set up the next
// badge.
bool PhotoViewModel::ShowsNumberOptions() const {
  return Tool() == PhotoTool::Number || SelectedMarkOf(PhotoMarkKind::Number).has_value();
}

bool PhotoViewModel::HasSelectedCallout() const { return SelectedMarkOf(PhotoMarkKind::Callout).has_value(); }

bool PhotoViewModel::ShowsCalloutOptions() const { return Tool() == PhotoTool::Callout || HasSelectedCallout(); }

bool PhotoViewModel::SelectedResizesInShape() const {
  const std::optional<PhotoMark> mark = SelectedMark();
  return mark && (mark->Kind == PhotoMarkKind::Number || mark->Kind == PhotoMarkKind::Callout ||
                  mark->Kind == PhotoMarkKind::Text);
}

// A selected badge answers before the stored default, so the option shows the colour of what would
// be changed. The other option getters here follow the same order.
PhotoColor PhotoViewModel::NumberFill() const {
  const std::optional<PhotoMark> mark = SelectedMarkOf(PhotoMarkKind::Number);
  return mark ? mark->Fill : numberFill_;
}

// Hands WriteOption two writers, one for the stored default and one for a mark.
void PhotoViewModel::SetNumberFill(PhotoColor colour) {
  WriteOption(
      PhotoMarkKind::Number, [&] { numberFill_ = colour; },
      [&](PhotoMark& mark) {
        mark.Fill = colour;
        // The ink follows the fill so that the number stays readable on it. The default needs no
        // stored ink, because PlaceNumberAt derives it from numberFill_.
        mark.Ink = colour.Contrasting();
      });
}

PhotoColor PhotoViewModel::NumberOutline() const {
  const std::optional<PhotoMark> mark = SelectedMarkOf(PhotoMarkKind::Number);
  return mark ? mark->Outline : numberOutline_;
}

void PhotoViewModel::SetNumberOutline(PhotoColor colour) {
  WriteOption(
      PhotoMarkKind::Number, [&] { numberOutline_ = colour; }, [&](PhotoMark& mark) { mark.Outline = colour; });
}

double PhotoViewModel::NumberSize() const {
  const std::optional<PhotoMark> mark = SelectedMarkOf(PhotoMarkKind::Number);
  return mark ? mark->FontSize : SizeOr(numberSize_, AutoNumberSize);
}

void PhotoViewModel::SetNumberSize(double size) {
  // Clamped once before both writers, so the default and a mark get the same value within 8 to
  // 400; 500 becomes 400.
  const double clamped = std::clamp(size, 8.0, 400.0);
  WriteOption(
      PhotoMarkKind::Number, [&] { numberSize_ = clamped; }, [&](PhotoMark& mark) { mark.FontSize = clamped; });
}

PhotoColor PhotoViewModel::CalloutFill() const {
  const std::optional<PhotoMark> mark = SelectedMarkOf(PhotoMarkKind::Callout);
  return mark ? mark->Fill : calloutFill_;
}

void PhotoViewModel::SetCalloutFill(PhotoColor colour) {
  WriteOption(
      PhotoMarkKind::Callout, [&] { calloutFill_ = colour; }, [&](PhotoMark& mark) { mark.Fill = colour; });
}

PhotoColor PhotoViewModel::CalloutInk() const {
  const std::optional<PhotoMark> mark = SelectedMarkOf(PhotoMarkKind::Callout);
  return mark ? mark->Ink : calloutInk_;
}

void PhotoViewModel::SetCalloutInk(PhotoColor colour) {
  WriteOption(
      PhotoMarkKind::Callout, [&] { calloutInk_ = colour; },
      [&](PhotoMark& mark) {
        mark.Ink = colour;
        // The callout's outline shares the ink colour, as it does in PlaceCallout; setting only
        // one of them would make edited callouts differ from new ones.
        mark.Outline = colour;
      });
}

double PhotoViewModel::CalloutSize() const {
  const std::optional<PhotoMark> mark = SelectedMarkOf(PhotoMarkKind::Callout);
  return mark ? mark->FontSize : SizeOr(calloutSize_, AutoCalloutSize);
}

void PhotoViewModel::SetCalloutSize(double size) {
  const double clamped = std::clamp(size, 8.0, 400.0);
  WriteOption(
      PhotoMarkKind::Callout, [&] { calloutSize_ = clamped; }, [&](PhotoMark& mark) { mark.FontSize = clamped; });
}

pelmorant::CalloutShape PhotoViewModel::CalloutShape() const {
  const std::optional<PhotoMark> mark = SelectedMarkOf(PhotoMarkKind::Callout);
  return mark ? mark->Shape : calloutShape_;
}

void PhotoViewModel::SetCalloutShape(pelmorant::CalloutShape shape) {
  WriteOption(
      PhotoMarkKind::Callout, [&] { calloutShape_ = shape; }, [&](PhotoMark& mark) { mark.Shape = shape; });
}

// A click that hits a mark selects it instead of stacking a badge on top. False therefore means
// that no badge was added, not that nothing happened.
bool PhotoViewModel::PlaceNumberAt(double x, double y) {
  CheckThread("PlaceNumberAt");
  if (SelectMarkAt(x, y)) return false;
  const PhotoStatePtr committed = Committed();
  if (!committed) return false;
  PhotoMark mark;
  mark.Kind = PhotoMarkKind::Number;
  mark.Number = committed->NextNumber();
  // A size the user chose wins; otherwise the size is worked out from this picture and is not
  // stored, so the next picture gets its own.
  mark.FontSize = numberSize_.value_or(AutoNumberSize(*committed));
  mark.Fill = numberFill_;
  mark.Outline = numberOutline_;
  mark.Ink = numberFill_.Contrasting();
  return Place(committed, mark, x, y);
}

bool PhotoViewModel::PlaceCallout(double tailX, double tailY, double x, double y) {
  CheckThread("PlaceCallout");
  // Runs before Committed() is read, so that the new callout builds on a state that holds any text
  // this commits.
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  if (!committed) return false;
  PhotoMark mark;
  mark.Kind = PhotoMarkKind::Callout;
  mark.Text = "Text";
  mark.FontSize = calloutSize_.value_or(AutoCalloutSize(*committed));
  mark.Fill = calloutFill_;
  mark.Outline = calloutInk_;
  mark.Ink = calloutInk_;
  // The tail is kept relative to the callout's own point. A tail at (100, 50) for a callout at
  // (160, 90) is stored as (-60, -40).
  mark.TailX = tailX - x;
  mark.TailY = tailY - y;
  mark.Shape = calloutShape_;
  if (!Place(committed, mark, x, y)) return false;
  // Raised only once the callout is in place, so a listener can count on there being one.
  CalloutPlaced.Raise();
  return true;
}

}  // namespace pelmorant
