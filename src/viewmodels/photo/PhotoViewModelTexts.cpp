// The text block of the photo view model: the options of text marks, placing and opening them,
// and pasting the clipboard's text as a text mark that fits the crop.
#include <algorithm>
#include <cmath>

#include "model/core/ExceptionText.h"
#include "model/core/Rounding.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// Cuts white space at both ends only: "  a b " has its first kept character at 2 and the last at
// 4, so 3 characters remain, "a b". Text of nothing but white space gives an empty string, which
// PasteTextAsync treats as no text.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

}  // namespace

// Takes 3 percent of the shorter side, at least 16 and at most 400. A side of 1080 gives 32, one
// of 400 gives 12 and so 16, and one of 20,000 gives 600 and so 400.
double PhotoViewModel::AutoTextSize(double width, double height) {
  return std::clamp(std::max(16.0, RoundHalfEven(std::min(width, height) * 0.03)), 8.0, 400.0);
}

// Callouts count as well, because they carry text too; SelectedTextItem accepts text marks only.
bool PhotoViewModel::HasSelectedText() const {
  const std::optional<PhotoMark> mark = SelectedMark();
  return mark && (mark->Kind == PhotoMarkKind::Callout || mark->Kind == PhotoMarkKind::Text);
}

std::optional<std::string> PhotoViewModel::MarkText() const {
  return HasSelectedText() ? std::optional<std::string>(SelectedMark()->Text) : std::nullopt;
}

bool PhotoViewModel::ShowsTextOptions() const { return Tool() == PhotoTool::Text || SelectedTextItem().has_value(); }

std::optional<PhotoMark> PhotoViewModel::SelectedTextItem() const { return SelectedMarkOf(PhotoMarkKind::Text); }

std::string PhotoViewModel::TextFont() const {
  const std::optional<PhotoMark> mark = SelectedTextItem();
  // A mark without a font family shows the stored default instead of an empty name.
  return mark && !mark->FontFamily.empty() ? mark->FontFamily : textFont_;
}

void PhotoViewModel::SetTextFont(const std::string& font) {
  WriteOption(
      PhotoMarkKind::Text, [&] { textFont_ = font; }, [&](PhotoMark& mark) { mark.FontFamily = font; });
}

// Asks in turn the selected text, the size the user chose and the automatic size of the picture;
// with no picture open it answers 24.
double PhotoViewModel::TextSize() const {
  if (const std::optional<PhotoMark> mark = SelectedTextItem()) return mark->FontSize;
  if (textSize_) return *textSize_;
  const PhotoStatePtr committed = Committed();
  return committed ? AutoTextSize(committed->Pixels.Width(), committed->Pixels.Height()) : 24;
}

void PhotoViewModel::SetTextSize(double size) {
  const double clamped = std::clamp(size, 8.0, 400.0);
  WriteOption(
      PhotoMarkKind::Text, [&] { textSize_ = clamped; }, [&](PhotoMark& mark) { mark.FontSize = clamped; });
}

PhotoColor PhotoViewModel::TextInk() const {
  const std::optional<PhotoMark> mark = SelectedTextItem();
  return mark ? mark->Ink : textInk_;
}

void PhotoViewModel::SetTextInk(PhotoColor colour) {
  WriteOption(
      PhotoMarkKind::Text, [&] { textInk_ = colour; }, [&](PhotoMark& mark) { mark.Ink = colour; });
}

PhotoColor PhotoViewModel::TextFill() const {
  const std::optional<PhotoMark> mark = SelectedTextItem();
  return mark ? mark->Fill : textFill_;
}

void PhotoViewModel::SetTextFill(PhotoColor colour) {
  WriteOption(
      PhotoMarkKind::Text, [&] { textFill_ = colour; },
      [&](PhotoMark& mark) {
        mark.Fill = colour;
        // The outline follows the fill, so changing the background colour leaves no edge in the
        // old one.
        mark.Outline = colour;
      });
}

bool PhotoViewModel::TextBackground() const {
  const std::optional<PhotoMark> mark = SelectedTextItem();
  // The mark stores the opposite, NoFill, so the value is turned round here, in the setter and in
  // NewText.
  return mark ? !mark->NoFill : textBackground_;
}

void PhotoViewModel::SetTextBackground(bool on) {
  WriteOption(
      PhotoMarkKind::Text, [&] { textBackground_ = on; }, [&](PhotoMark& mark) { mark.NoFill = !on; });
}

bool PhotoViewModel::TextBold() const {
  const std::optional<PhotoMark> mark = SelectedTextItem();
  return mark ? mark->Bold : textBold_;
}

void PhotoViewModel::SetTextBold(bool on) {
  WriteOption(
      PhotoMarkKind::Text, [&] { textBold_ = on; }, [&](PhotoMark& mark) { mark.Bold = on; });
}

bool PhotoViewModel::TextItalic() const {
  const std::optional<PhotoMark> mark = SelectedTextItem();
  return mark ? mark->Italic : textItalic_;
}

void PhotoViewModel::SetTextItalic(bool on) {
  WriteOption(
      PhotoMarkKind::Text, [&] { textItalic_ = on; }, [&](PhotoMark& mark) { mark.Italic = on; });
}

bool PhotoViewModel::TextUnderline() const {
  const std::optional<PhotoMark> mark = SelectedTextItem();
  return mark ? mark->Underline : textUnderline_;
}

void PhotoViewModel::SetTextUnderline(bool on) {
  WriteOption(
      PhotoMarkKind::Text, [&] { textUnderline_ = on; }, [&](PhotoMark& mark) { mark.Underline = on; });
}

pelmorant::TextAlign PhotoViewModel::TextAlign() const {
  const std::optional<PhotoMark> mark = SelectedTextItem();
  return mark ? mark->Align : textAlign_;
}

void PhotoViewModel::SetTextAlign(pelmorant::TextAlign align) {
  WriteOption(
      PhotoMarkKind::Text, [&] { textAlign_ = align; }, [&](PhotoMark& mark) { mark.Align = align; });
}

pelmorant::TextEffect PhotoViewModel::TextEffect() const {
  const std::optional<PhotoMark> mark = SelectedTextItem();
  return mark ? mark->Effect : textEffect_;
}

void PhotoViewModel::SetTextEffect(pelmorant::TextEffect effect) {
  WriteOption(
      PhotoMarkKind::Text, [&] { textEffect_ = effect; }, [&](PhotoMark& mark) { mark.Effect = effect; });
}

// Builds a text mark from the stored defaults alone, whatever is selected. Placing and pasting
// share it, so both give the same look; without a chosen size the given state decides.
PhotoMark PhotoViewModel::NewText(const PhotoState& state, std::string text) const {
  const double size = textSize_.value_or(AutoTextSize(state.Pixels.Width(), state.Pixels.Height()));
  PhotoMark mark = PhotoMark::TextMark(std::move(text), size, textFont_, textInk_, textFill_, !textBackground_);
  mark.Bold = textBold_;
  mark.Italic = textItalic_;
  mark.Underline = textUnderline_;
  mark.Align = textAlign_;
  mark.Effect = textEffect_;
  return mark;
}

bool PhotoViewModel::PlaceTextAt(double x, double y) {
  CheckThread("PlaceTextAt");
  if (SelectMarkAt(x, y)) return false;
  // With a text selected, a click beside it only deselects. The next click on empty space places a
  // new text, so leaving one does not litter the picture.
  if (SelectedTextItem()) {
    ClearPastedSelection();
    return false;
  }
  const PhotoStatePtr committed = Committed();
  if (!committed || !Place(committed, NewText(*committed, "Text"), x, y)) return false;
  TextPlaced.Raise();
  return true;
}

// True means that a text mark is now selected and an event has asked for its editor. With the text
// tool only marks are tried; with no tool any pasted layer can be hit, and one that is not a text
// stays selected but gives false.
bool PhotoViewModel::EditTextAt(double x, double y) {
  CheckThread("EditTextAt");
  if (tool_ == PhotoTool::Text) {
    if (!SelectMarkAt(x, y)) return false;
  } else if (tool_ == PhotoTool::None) {
    if (!SelectPastedAt(x, y)) return false;
  } else {
    return false;
  }
  const std::optional<PhotoMark> mark = SelectedTextItem();
  if (!mark) return false;
  // A mark that still holds the placeholder is treated as just placed and raises the same event as
  // PlaceTextAt.
  if (mark->Text == "Text") {
    TextPlaced.Raise();
  } else {
    TextEditStarted.Raise();
  }
  return true;
}

// The key names the picture shown when the paste began, or is empty if there was none. It is taken
// by value because the coroutine outlives the call.
Task<bool> PhotoViewModel::PasteTextAsync(std::optional<std::string> key) {
  CheckThread("PasteTextAsync");
  const auto self = shared_from_this();
  std::optional<std::string> read;
  std::exception_ptr failure;
  try {
    Task<std::optional<std::string>> reading = imaging_->ReadClipboardTextAsync();
    read = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log("Photo: reading text on the clipboard failed: " + DescribeException(failure));
    ShowError("Could not read the text on the clipboard: " + ExceptionMessage(failure));
    co_return false;
  }
  const std::string text = read ? Trimmed(CarriageReturnLines(*read)) : std::string();
  // Checked before the key, so an empty clipboard gets its own message even when no picture is
  // open.
  if (text.empty()) {
    ShowError("There is no picture or text on the clipboard to paste.");
    co_return false;
  }
  if (!key) {
    ShowError("Open a picture first, then paste the text onto it.");
    co_return false;
  }
  // Commits only if the target is still shown; the state is read afterwards so that the new text
  // builds on it. If the user has switched pictures, the paste ends without a message.
  if (currentKey_ == key) CommitCalloutText();
  const PhotoStatePtr state = Committed();
  if (currentKey_ != key || !state) co_return false;

  const PhotoRect crop = state->Frame.Crop;
  PhotoMark mark = NewText(*state, text);
  // Draws the text, compares it with the crop and shrinks the font until it fits or reaches 8.
  while (true) {
    const std::optional<MarkDrawing> drawing = Draw(mark, mark.FontSize > 8);
    // The tighter of the two directions decides. A crop of 400 x 300 and a drawing of 800 x 200
    // give 0.5 and 1.5, so 0.5 is used. A drawing that failed counts as 0.5 too, which halves the
    // size for the next try.
    const double fit =
        drawing ? std::min(crop.Width / drawing->Pixels.Width(), crop.Height / drawing->Pixels.Height()) : 0.5;
    // At size 8 the text is accepted even if it is larger than the crop.
    if (drawing && (fit >= 1 || mark.FontSize <= 8)) {
      const double width = drawing->Pixels.Width();
      const double height = drawing->Pixels.Height();
      // Centres the drawing in the crop, then adds the anchor because AddMark is given the
      // anchor's position. With a crop from 0 to 400, a drawing 100 wide and an anchor at 10, x is
      // 200 - 50 + 10 = 160.
      PhotoStatePtr next = state->AddMark(mark, drawing->Pixels, crop.X + crop.Width / 2 - width / 2 + drawing->AnchorX,
                                          crop.Y + crop.Height / 2 - height / 2 + drawing->AnchorY,
                                          PhotoPoint{drawing->AnchorX, drawing->AnchorY});
      // The id must be read before next is moved into Push.
      SelectOnly(next->Pasted->back()->Id);
      Push(std::move(next));
      co_return true;
    }
    if (mark.FontSize <= 8) co_return false;
    // Each round takes off at least 1, so the loop ends even when the fit is just under 1: 40.5 at
    // 0.99 would floor to 40, but 39.5 is used. A size of 40 at 0.5 goes straight to 20, and
    // nothing falls below 8.
    mark.FontSize = std::max(8.0, std::min(mark.FontSize - 1, std::floor(mark.FontSize * fit)));
  }
}

}  // namespace pelmorant
