/*
 * Keeps the photo options panel's controls and the photo view model in step, in both directions.
 * `SetView` indexes the items by object name, then `Attach` shows the stored values and subscribes
 * to the view model's notices; called the other way round, the first values would find no items to
 * go to. From then on notices flow through `OnNotice` into the `Show...` methods, while the
 * controls call the `On...` handlers, which read the items back and pass the values on. The shared
 * `suppress_` flag breaks the circle: it is set while `Show` writes, and the handlers for changed
 * values return at once when they see it.
 */
#include "Pelmorant.App/windows/photo/PhotoOptionsView.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <cmath>
#include <string>
#include <utility>

#include "Pelmorant.App/bindings/BoundObject.h"
#include "engine/photo/MarkFonts.h"
#include "model/core/BindValue.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// The tool toggles' names, by tool; the area brush has a toggle of its own.
const std::map<PhotoTool, const char*>& ToolToggles() {
  // A tool without an entry here gets no name or tip in `AttachToolRow` and is refused by
  // `OnToolToggleClick`, so a new tool button needs its line in this map.
  static const std::map<PhotoTool, const char*> toggles = {
      {PhotoTool::None, "SelectToggle"},     {PhotoTool::Text, "TextToggle"},
      {PhotoTool::Pen, "PenToggle"},         {PhotoTool::Highlighter, "HighlighterToggle"},
      {PhotoTool::Arrow, "ArrowToggle"},     {PhotoTool::Rectangle, "RectangleToggle"},
      {PhotoTool::Ellipse, "EllipseToggle"}, {PhotoTool::Blur, "BlurToggle"},
      {PhotoTool::Number, "NumberToggle"},   {PhotoTool::Callout, "CalloutToggle"},
      {PhotoTool::Eraser, "EraserToggle"}};
  return toggles;
}

// A number rounded to the nearest integer, halves to even.
std::int32_t RoundedEven(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

// The marks store a line break as "\r"; the box shows it as "\n".
QString ShownLines(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
std::string StoredLines(const QString& text) {
  // Pairs go first: "a\r\nb\nc" becomes "a\rb\nc" and then "a\rb\rc". Replacing the single "\n"
  // first would turn the pair into "\r\r", two line breaks instead of one.
  return QString(text)
      .replace(QStringLiteral("\r\n"), QStringLiteral("\r"))
      .replace(QLatin1Char('\n'), QLatin1Char('\r'))
      .toStdString();
}

// The task awaited for its end only: the view model reports its own outcome.
template <typename T>
Task<> Ended(Task<T> task) {
  // The result is dropped here so that `Run`, which takes a task without a value, can start work
  // that returns one.
  co_await std::move(task);
}

// The enum member with the number `index`, so a list's rows must stand in the order of the enum's
// values. A list without a selection gives -1 and thus no value, which the callers treat as
// nothing chosen.
template <typename E>
std::optional<E> MemberAt(int index) {
  if (index < 0 || !IsEnumMember(static_cast<E>(index))) return std::nullopt;
  return static_cast<E>(index);
}

}  // namespace

// The bound object gets the address of `initialized_`, not its value, so it can see the flag that
// `FullUpdate` sets later.
PhotoOptionsView::PhotoOptionsView(QObject* parent, Reporter report)
    : QObject(parent), report_(std::move(report)), bound_(new BoundObject(this, &initialized_)) {}

// The view model is shared and may outlive this view, so its events must let go of the handlers,
// which hold a plain `this`. Without a view model nothing was ever subscribed.
PhotoOptionsView::~PhotoOptionsView() {
  if (!photo_) return;
  photo_->UnsubscribePropertyChanged(changes_);
  photo_->CalloutPlaced.Unsubscribe(calloutPlaced_);
  photo_->TextPlaced.Unsubscribe(textPlaced_);
  photo_->TextEditStarted.Unsubscribe(textEditStarted_);
}

// Walks the visual tree depth first, the root included. When two items share a name the first one
// found keeps it, and items created after this call stay unknown until the next one.
void PhotoOptionsView::SetView(QQuickItem& root) {
  root_ = &root;
  named_.clear();
  const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
    if (!item->objectName().isEmpty()) named_.try_emplace(item->objectName(), item);
    for (QQuickItem* child : item->childItems()) collect(child);
  };
  collect(&root);
}

QQuickItem* PhotoOptionsView::Named(const char* name) const {
  const auto found = named_.find(QString::fromLatin1(name));
  return found == named_.end() ? nullptr : found->second.data();
}

QVariant PhotoOptionsView::Read(const char* name, const char* property) const {
  const QQuickItem* item = Named(name);
  return item ? item->property(property) : QVariant();
}

void PhotoOptionsView::Show(const char* name, const char* property, const QVariant& value) {
  QQuickItem* item = Named(name);
  // An equal value is left alone: a write would still re-run every binding that reads it.
  if (!item || item->property(property) == value) return;
  // Setting the property can run the control's change handler before the call returns, and the
  // flag tells that handler the change is not the user's. The old value is put back instead of
  // false, so a write made while changes are already suppressed does not end that early.
  const bool was = std::exchange(suppress_, true);
  item->setProperty(property, value);
  suppress_ = was;
}

// Null until the first `FullUpdate` has filled the bound object, so the markup never binds to one
// without its values.
QObject* PhotoOptionsView::Photo() const { return updated_ && photo_ ? bound_ : nullptr; }

QStringList PhotoOptionsView::Fonts() {
  QStringList names;
  for (const std::string_view name : PhotoViewModel::Fonts)
    names.append(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  return names;
}

// Runs over the same list in the same order as `Fonts`, so one index means the same font in both.
QStringList PhotoOptionsView::FontFamilies() {
  QStringList families;
  for (const std::string_view name : PhotoViewModel::Fonts)
    families.append(QString::fromStdString(MarkFontFor(name).Family));
  return families;
}

// The source is set before the update that reads it, and the signal comes last: `Photo` answers
// null until `updated_` is true, so markup that reads it again on the signal gets the object.
void PhotoOptionsView::FullUpdate() {
  if (photo_) bound_->SetSource(std::get<BindObject>(ToBindValue(photo_)));
  bound_->Update();
  initialized_ = true;
  updated_ = true;
  Q_EMIT PhotoChanged();
}

// Loading may come before or after `Attach`. Whichever is first makes the update; `Attach` makes
// its own in any case, as only then is there a view model to show.
void PhotoOptionsView::OnLoading() {
  if (!updated_) FullUpdate();
}

// `photo` must not be null, as it is used without a check.
void PhotoOptionsView::Attach(std::shared_ptr<PhotoViewModel> photo) {
  photo_ = std::move(photo);
  FullUpdate();
  const PhotoOutput& output = photo_->Output();
  // One box serves both modes: index 1 shows the stored width in pixels, index 0 the stored
  // percentage. `Apply` reads the index back the same way.
  Show("ScaleModeButtons", "selectedIndex", output.ByWidth ? 1 : 0);
  Show("ScaleBox", "value", output.ByWidth ? output.MaxWidth : output.Percent);
  Show("FormatBox", "currentIndex", static_cast<int>(output.Format));
  Show("QualitySlider", "value", output.Quality);
  Show("BrushSizeSlider", "value", photo_->BrushSize());
  // Mark options: the font list is the markup's; the tool row, the colour rows, the notices.
  AttachToolRow();
  AttachColorRows();
  const std::weak_ptr<bool> alive = alive_;
  // The handler holds a plain `this`, so it first checks through the weak pointer that the view
  // still exists.
  changes_ = photo_->SubscribePropertyChanged([this, alive](Observable&, const PropertyChangedEventArgs& args) {
    if (alive.lock()) OnNotice(args.PropertyName);
  });
  // Builds the handler for the three events below. The annotate section is opened before the focus
  // is asked for, since the text box belongs to it. A newly placed mark asks for its whole text to
  // be selected, an edit of existing text does not.
  const auto focusLater = [this, alive](bool selectAll) {
    return [this, alive, selectAll] {
      if (!alive.lock()) return;
      photo_->SetIsAnnotateOpen(true);
      Q_EMIT textBoxFocusWanted(selectAll);
    };
  };
  calloutPlaced_ = photo_->CalloutPlaced.Subscribe(focusLater(true));
  textPlaced_ = photo_->TextPlaced.Subscribe(focusLater(true));
  textEditStarted_ = photo_->TextEditStarted.Subscribe(focusLater(false));
  ShowMarks();
  ShowAdjustments();
  // From here on a change in a control counts as the user's. The call below still guards its own
  // writes through `Show`.
  suppress_ = false;
  ShowOutputOptions();
}

// An empty name means that anything may have changed, so it refreshes every group. `ShowMarks`
// includes the tool's name, which is why "Tool" alone takes the shorter way.
void PhotoOptionsView::OnNotice(std::string_view name) {
  if (name.empty() || name == "NumberFill") {
    ShowMarks();
  } else if (name == "Tool") {
    ShowTool();
  }
  if (name.empty() || name == "Adjustments") ShowAdjustments();
  if (name.empty() || name == "IsEyedropperOn") {
    if (!photo_->IsEyedropperOn()) {
      // The row is forgotten when the eyedropper goes off. When it goes on, a row that is already
      // set is kept and the tool decides only if there is none; this has to happen before
      // `ShowColors` runs.
      eyedropperRow_.reset();
    } else if (!eyedropperRow_) {
      eyedropperRow_ = photo_->Tool() == PhotoTool::Text ? 4 : 6;  // text ink, else shape ink
    }
    ShowColors();
  }
  if (name.empty() || name == "RecentColors") ShowRecentColors();
}

void PhotoOptionsView::Run(const char* what, Task<> work) const {
  // Captures a copy of the reporter and not `this`, so work that ends after the view is gone can
  // still report. `what` is kept as a bare pointer and must outlive the work, as the string
  // literals passed here do.
  StartDetached(std::move(work), [report = report_, what](std::exception_ptr error) {
    if (report) report(what, error);
  });
}

// ---- Output settings ----

void PhotoOptionsView::ShowOutputOptions() {
  // Goes by what the controls show, not by the stored output, so `Apply` can call it right after a
  // change.
  const bool byWidth = Read("ScaleModeButtons", "selectedIndex").toInt() == 1;
  Show("ScaleBox", "maximum", byWidth ? 100000 : 100);
  Show("ScaleBox", "header", byWidth ? QStringLiteral("Max width (pixels)") : QStringLiteral("Scale (%)"));
  Show("QualitySlider", "visible", Read("FormatBox", "currentIndex").toInt() > 0);
}

void PhotoOptionsView::Apply() {
  // An empty box keeps the stored value: storing it as 1 would make the next save 1 % (or one
  // pixel) wide without a word.
  const double value = Read("ScaleBox", "value").toDouble();
  // Starts from the stored output so that the other mode's number survives: with a percentage of
  // 50 stored, saving a width of 800 leaves the 50 for the switch back.
  PhotoOutput output = photo_->Output();
  output.ByWidth = Read("ScaleModeButtons", "selectedIndex").toInt() == 1;
  if (!std::isnan(value)) {
    // Rounds before limiting: 0.3 becomes 0 and then 1, and 250 % becomes 100. The width's upper
    // bound is the largest 32-bit integer, which keeps the cast defined.
    const double rounded = std::nearbyint(value);
    if (output.ByWidth) {
      output.MaxWidth = static_cast<std::int32_t>(std::max(1.0, std::min(rounded, 2147483647.0)));
    } else {
      output.Percent = static_cast<std::int32_t>(std::clamp(rounded, 1.0, 100.0));
    }
  }
  output.Format = MemberAt<PhotoFormat>(Read("FormatBox", "currentIndex").toInt()).value_or(PhotoFormat::Png);
  // Cuts the fraction off instead of rounding: 89.9 is stored as 89.
  output.Quality = static_cast<std::int32_t>(std::trunc(Read("QualitySlider", "value").toDouble()));
  photo_->SetOutput(output);
  ShowOutputOptions();
}

void PhotoOptionsView::OnOptionChanged(bool fromScaleMode) {
  if (suppress_ || !photo_) return;
  // After a mode switch the box still holds the old mode's number, so the new mode's stored value
  // goes in before `Apply` reads the box. Otherwise 50 % would be stored as a width of 50 pixels.
  if (fromScaleMode) {
    const PhotoOutput& output = photo_->Output();
    const bool byWidth = Read("ScaleModeButtons", "selectedIndex").toInt() == 1;
    Show("ScaleBox", "value", byWidth ? output.MaxWidth : output.Percent);
  }
  Apply();
}

void PhotoOptionsView::OnScaleValueChanged(double value) {
  if (suppress_ || !photo_ || std::isnan(value)) return;
  Apply();
}

void PhotoOptionsView::OnQualityChanged() {
  if (suppress_ || !photo_) return;
  Apply();
}

// ---- Adjustments ----

void PhotoOptionsView::ShowAdjustments() {
  const PhotoAdjustments adjustments = photo_->Adjustments();
  Show("BrightnessSlider", "value", adjustments.Brightness);
  Show("ContrastSlider", "value", adjustments.Contrast);
  Show("SaturationSlider", "value", adjustments.Saturation);
  Show("SharpenSlider", "value", adjustments.Sharpen);
  Show("GrayscaleSwitch", "checked", adjustments.Grayscale);
}

void PhotoOptionsView::OnAdjustmentChanged() {
  if (suppress_ || !photo_) return;
  // Begins with the current adjustments, so the grayscale setting is kept. Slider moves are only
  // previewed; `OnAdjustmentReleased` commits them. Halves round to even: 12.5 gives 12 and 13.5
  // gives 14.
  PhotoAdjustments adjustments = photo_->Adjustments();
  adjustments.Brightness = RoundedEven(Read("BrightnessSlider", "value").toDouble());
  adjustments.Contrast = RoundedEven(Read("ContrastSlider", "value").toDouble());
  adjustments.Saturation = RoundedEven(Read("SaturationSlider", "value").toDouble());
  adjustments.Sharpen = RoundedEven(Read("SharpenSlider", "value").toDouble());
  photo_->PreviewAdjustments(adjustments);
}

void PhotoOptionsView::OnAdjustmentReleased() {
  if (photo_) photo_->CommitAdjustments();
}

void PhotoOptionsView::OnGrayscaleToggled() {
  if (suppress_ || !photo_) return;
  PhotoAdjustments adjustments = photo_->Adjustments();
  adjustments.Grayscale = Read("GrayscaleSwitch", "checked").toBool();
  // A switch has no drag to preview, so its value is set at once.
  photo_->SetAdjustments(adjustments);
}

void PhotoOptionsView::OnResetAdjustmentsClick() {
  if (photo_) photo_->SetAdjustments(PhotoAdjustments{});
}

// ---- Mark options ----

void PhotoOptionsView::ShowMarks() {
  ShowColors();
  ShowTool();
  // Without a mark text the box is emptied. The text is turned into the box's own line breaks
  // before the comparison, so a stored text equal to what the user typed is not written back over
  // it.
  const QString text = ShownLines(photo_->MarkText().value_or(""));
  if (Read("CalloutTextBox", "text").toString() != text) Show("CalloutTextBox", "text", text);
  Show("CalloutShapeBox", "currentIndex", static_cast<int>(photo_->CalloutShape()));
  Show("BlurStyleBox", "currentIndex", static_cast<int>(photo_->BlurStyle()));
  Show("ArrowStyleBox", "currentIndex", static_cast<int>(photo_->ArrowStyle()));
  // A font that is not in the list gives -1, which selects nothing; `OnTextFontChanged` ignores
  // that index in turn.
  Show("TextFontBox", "currentIndex", static_cast<int>(Fonts().indexOf(QString::fromStdString(photo_->TextFont()))));
  Show("TextSizeBox", "value", photo_->TextSize());
  Show("NumberSizeBox", "value", photo_->NumberSize());
  Show("CalloutSizeBox", "value", photo_->CalloutSize());
  Show("TextBackgroundSwitch", "checked", photo_->TextBackground());
  // The getters give the selected text mark's own style when one is selected.
  Show("BoldToggle", "checked", photo_->TextBold());
  Show("ItalicToggle", "checked", photo_->TextItalic());
  Show("UnderlineToggle", "checked", photo_->TextUnderline());
  Show("TextAlignBox", "currentIndex", static_cast<int>(photo_->TextAlign()));
  Show("TextEffectBox", "currentIndex", static_cast<int>(photo_->TextEffect()));
  Show("ShapeThicknessBox", "value", photo_->ShapeThickness());
}

void PhotoOptionsView::ShowTool() {
  Show("ToolNameText", "text", QString::fromStdString(PhotoViewModel::ToolButtonName(photo_->Tool())));
}

int PhotoOptionsView::ShownAlign() const { return static_cast<int>(photo_->TextAlign()); }
int PhotoOptionsView::ShownEffect() const { return static_cast<int>(photo_->TextEffect()); }

void PhotoOptionsView::OnArrowStyleChanged() {
  if (suppress_ || !photo_) return;
  const int index = Read("ArrowStyleBox", "currentIndex").toInt();
  if (const auto style = MemberAt<ArrowStyle>(index); style && *style != photo_->ArrowStyle()) {
    photo_->SetArrowStyle(*style);
  }
}

void PhotoOptionsView::OnShapeThicknessChanged(double value) {
  // An emptied number box gives NaN, which is not passed on, and neither is a value the view model
  // already has.
  if (suppress_ || !photo_ || std::isnan(value) || value == photo_->ShapeThickness()) return;
  photo_->SetShapeThickness(value);
}

void PhotoOptionsView::OnTextFontChanged() {
  if (suppress_ || !photo_) return;
  const int index = Read("TextFontBox", "currentIndex").toInt();
  if (index >= 0 && index < static_cast<int>(PhotoViewModel::Fonts.size())) {
    photo_->SetTextFont(std::string(PhotoViewModel::Fonts[static_cast<std::size_t>(index)]));
  }
}

void PhotoOptionsView::OnTextSizeChanged(double value) {
  if (suppress_ || !photo_ || std::isnan(value) || value == photo_->TextSize()) return;
  photo_->SetTextSize(value);
}

void PhotoOptionsView::OnTextAlignChanged() {
  if (suppress_ || !photo_) return;
  const int index = Read("TextAlignBox", "currentIndex").toInt();
  if (const auto align = MemberAt<TextAlign>(index); align && index != ShownAlign()) photo_->SetTextAlign(*align);
}

void PhotoOptionsView::OnTextEffectChanged() {
  if (suppress_ || !photo_) return;
  const int index = Read("TextEffectBox", "currentIndex").toInt();
  if (const auto effect = MemberAt<TextEffect>(index); effect && index != ShownEffect()) photo_->SetTextEffect(*effect);
}

void PhotoOptionsView::OnTextBackgroundToggled() {
  if (suppress_ || !photo_) return;
  const bool on = Read("TextBackgroundSwitch", "checked").toBool();
  if (on != photo_->TextBackground()) photo_->SetTextBackground(on);
}

void PhotoOptionsView::OnTextStyleClick(int style, bool checked) {
  if (suppress_ || !photo_) return;
  // The numbers come from the markup's buttons: 0 is bold, 1 italic, 2 underline; others do
  // nothing.
  switch (style) {
    case 0:
      photo_->SetTextBold(checked);
      break;
    case 1:
      photo_->SetTextItalic(checked);
      break;
    case 2:
      photo_->SetTextUnderline(checked);
      break;
    default:
      break;
  }
}

void PhotoOptionsView::OnCalloutShapeChanged() {
  if (suppress_ || !photo_) return;
  if (const auto shape = MemberAt<CalloutShape>(Read("CalloutShapeBox", "currentIndex").toInt())) {
    photo_->SetCalloutShape(*shape);
  }
}

void PhotoOptionsView::OnCalloutSizeChanged(double value) {
  if (suppress_ || !photo_ || std::isnan(value) || value == photo_->CalloutSize()) return;
  photo_->SetCalloutSize(value);
}

void PhotoOptionsView::OnNumberSizeChanged(double value) {
  if (suppress_ || !photo_ || std::isnan(value) || value == photo_->NumberSize()) return;
  photo_->SetNumberSize(value);
}

void PhotoOptionsView::OnBlurStyleChanged() {
  if (suppress_ || !photo_) return;
  const auto style = MemberAt<PhotoBlurStyle>(Read("BlurStyleBox", "currentIndex").toInt());
  if (!style) return;
  // Compared before the style is set, as afterwards the getter could no longer tell whether it
  // changed.
  const bool changed = *style != photo_->BlurStyle();
  photo_->SetBlurStyle(*style);
  if (changed) photo_->ToolSettingsMayHaveChanged();
}

// ---- The callout and text box ----

void PhotoOptionsView::OnCalloutTextChanged() {
  if (suppress_ || !photo_) return;
  // Typing only previews the text. Losing the focus or pressing Enter commits it, and Escape drops
  // what is pending.
  photo_->PreviewCalloutText(StoredLines(Read("CalloutTextBox", "text").toString()));
}

void PhotoOptionsView::OnCalloutTextLostFocus() {
  if (photo_) photo_->CommitCalloutText();
}

// True means the key was used here; false leaves it to the text box, which is how Shift+Enter can
// still make a line break.
bool PhotoOptionsView::OnCalloutTextKeyDown(int qtKey, int modifiers) {
  if (!photo_) return false;
  const auto held = Qt::KeyboardModifiers::fromInt(modifiers);
  if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
    if (held.testFlag(Qt::ShiftModifier)) return false;
    photo_->CommitCalloutText();
    return true;
  }
  if (qtKey == Qt::Key_Escape) {
    photo_->DropPending();
    return true;
  }
  if (qtKey != Qt::Key_B && qtKey != Qt::Key_I && qtKey != Qt::Key_U) return false;
  // The keyboard's own state, not the event's: a held Alt turns the letter into a menu key.
  const Qt::KeyboardModifiers now = QGuiApplication::queryKeyboardModifiers();
  const std::optional<PhotoMark> text = photo_->SelectedTextItem();
  // The shortcuts need Ctrl without Alt and a selected text mark that is no callout. Each flips
  // the mark's own style: Ctrl+B on bold text turns bold off.
  if (!now.testFlag(Qt::ControlModifier) || now.testFlag(Qt::AltModifier) || !text || photo_->HasSelectedCallout()) {
    return false;
  }
  if (qtKey == Qt::Key_B) photo_->SetTextBold(!text->Bold);
  if (qtKey == Qt::Key_I) photo_->SetTextItalic(!text->Italic);
  if (qtKey == Qt::Key_U) photo_->SetTextUnderline(!text->Underline);
  return true;
}

// ---- The tool row ----

void PhotoOptionsView::AttachToolRow() {
  for (const PhotoToolChoice& choice : PhotoViewModel::Tools()) {
    const auto toggle = ToolToggles().find(choice.Tool);
    if (toggle == ToolToggles().end()) continue;
    const QString name = QString::fromStdString(choice.Name);
    Show(toggle->second, "accessibleName", name);
    Show(toggle->second, "tip", name + " (" + QChar::fromLatin1(choice.Key) + ")");
  }
  // These longer tips replace the ones the loop has just set, so they must come after it.
  Show("EraserToggle", "tip", QStringLiteral("Eraser (X): drag over marks to remove them whole"));
  Show("SelectToggle", "tip", QStringLiteral("Select (V): click a mark to select it, drag to move it"));
}

void PhotoOptionsView::OnToolToggleClick(int tool) {
  // A click on the active tool leaves it chosen: the toggles only show the view model's tool.
  if (!photo_) return;
  // The area brush is a valid tool but has no entry in the map, so it can't be chosen through
  // here; `OnBrushToggleClick` does that.
  if (const auto chosen = MemberAt<PhotoTool>(tool); chosen && ToolToggles().contains(*chosen))
    photo_->SetTool(*chosen);
}

// ---- AI and the area brush ----

void PhotoOptionsView::OnRemoveBackgroundClick() {
  // The view model tracks its own AI work, so this doesn't go through `Run` and its reporter.
  if (photo_) photo_->Track(photo_->RunAiAsync(PhotoAiTool::RemoveBackground));
}

void PhotoOptionsView::OnApplyAreaClick() {
  if (photo_) photo_->Track(photo_->RunAiAsync(PhotoAiTool::RemoveArea));
}

void PhotoOptionsView::OnClearAreaClick() {
  if (photo_) photo_->ClearAreaMask();
}

void PhotoOptionsView::OnBrushToggleClick(bool checked) {
  if (!photo_) return;
  if (checked) {
    // Switching the brush off returns to no tool only while the brush is still the tool. If
    // another tool was chosen meanwhile, that one stays.
    photo_->SetTool(PhotoTool::RemoveArea);
  } else if (photo_->Tool() == PhotoTool::RemoveArea) {
    photo_->SetTool(PhotoTool::None);
  }
}

void PhotoOptionsView::OnBrushSizeChanged() {
  if (suppress_ || !photo_) return;
  photo_->SetBrushSize(Read("BrushSizeSlider", "value").toDouble());
}

// ---- Save and copy ----

void PhotoOptionsView::OnSaveClick() {
  if (photo_) Run("Saving the picture", Ended(photo_->SaveAsync()));
}

void PhotoOptionsView::OnCopyClick() {
  if (photo_) Run("Copying the picture", Ended(photo_->CopyShortcutAsync()));
}

void PhotoOptionsView::OnDragOutTapped() {
  if (photo_) photo_->ShowDragOutHint();
}

bool PhotoOptionsView::OnDragOutKeyDown(int qtKey) {
  // Enter and Space do what a tap does: they show the hint, as a drag needs a pointer. Other keys
  // are left unused.
  if (qtKey != Qt::Key_Return && qtKey != Qt::Key_Enter && qtKey != Qt::Key_Space) return false;
  OnDragOutTapped();
  return true;
}

}  // namespace pelmorant
