// The Screen Ink block of the main view model: the pen, fading, whiteboard, wave and text choices,
// checked and saved in "app.json", the wheel steps the Screen Ink windows report, the windows'
// combined mode, and the pen colours the Markup guests take, which the host's pen never takes.
#include <algorithm>
#include <cmath>

#include "model/core/Rounding.h"
#include "model/ink/InkColorStep.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// How much one wheel step changes the text size; the pen width changes by one.
constexpr std::int32_t kTextSizeStep = 4;

}  // namespace

void MainViewModel::MakePenColors() {
  // Adds the colours in the order of their values from 0, so a place in the list matches
  // PenColorIndex. It appends without clearing, so a second call would double the list.
  for (std::int32_t i = 0; i < kInkColorCount; ++i) penColors_->Add(std::make_shared<PenColorChoice>(static_cast<InkColor>(i)));
}

std::int32_t MainViewModel::Whole(double value) {
  // The range is tested before rounding because a larger number would not fit in 32 bits. NaN,
  // infinities and such numbers become -1, while 2.5 becomes 3.
  if (!std::isfinite(value) || std::fabs(value) >= 2'147'483'647.0) return -1;
  return RoundHalfAwayToInt(value);
}

const ScreenInkSettings& MainViewModel::ScreenInk() const {
  CheckThread("ScreenInk");
  return screenInk_;
}

void MainViewModel::InitializeScreenInk() {
  CheckThread("InitializeScreenInk");
  // Missing preferences or settings give the defaults. Valid then corrects what was stored, and
  // the corrected copy is used without being saved back.
  const ScreenInkSettings stored = preferences_ && preferences_->ScreenInk ? *preferences_->ScreenInk : ScreenInkSettings{};
  screenInk_ = stored.Valid();
  Notify({"ScreenInk", "PenColorIndex", "WaveColorIndex", "PenWidth", "FadeSeconds", "WhiteboardPercent", "Fade",
          "TextSize", "FadingDrawHotkeyText", "FadeHotkeyText"});
  RefreshShortcuts();
}

// The setters and wheel steps all end here. It returns true only when the settings were really
// replaced, which tells callers whether dependent texts need refreshing.
bool MainViewModel::ChangeScreenInk(const ScreenInkSettings& settings, std::string_view propertyName) {
  CheckThread("ChangeScreenInk");
  if (settings == screenInk_) return false;
  const std::vector<InkColor> guests = GuestColors();
  const bool guestsPen = std::find(guests.begin(), guests.end(), settings.PenColor) != guests.end();
  // Settings that Valid would alter are refused whole, not corrected, and so is a pen colour that
  // a guest holds.
  if (!(settings.Valid() == settings) || guestsPen) {
    // The control may already show the refused value, so it is told to read the old one again.
    // Posting lets its own change finish first, and the name is copied because the view may not
    // last until then.
    PostToUi([name = std::string(propertyName)](MainViewModel& viewModel) { viewModel.Notify(name); });
    return false;
  }
  const bool penChanged = settings.PenColor != screenInk_.PenColor;
  screenInk_ = settings;
  // Without preferences the change still holds, but only in memory.
  if (preferences_) {
    AppPreferences next = *preferences_;
    next.ScreenInk = settings;
    SavePreferences(std::move(next));
  }
  Notify({propertyName, "ScreenInk"});
  if (penChanged) MarkupPenChanged();
  return true;
}

bool MainViewModel::ChangeWholeScreenInk(std::int32_t ScreenInkSettings::*member, double value,
                                         std::string_view propertyName) {
  ScreenInkSettings next = ScreenInk();
  // The member pointer picks the field. A width of 4.6 is stored as 5, and a number that Whole
  // cannot hold arrives as -1 for ChangeScreenInk to judge.
  next.*member = Whole(value);
  return ChangeScreenInk(next, propertyName);
}

std::int32_t MainViewModel::PenColorIndex() const {
  CheckThread("PenColorIndex");
  return static_cast<std::int32_t>(screenInk_.PenColor);
}

void MainViewModel::SetPenColorIndex(std::int32_t index) {
  ScreenInkSettings next = ScreenInk();
  // The index is cast unchecked, since ChangeScreenInk compares the result with its valid form.
  next.PenColor = static_cast<InkColor>(index);
  ChangeScreenInk(next, "PenColorIndex");
}

std::int32_t MainViewModel::WaveColorIndex() const {
  CheckThread("WaveColorIndex");
  return static_cast<std::int32_t>(screenInk_.WaveColor);
}

void MainViewModel::SetWaveColorIndex(std::int32_t index) {
  ScreenInkSettings next = ScreenInk();
  next.WaveColor = static_cast<InkColor>(index);
  ChangeScreenInk(next, "WaveColorIndex");
}

double MainViewModel::PenWidth() const {
  CheckThread("PenWidth");
  return screenInk_.PenWidth;
}

void MainViewModel::SetPenWidth(double width) {
  ChangeWholeScreenInk(&ScreenInkSettings::PenWidth, width, "PenWidth");
}

double MainViewModel::FadeSeconds() const {
  CheckThread("FadeSeconds");
  return screenInk_.FadeSeconds;
}

void MainViewModel::SetFadeSeconds(double seconds) {
  if (!ChangeWholeScreenInk(&ScreenInkSettings::FadeSeconds, seconds, "FadeSeconds")) return;
  // Both texts and the shortcut captions quote the seconds, so they are renewed, but only after an
  // accepted change.
  Notify({"FadingDrawHotkeyText", "FadeHotkeyText"});
  RefreshShortcuts();
}

double MainViewModel::WhiteboardPercent() const {
  CheckThread("WhiteboardPercent");
  return screenInk_.WhiteboardPercent;
}

void MainViewModel::SetWhiteboardPercent(double percent) {
  ChangeWholeScreenInk(&ScreenInkSettings::WhiteboardPercent, percent, "WhiteboardPercent");
}

double MainViewModel::TextSize() const {
  CheckThread("TextSize");
  return screenInk_.TextSize;
}

void MainViewModel::SetTextSize(double size) {
  ChangeWholeScreenInk(&ScreenInkSettings::TextSize, size, "TextSize");
}

bool MainViewModel::Fade() const {
  CheckThread("Fade");
  return screenInk_.Fade;
}

void MainViewModel::SetFade(bool fade) {
  ScreenInkSettings next = ScreenInk();
  next.Fade = fade;
  if (!ChangeScreenInk(next, "Fade")) return;
  Notify("FadeHotkeyText");
  RefreshShortcuts();
}

// A wheel turn changes the colour, the text size while typing, or else the pen width. The typing
// flag has no effect on the colour wheel.
void MainViewModel::StepScreenInk(InkWheel wheel, std::int32_t steps, bool typing) {
  ScreenInkSettings next = ScreenInk();
  if (wheel == InkWheel::Colour) {
    next.PenColor = StepPastGuests(next.PenColor, steps);
    ChangeScreenInk(next, "PenColorIndex");
  } else if (typing) {
    // Computed in 64 bits so that a huge step count cannot overflow, then held within 12 to 120.
    // Two steps from 20 give 28, and one step from 118 stops at 120. At a limit the value stays
    // the same and ChangeScreenInk returns early.
    next.TextSize = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(next.TextSize + std::int64_t{kTextSizeStep} * steps, 12, 120));
    ChangeScreenInk(next, "TextSize");
  } else {
    // One unit for each step, held within 2 to 20: three steps up from 19 stop at 20.
    next.PenWidth = static_cast<std::int32_t>(std::clamp<std::int64_t>(next.PenWidth + std::int64_t{steps}, 2, 20));
    ChangeScreenInk(next, "PenWidth");
  }
}

ScreenInkMode MainViewModel::CurrentScreenInkMode() const {
  CheckThread("ScreenInkMode");
  return screenInkMode_;
}

void MainViewModel::SetScreenInkMode(ScreenInkMode mode) {
  CheckThread("SetScreenInkMode");
  // A repeated report of the same mode ends here, so the button texts are announced only on a real
  // change.
  if (mode == screenInkMode_) return;
  screenInkMode_ = mode;
  Notify({"ScreenInkMode", "DrawButtonText", "WhiteboardButtonText"});
}

std::string MainViewModel::DrawButtonText() const {
  CheckThread("DrawButtonText");
  return screenInkMode_ == ScreenInkMode::Draw ? "Stop drawing" : "Draw on the screen";
}

std::string MainViewModel::WhiteboardButtonText() const {
  CheckThread("WhiteboardButtonText");
  return screenInkMode_ == ScreenInkMode::Whiteboard ? "Close the whiteboard" : "Open the whiteboard";
}

const std::shared_ptr<MainViewModel::PenColorList>& MainViewModel::PenColors() const {
  CheckThread("PenColors");
  return penColors_;
}

// The guests' colours are asked for at each call, so a step goes by those held at that moment.
InkColor MainViewModel::StepPastGuests(InkColor color, std::int32_t steps) const {
  return StepPast(color, steps, GuestColors());
}

}  // namespace pelmorant
