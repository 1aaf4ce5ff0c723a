// The mark-editing core of the photo view model, shared by numbers, callouts, texts and drawn
// marks: drawing marks through the renderer, placing and selecting them, the previews of typing
// and restyling that enter the history as one step, resizing by font size and the sharp
// drawings of a zoomed-in canvas.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/core/ExceptionText.h"
#include "model/core/Rounding.h"
#include "model/text/AsciiCase.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// The sharp drawings kept for one zoom: at most this many, and at most this many bytes.
constexpr std::size_t kSharpDrawings = 64;
// 256 × 1,048,576 = 268,435,456 bytes. SharpAt tests both limits when it starts, so a single pass
// over many marks can still go beyond them.
constexpr std::size_t kSharpBytes = std::size_t{256} << 20;

bool HoldsText(PhotoMarkKind kind) { return kind == PhotoMarkKind::Callout || kind == PhotoMarkKind::Text; }

// Decides in Resized whether a mark is drawn again at another font size; the other kinds are
// simply placed at the new size.
bool DrawnAtFontSize(PhotoMarkKind kind) { return kind == PhotoMarkKind::Number || HoldsText(kind); }

// The value stepped `steps` times by sign(steps) × max(least, round(value / 8)), kept in range.
double Stepped(double value, std::int32_t steps, double least, double lowest, double highest) {
  const double sign = steps > 0 ? 1 : -1;
  for (std::int32_t i = 0; i < std::abs(steps); ++i) {
    // The step grows with the value: from 24 with a least step of 2, one step up adds round(3) = 3
    // and the next adds round(3.375) = 3, which gives 30. Halves round to even, so 20 adds
    // round(2.5) = 2. Clamping inside the loop stops at the limit.
    value = std::clamp(value + sign * std::max(least, RoundHalfEven(value * 0.125)), lowest, highest);
  }
  return value;
}

PhotoPoint AnchorOf(const MarkDrawing& drawing) { return {drawing.AnchorX, drawing.AnchorY}; }

}  // namespace

// Turns each line break into a single carriage return: "a\r\nb\nc" becomes "a\rb\rc". A carriage
// return already standing alone is kept.
std::string PhotoViewModel::CarriageReturnLines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i] == '\n' ? '\r' : text[i];
  }
  return lines;
}

void PhotoViewModel::SetMarkRenderer(std::shared_ptr<IPhotoMarkRenderer> renderer) {
  CheckThread("SetMarkRenderer");
  markRenderer_ = std::move(renderer);
}

// Shrinks as the zoom grows, so the slack around a layer stays the same on screen: 3 at scale 2
// and 12 at scale 0.5.
double PhotoViewModel::Tolerance() const { return 6 / Scale(); }

std::optional<PhotoMark> PhotoViewModel::SelectedMark() const {
  const PhotoLayer layer = SelectedPastedImage();
  return layer ? layer->Mark : std::nullopt;
}

std::optional<PhotoMark> PhotoViewModel::SelectedMarkOf(PhotoMarkKind kind) const {
  std::optional<PhotoMark> mark = SelectedMark();
  return mark && mark->Kind == kind ? mark : std::nullopt;
}

// Reads the mark without its pending edit, which is how Redraw and PreviewCalloutText notice that
// an edit has come back to its start.
std::optional<PhotoMark> PhotoViewModel::CommittedMark(const Guid& id) const {
  const PhotoStatePtr committed = Committed();
  const PhotoLayer layer = committed ? committed->Find(id) : nullptr;
  return layer ? layer->Mark : std::nullopt;
}

void PhotoViewModel::SelectOnly(const Guid& id) { selection_ = {id}; }

// A size that was set wins; otherwise the automatic size is worked out from the committed state,
// with 24 when there is no picture.
double PhotoViewModel::SizeOr(const std::optional<double>& size, double (*automatic)(const PhotoState&)) const {
  if (size) return *size;
  const PhotoStatePtr committed = Committed();
  return committed ? automatic(*committed) : 24;
}

// Stores an option and also applies it to the selected mark when that is of the given kind. The
// change is only previewed through Redraw, so several option changes to one mark join into one
// history step.
void PhotoViewModel::WriteOption(PhotoMarkKind kind, const std::function<void()>& store,
                                 const std::function<void(PhotoMark&)>& change) {
  CommitOtherEdits();
  store();
  if (std::optional<PhotoMark> mark = SelectedMarkOf(kind)) {
    change(*mark);
    Redraw(*mark);
  }
  NotifyMarks();
  ToolSettingsMayHaveChanged();
}

// Gives no drawing when no renderer is set or the renderer throws, so each caller has to handle
// that. Failures are logged either way; quiet holds back the error message for the repeated
// drawings made while resizing and zooming.
std::optional<MarkDrawing> PhotoViewModel::Draw(const PhotoMark& mark, bool quiet) {
  CheckThread("Draw");
  if (!markRenderer_) return std::nullopt;
  try {
    return markRenderer_->Render(mark);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    const std::string kind(EnumName(mark.Kind).value_or("mark"));
    Log("Photo: drawing a " + kind + " mark failed: " + DescribeException(failure));
    if (!quiet) {
      std::string lower = kind;
      std::transform(lower.begin(), lower.end(), lower.begin(), ToAsciiLower);
      ShowError("Could not draw the " + lower + ": " + ExceptionMessage(failure));
    }
    return std::nullopt;
  }
}

bool PhotoViewModel::Place(const PhotoStatePtr& state, const PhotoMark& mark, double x, double y) {
  CheckThread("Place");
  if (!state) return false;
  const std::optional<MarkDrawing> drawing = Draw(mark, false);
  if (!drawing) return false;
  PhotoStatePtr next = state->AddMark(mark, drawing->Pixels, x, y, AnchorOf(*drawing));
  // Selected before Push, so that the change announced there already finds the new mark selected.
  // AddMark puts the new layer last in the list.
  SelectOnly(next->Pasted->back()->Id);
  Push(std::move(next));
  return true;
}

bool PhotoViewModel::SelectMarkAt(double x, double y) {
  CheckThread("SelectMarkAt");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  const PhotoLayer layer = committed ? committed->MarkAt(x, y, Tolerance(), true) : nullptr;
  if (!layer) return false;
  SelectOnly(layer->Id);
  NotifySelection();
  return true;
}

void PhotoViewModel::PreviewCalloutText(const std::string& text) {
  CheckThread("PreviewCalloutText");
  // A pending restyle made before typing began is pushed as its own step. Once typing has begun,
  // restyles and text share one step.
  if (pendingTarget_ && !pendingTextEdit_) CommitCalloutText();
  // Continuing from the pending state keeps restyles made while typing; starting from the
  // committed one would lose them.
  const PhotoStatePtr base = pendingTextEdit_ ? pendingState_ : Committed();
  const std::vector<Guid> ids = SelectedIds();
  if (!base || ids.size() != 1) return;
  const PhotoLayer layer = base->Find(ids[0]);
  if (!layer || !layer->Mark || !HoldsText(layer->Mark->Kind)) return;
  PhotoMark mark = *layer->Mark;
  mark.Text = CarriageReturnLines(text);
  // Compares the whole mark, so retyping the old text drops the pending edit only if the style is
  // unchanged as well.
  if (CommittedMark(layer->Id) == mark) {
    DropPending();
    return;
  }
  const std::optional<MarkDrawing> drawing = Draw(mark, false);
  if (!drawing) return;
  // Set only after the drawing succeeded; a failed one leaves the previous preview and its flags
  // as they were.
  pendingTextEdit_ = true;
  Preview(base->WithMark(layer->Id, std::move(mark), drawing->Pixels, AnchorOf(*drawing)));
}

void PhotoViewModel::DropPending() {
  CheckThread("DropPending");
  ClearPending();
  Notify({"Current", "CanUndo"});
  NotifySelection();
}

// Pushes a pending edit unless it is open typing or already belongs to the one selected mark.
// Those stay open so that the next change is added to them.
void PhotoViewModel::CommitOtherEdits() {
  CheckThread("CommitOtherEdits");
  if (pendingTextEdit_) return;
  const std::vector<Guid> ids = SelectedIds();
  if (pendingTarget_ && ids.size() == 1 && *pendingTarget_ == ids[0]) return;
  CommitCalloutText();
}

bool PhotoViewModel::Redraw(const PhotoMark& mark) {
  CheckThread("Redraw");
  const std::vector<Guid> ids = SelectedIds();
  // Back at the committed look, so nothing is left to push: changing a colour from red to blue and
  // back to red leaves no history step.
  if (ids.size() == 1 && CommittedMark(ids[0]) == mark) {
    DropPending();
    return true;
  }
  // Starts from the state as shown, so text typed but not yet committed stays in the redrawn mark.
  const PhotoStatePtr base = Current();
  if (!base || ids.size() != 1) return false;
  const std::optional<MarkDrawing> drawing = Draw(mark, false);
  if (!drawing) return false;
  PhotoStatePtr next = base->WithMark(ids[0], mark, drawing->Pixels, AnchorOf(*drawing));
  if (next == base) return false;
  // Marks the preview as an edit to be pushed and makes CanUndo true, which is why CanUndo is
  // notified below.
  pendingTarget_ = ids[0];
  Preview(std::move(next));
  Notify("CanUndo");
  return true;
}

bool PhotoViewModel::StepMarkSize(std::int32_t steps) {
  CheckThread("StepMarkSize");
  CommitOtherEdits();
  const std::optional<PhotoMark> mark = SelectedMark();
  if (steps == 0 || !mark) return false;
  PhotoMark changed = *mark;
  // Drawn marks step in thickness from 1 to 100 by at least 1, the others in font size from 8 to
  // 400 by at least 2. A thickness of 4 goes to 5, since round(0.5) is 0 and the least step
  // applies.
  if (mark->IsDrawn()) {
    changed.Thickness = Stepped(mark->Thickness, steps, 1, 1, 100);
  } else {
    changed.FontSize = Stepped(mark->FontSize, steps, 2, 8, 400);
  }
  // At a limit the value stays put, so nothing is redrawn and the caller gets false.
  if (changed.Thickness == mark->Thickness && changed.FontSize == mark->FontSize) return false;
  return Redraw(changed);
}

// Returns the given state itself when the layer is missing, the font size would not change or the
// drawing fails, which PreviewPasted then treats as no change.
PhotoStatePtr PhotoViewModel::Resized(const PhotoStatePtr& state, const Guid& id, const PastedPose& oldPose,
                                      const PastedPose& newPose) {
  CheckThread("Resized");
  const PhotoLayer layer = state->Find(id);
  if (!layer) return state;
  if (!layer->Mark || !DrawnAtFontSize(layer->Mark->Kind)) return state->Place(id, newPose);
  const PhotoMark& mark = *layer->Mark;
  const double pixelWidth = layer->Pixels.Width();
  const double pixelHeight = layer->Pixels.Height();
  // The square root of the ratio of areas gives one factor for both sides: a mark of 100 × 50
  // pixels at size 20, pulled to 200 × 100, gives sqrt(20000 / 5000) = 2 and so size 40.
  const double size =
      std::clamp(RoundHalfEven(std::sqrt(newPose.Width * newPose.Height / (pixelWidth * pixelHeight)) * mark.FontSize),
                 8.0, 400.0);
  // A mark shown at another size than its pixels is drawn again even at the same font size, which
  // brings it back to its drawn size.
  const bool natural = layer->Placement.Width == pixelWidth && layer->Placement.Height == pixelHeight;
  if (natural && size == mark.FontSize) return state;
  PhotoMark scaled = mark.Scaled(size / mark.FontSize);
  const std::optional<MarkDrawing> drawing = Draw(scaled, true);
  if (!drawing) return state;

  PastedHandle fixed = PastedHandle::TopLeft;
  double least = std::numeric_limits<double>::infinity();
  // The corner that moved least is taken as the one opposite the dragged handle and is held still.
  // On a tie the handle listed first wins.
  for (const auto& [handle, name] : EnumMembers<PastedHandle>::All) {
    const PhotoPoint before = oldPose.Corner(handle);
    const PhotoPoint after = newPose.Corner(handle);
    const double moved = std::abs(after.X - before.X) + std::abs(after.Y - before.Y);
    if (moved < least) {
      least = moved;
      fixed = handle;
    }
  }
  // The size comes from the new drawing, because a rounded font size seldom gives exactly the size
  // asked for. The mark is then shifted until its fixed corner is back where it was.
  PastedPose sized = oldPose;
  sized.Width = drawing->Pixels.Width();
  sized.Height = drawing->Pixels.Height();
  const PhotoPoint kept = oldPose.Corner(fixed);
  const PhotoPoint now = sized.Corner(fixed);
  const PhotoStatePtr redrawn = state->WithMark(id, std::move(scaled), drawing->Pixels, AnchorOf(*drawing), 1.0);
  return redrawn->Place(id, sized.Moved(kept.X - now.X, kept.Y - now.Y));
}

PhotoStatePtr PhotoViewModel::SharpAt(const PhotoStatePtr& state, double scale) {
  CheckThread("SharpAt");
  // The cache serves one scale at a time. It is emptied when the scale changes, when a limit was
  // passed, or at a scale of 1 or less, where the state is returned unchanged.
  if (scale != sharpScale_ || sharpCache_.size() > kSharpDrawings || sharpBytes_ > kSharpBytes || scale <= 1) {
    sharpCache_.clear();
    sharpBytes_ = 0;
  }
  sharpScale_ = scale;
  if (scale <= 1 || !state) return state;
  return state->MarksDrawnAt(scale, [this](const PhotoMark& mark, double at) -> std::optional<MarkDrawing> {
    for (const SharpDrawing& kept : sharpCache_) {
      // Compares the unscaled mark, so any change to a mark misses the cache and draws it anew.
      if (kept.Scale == at && kept.Mark == mark) return kept.Drawing;
    }
    std::optional<MarkDrawing> drawing = Draw(mark.Scaled(at), true);
    if (drawing) sharpBytes_ += drawing->Pixels.Bgra()->size();
    // A failed drawing is kept too, as an empty result, so that it is not tried and logged again
    // on each pass at this scale.
    sharpCache_.push_back({mark, at, drawing});
    return drawing;
  });
}

// Announces the mark options together, since selecting or restyling a mark can change many of them
// at once. The names have to match those in BindableMembers; a new mark option needs its name in
// both places.
void PhotoViewModel::NotifyMarks() {
  CheckThread("NotifyMarks");
  Notify({"NextNumberText",
          "HasSelectedCallout",
          "ShowsNumberOptions",
          "ShowsCalloutOptions",
          "NumberFill",
          "NumberOutline",
          "NumberSize",
          "CalloutSize",
          "SelectedResizesInShape",
          "CalloutFill",
          "CalloutInk",
          "CalloutShape",
          "HasSelectedText",
          "MarkText",
          "ShowsTextOptions",
          "TextFont",
          "TextSize",
          "TextInk",
          "TextFill",
          "TextBackground",
          "TextBold",
          "TextItalic",
          "TextUnderline",
          "TextAlign",
          "TextEffect",
          "ShowsShapeOptions",
          "ShapeInk",
          "ShapeThickness",
          "ShowsShapeFill",
          "ShapeFill",
          "ShowsArrowStyle",
          "ArrowStyle"});
}

}  // namespace pelmorant
