// The options panel's eight colour rows: what each shows and sets, live picking, the eyedropper
// and the recent colours.
#include <QColor>
#include <QVariantList>
#include <QVariantMap>

#include "Pelmorant.App/windows/photo/PhotoOptionsView.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// Colours travel opaque: a chosen colour's alpha is dropped.
QColor Opaque(PhotoColor colour) { return QColor(colour.R, colour.G, colour.B); }
// QColor gives each channel as 0 to 255, so the casts lose nothing. An invalid QColor, such as the
// one a variant holding no colour converts to, comes out as black.
PhotoColor FromQt(const QColor& colour) {
  return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
          static_cast<std::uint8_t>(colour.blue())};
}

QVariantList Opaque(const std::vector<PhotoColor>& colours) {
  QVariantList list;
  for (const PhotoColor& colour : colours) list.append(Opaque(colour));
  return list;
}

// Positions in the table of ColorRows(): reordering that table means changing these and the row
// numbers that the markup passes to the handlers.
constexpr int kTextInkRow = 4;
constexpr int kShapeInkRow = 6;
constexpr int kShapeFillRow = 7;

}  // namespace

// Built once, on the first call, and shared by every panel: the functions capture nothing and get
// the view model as an argument. The setters of the first seven rows ignore an empty colour, and
// the last one passes it on.
const std::array<PhotoOptionsView::ColorRow, 8>& PhotoOptionsView::ColorRows() {
  using P = PhotoViewModel;
  using Shown = std::optional<PhotoColor>;
  using Set = const std::optional<PhotoColor>&;
  static const std::array<ColorRow, 8> rows = {{
      {"NumberFillRow", [](const P& p) -> Shown { return p.NumberFill(); },
       [](P& p, Set c) {
         if (c) p.SetNumberFill(*c);
       }},
      {"NumberOutlineRow", [](const P& p) -> Shown { return p.NumberOutline(); },
       [](P& p, Set c) {
         if (c) p.SetNumberOutline(*c);
       }},
      {"CalloutFillRow", [](const P& p) -> Shown { return p.CalloutFill(); },
       [](P& p, Set c) {
         if (c) p.SetCalloutFill(*c);
       }},
      {"CalloutInkRow", [](const P& p) -> Shown { return p.CalloutInk(); },
       [](P& p, Set c) {
         if (c) p.SetCalloutInk(*c);
       }},
      {"TextInkRow", [](const P& p) -> Shown { return p.TextInk(); },
       [](P& p, Set c) {
         if (c) p.SetTextInk(*c);
       }},
      {"TextFillRow", [](const P& p) -> Shown { return p.TextFill(); },
       [](P& p, Set c) {
         if (c) p.SetTextFill(*c);
       }},
      {"ShapeInkRow", [](const P& p) -> Shown { return p.ShapeInk(); },
       [](P& p, Set c) {
         if (c) p.SetShapeInk(*c);
       }},
      // None is the shape without fill.
      {"ShapeFillRow", [](const P& p) -> Shown { return p.ShapeFill(); }, [](P& p, Set c) { p.SetShapeFill(c); }},
  }};
  return rows;
}

// Needs photo_ to be set, because ShowRecentColors reads the recent colours from it without a
// check.
void PhotoOptionsView::AttachColorRows() {
  QVariantList palette;
  for (const PhotoViewModel::PaletteColor& entry : PhotoViewModel::Palette) {
    palette.append(QVariantMap{
        {QStringLiteral("label"), QString::fromUtf8(entry.Name.data(), static_cast<qsizetype>(entry.Name.size()))},
        {QStringLiteral("color"), Opaque(entry.Color)}});
  }
  Show(ColorRows()[kShapeFillRow].Name, "allowsNone", true);
  for (const int row : {kShapeInkRow, kTextInkRow}) {
    Show(ColorRows()[row].Name, "eyedropperTip",
         QStringLiteral("Eyedropper (I): click the picture to take its colour. Esc cancels"));
    Show(ColorRows()[row].Name, "eyedropperKey", QStringLiteral("I"));
  }
  for (const ColorRow& row : ColorRows()) Show(row.Name, "colorPalette", palette);
  ShowRecentColors();
}

// Dereferences photo_, so it may run only once a view model is attached.
void PhotoOptionsView::ShowColors() {
  for (std::size_t index = 0; index < ColorRows().size(); ++index) {
    const ColorRow& row = ColorRows()[index];
    const std::optional<PhotoColor> shown = row.Shows(*photo_);
    // A variant holding nullptr reaches QML as null, while an empty QVariant would arrive there as
    // undefined.
    Show(row.Name, "color", shown ? QVariant(Opaque(*shown)) : QVariant::fromValue(nullptr));
    // An empty eyedropperRow_ equals no index, so with no row picking, every row is shown as off.
    Show(row.Name, "isEyedropperOn", eyedropperRow_ == static_cast<int>(index));
  }
}

void PhotoOptionsView::ShowRecentColors() {
  const QVariantList recent = Opaque(photo_->RecentColors());
  for (const ColorRow& row : ColorRows()) Show(row.Name, "recent", recent);
}

void PhotoOptionsView::OnColorChosen(int row, const QVariant& colour) {
  if (!photo_ || row < 0 || row >= static_cast<int>(ColorRows().size())) return;
  // Null means no colour, the choice that AttachColorRows switches on for the shape fill row, so
  // it goes straight to SetShapeFill without looking at the row.
  if (colour.isNull()) {
    photo_->SetShapeFill(std::nullopt);
  } else {
    ColorRows()[static_cast<std::size_t>(row)].Sets(*photo_, FromQt(colour.value<QColor>()));
  }
}

void PhotoOptionsView::OnColorPicking(int row, const QColor& colour) {
  if (!photo_ || row < 0 || row >= static_cast<int>(ColorRows().size())) return;
  const ColorRow& picked = ColorRows()[static_cast<std::size_t>(row)];
  // The first pick opens the choice with this row's setter and the colour shown before anything
  // was changed. Later picks reuse it whatever their row, so OnPickerClosed has to end it before
  // another row starts picking.
  if (!pendingChoice_) {
    const std::weak_ptr<PhotoViewModel> weak = photo_;
    pendingChoice_.emplace(
        photo_,
        [weak, sets = picked.Sets](const std::optional<PhotoColor>& chosen) {
          if (const auto photo = weak.lock()) sets(*photo, chosen);
        },
        picked.Shows(*photo_));
  }
  pendingChoice_->Choose(FromQt(colour));
}

// A picker closed without a pick has no choice to end. The reset afterwards makes the next pick
// start from the colour shown then, not from this one's.
void PhotoOptionsView::OnPickerClosed(int, bool cancelled) {
  if (!pendingChoice_) return;
  if (cancelled) {
    pendingChoice_->Cancel();
  } else {
    pendingChoice_->Close();
  }
  pendingChoice_.reset();
}

void PhotoOptionsView::OnEyedropperToggled(int row, bool on) {
  if (!photo_ || row < 0 || row >= static_cast<int>(ColorRows().size())) return;
  // Any earlier pick is cancelled before the new row is recorded, so switching from one row to
  // another does not leave two picks running.
  photo_->CancelEyedropper();
  if (on) {
    eyedropperRow_ = row;
    if (photo_->HasPicture()) {
      const std::weak_ptr<PhotoViewModel> weak = photo_;
      photo_->StartEyedropper([weak, sets = ColorRows()[static_cast<std::size_t>(row)].Sets](PhotoColor picked) {
        if (const auto photo = weak.lock()) sets(*photo, picked);
      });
    }
    // Without a picture, or when the start did not take, the row is forgotten again and ShowColors
    // turns its toggle back off.
    if (!photo_->IsEyedropperOn()) eyedropperRow_.reset();
  }
  ShowColors();
}

}  // namespace pelmorant
