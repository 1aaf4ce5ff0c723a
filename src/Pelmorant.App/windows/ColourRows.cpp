/*
 * Translates between the view model's colours and what the swatch rows show. Attach and the view
 * model's notices lead to the two Show methods, which work out the new value and emit a signal
 * only when it differs from the one held. Choices go the other way, straight to the view model,
 * and the shown values change only when its notice comes back. During picking, beforePicking_
 * holds what a cancel has to restore.
 */
#include "Pelmorant.App/windows/ColourRows.h"

#include <QVariantMap>
#include <array>

#include "Pelmorant.App/bindings/Conv.h"
#include "model/ink/InkColor.h"
#include "model/ink/ScreenInk.h"
#include "model/overlays/Overlay.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// QColor's comparison includes alpha, so palette colours are made opaque to match colours built
// from red, green and blue alone.
QColor Opaque(const QColor& colour) { return QColor(colour.red(), colour.green(), colour.blue()); }

// The index of the palette's first entry of `colour`, or none.
std::optional<std::int32_t> FindInk(const QColor& colour) {
  for (std::int32_t i = 0; i < kInkColorCount; ++i) {
    if (ColourRows::InkColour(i) == colour) return i;
  }
  return std::nullopt;
}

}  // namespace

QVariantList ColourRows::InkPalette() {
  QVariantList palette;
  for (const auto& [member, name] : EnumMembers<InkColor>::All) {
    palette.push_back(QVariantMap{{"label", QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))},
                                  {"color", InkColour(static_cast<std::int32_t>(member))}});
  }
  return palette;
}

QColor ColourRows::InkColour(std::int32_t index) {
  return Opaque(ArgbBrush(ScreenInk::Argb(static_cast<InkColor>(index))));
}

std::int32_t ColourRows::InkIndex(const QVariant& colour) {
  if (!colour.canConvert<QColor>()) return 0;
  return FindInk(colour.value<QColor>()).value_or(0);
}

void ColourRows::Attach(std::shared_ptr<MainViewModel> viewModel) {
  viewModel_ = std::move(viewModel);
  // A colour text kept from the former view model must not be put back into the new one.
  beforePicking_.reset();
  ShowDrawColour();
  ShowOverlayColor();
}

void ColourRows::OnViewModelChanged(std::string_view name) {
  if (name == "DrawColorIndex") {
    ShowDrawColour();
  } else if (name == "EditColor") {
    ShowOverlayColor();
  }
}

void ColourRows::OnDrawColourChosen(const QVariant& colour) const {
  if (viewModel_) viewModel_->SetDrawColorIndex(InkIndex(colour));
}

void ColourRows::OnTextColourChosen(const QVariant& colour) const {
  if (!viewModel_ || !colour.canConvert<QColor>()) return;
  const QColor chosen = colour.value<QColor>();
  // A string can pass the check above and still name no colour. It then converts to an invalid
  // QColor, whose channels read as 0 and would be applied as black.
  if (!chosen.isValid()) return;
  viewModel_->ChooseEditColor(static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
                              static_cast<std::uint8_t>(chosen.blue()));
}

void ColourRows::OnTextColourPicking(const QColor& colour) {
  if (!viewModel_) return;
  // Only the first colour tried stores the text. If a white overlay is tried in red and then in
  // blue, white stays stored, so a cancel brings back white and not red.
  if (!beforePicking_) beforePicking_ = viewModel_->EditColor();
  OnTextColourChosen(colour);
}

void ColourRows::OnTextPickerClosed(bool cancelled) {
  // Taken out and cleared in one step, cancelled or not, so the next picking stores its own start.
  // If no colour was tried, there is nothing to put back.
  const std::optional<std::string> before = std::exchange(beforePicking_, std::nullopt);
  if (cancelled && before && viewModel_) viewModel_->SetEditColor(*before);
}

void ColourRows::ShowDrawColour() {
  const QVariant colour = viewModel_ ? QVariant(InkColour(viewModel_->DrawColorIndex())) : QVariant();
  if (colour == drawColour_) return;
  drawColour_ = colour;
  emit drawColourChanged();
}

void ColourRows::ShowOverlayColor() {
  std::array<std::uint8_t, 4> argb{};
  const bool parsed = viewModel_ && Overlay::TryParseColor(viewModel_->EditColor(), argb);
  // The array runs alpha, red, green, blue, and alpha is left out: {128, 16, 32, 48} becomes the
  // opaque colour (16, 32, 48).
  const QColor colour(argb[1], argb[2], argb[3]);
  QVariantList recent;
  if (parsed && !FindInk(colour)) recent.push_back(colour);
  // The recent swatch is updated before the ringed colour, so it is already there when
  // textColourChanged goes out.
  if (recent != textRecent_) {
    textRecent_ = recent;
    emit textRecentChanged();
  }
  const QVariant shown = parsed ? QVariant(colour) : QVariant();
  if (shown == textColour_) return;
  textColour_ = shown;
  emit textColourChanged();
}

}  // namespace pelmorant
