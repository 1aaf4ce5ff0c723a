#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorant {

class MainViewModel;

// What the main window's colour rows (ColorSwatchRow) show and do, as `main.colours`: the
// drawing row chooses one of the ink colours by its index; the overlay text row chooses any
// colour for the selected text overlay, tries each colour of its picker on the overlay at once
// and puts the colour from before back when the picker is cancelled. A colour that is not an ink
// colour shows as one recent swatch after the palette. UI thread only.
class ColourRows final : public QObject {
  Q_OBJECT
  // The ink colours in their order: a list of {label, color}.
  Q_PROPERTY(QVariantList inkPalette READ InkPalette CONSTANT)
  // The drawing row's ringed colour.
  Q_PROPERTY(QVariant drawColour READ DrawColour NOTIFY drawColourChanged)
  // The overlay text row's ringed colour (opaque), or null when the text names none.
  Q_PROPERTY(QVariant textColour READ TextColour NOTIFY textColourChanged)
  Q_PROPERTY(QVariantList textRecent READ TextRecent NOTIFY textRecentChanged)

 public:
  explicit ColourRows(QObject* parent) : QObject(parent) {}

  // Wires the rows to the view model and shows its colours.
  void Attach(std::shared_ptr<MainViewModel> viewModel);
  // Follows the view model's notices.
  void OnViewModelChanged(std::string_view name);

  static QVariantList InkPalette();
  QVariant DrawColour() const { return drawColour_; }
  QVariant TextColour() const { return textColour_; }
  QVariantList TextRecent() const { return textRecent_; }

  // The ink colour of `index`, opaque (Red for a number outside the palette).
  static QColor InkColour(std::int32_t index);
  // The palette's first entry of that colour; none, a colour outside the palette and Red give 0.
  static std::int32_t InkIndex(const QVariant& colour);

  // The drawing row's swatch.
  Q_INVOKABLE void OnDrawColourChosen(const QVariant& colour) const;
  // The overlay text row's swatch (null, for none, changes nothing).
  Q_INVOKABLE void OnTextColourChosen(const QVariant& colour) const;
  // The picker's colour while it is open: applied at once, the colour text from before kept.
  Q_INVOKABLE void OnTextColourPicking(const QColor& colour);
  Q_INVOKABLE void OnTextPickerClosed(bool cancelled);

 signals:
  void drawColourChanged();
  void textColourChanged();
  void textRecentChanged();

 private:
  void ShowDrawColour();
  void ShowOverlayColor();

  std::shared_ptr<MainViewModel> viewModel_;
  QVariant drawColour_;
  QVariant textColour_;
  QVariantList textRecent_;
  // The overlay's colour text when picking began; none while not picking.
  std::optional<std::string> beforePicking_;
};

}  // namespace pelmorant
