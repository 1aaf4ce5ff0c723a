// The whole-picture edits of the photo view model: the crop's aspect, quarter turns and flips,
// straightening, the colour adjustments with their live preview, and the blur tool's run.
#include "model/core/ExceptionText.h"
#include "model/core/RunOffThread.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// Replaces the frame, the pixels or the adjustments of the committed state. One-shot edits first
// push a pending edit, then build a new state from the committed one and push it as a history
// step; slider previews stay pending until they are committed. The blur works on a snapshot off
// the UI thread and comes back to it, where ApplyResult checks that the picture still holds the
// pixels that were blurred before it pushes the result.
constexpr std::string_view kBlurTooLate = "Blur finished after the picture changed, so it was not applied.";

// The state with its adjustments replaced.
PhotoStatePtr WithAdjustments(const PhotoState& state, const PhotoAdjustments& adjustments) {
  return std::make_shared<const PhotoState>(state.Pixels, state.Frame, state.Pasted, adjustments);
}

// The layer that a blur whose rectangle is centred at (x, y) works on: the tool target, else the
// topmost pasted picture (not a mark) under that point; none for the base picture.
std::optional<Guid> BlurTarget(const PhotoState& state, const PhotoLayer& toolTarget, double x, double y) {
  if (toolTarget) return toolTarget->Id;
  // The list runs from bottom to top, so walking it backwards meets the topmost picture first.
  for (auto layer = state.Pasted->rbegin(); layer != state.Pasted->rend(); ++layer) {
    if ((*layer)->Mark) continue;
    const std::optional<PastedPose> pose = state.PoseOf((*layer)->Id);
    if (pose && pose->Contains(x, y)) return (*layer)->Id;
  }
  return std::nullopt;
}

}  // namespace

CropAspect PhotoViewModel::Aspect() const {
  CheckThread("Aspect");
  return aspect_;
}

void PhotoViewModel::SetAspect(CropAspect aspect) {
  // Choosing the aspect that is already set ends here, so it adds no history step and leaves the
  // crop alone.
  if (!Set(aspect_, aspect, "Aspect")) return;
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  if (!committed) return;
  PhotoFrame frame = committed->Frame;
  // Free keeps the crop as it stands; a fixed aspect replaces it with the largest crop of that
  // shape.
  if (aspect != CropAspect::Free) frame.Crop = frame.LargestCrop(aspect);
  Push(std::make_shared<const PhotoState>(committed->Pixels, frame, committed->Pasted, committed->Adjustments));
}

void PhotoViewModel::RotateLeft() {
  CheckThread("RotateLeft");
  Edit([](const PhotoFrame& frame) { return frame.RotateLeft(); });
}

void PhotoViewModel::RotateRight() {
  CheckThread("RotateRight");
  Edit([](const PhotoFrame& frame) { return frame.RotateRight(); });
}

void PhotoViewModel::FlipHorizontal() {
  CheckThread("FlipHorizontal");
  Edit([](const PhotoFrame& frame) { return frame.FlipHorizontal(); });
}

void PhotoViewModel::FlipVertical() {
  CheckThread("FlipVertical");
  Edit([](const PhotoFrame& frame) { return frame.FlipVertical(); });
}

std::int32_t PhotoViewModel::Angle() const {
  const PhotoStatePtr current = Current();
  return current ? current->Frame.Angle : 0;
}

std::string PhotoViewModel::AngleText() const { return std::to_string(Angle()) + "\u00B0"; }

void PhotoViewModel::PreviewAngle(std::int32_t angle) {
  CheckThread("PreviewAngle");
  CommitCalloutText();
  // Each preview starts from the committed frame, not from the last preview, so dragging on from 5
  // to 8 degrees shows 8 and not 13. pendingTarget_ stays unset, so CommitCalloutText does not
  // push the angle and CancelDrag can drop it.
  const PhotoStatePtr committed = Committed();
  if (!committed) return;
  Preview(std::make_shared<const PhotoState>(committed->Pixels, committed->Frame.WithAngle(angle, aspect_),
                                             committed->Pasted, committed->Adjustments));
}

void PhotoViewModel::ResetAngle() {
  CheckThread("ResetAngle");
  Edit([this](const PhotoFrame& frame) { return frame.WithAngle(0, aspect_); });
}

PhotoAdjustments PhotoViewModel::Adjustments() const {
  const PhotoStatePtr current = Current();
  return current ? current->Adjustments : PhotoAdjustments{};
}

void PhotoViewModel::PreviewAdjustments(const PhotoAdjustments& adjustments) {
  CheckThread("PreviewAdjustments");
  // An empty id in pendingTarget_ stands for a pending colour adjustment. Another pending edit is
  // pushed first as its own step, while a pending adjustment stays open so that the next slider
  // value replaces it.
  if (pendingTarget_ != Guid{}) CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  if (!committed || adjustments == Adjustments()) return;
  if (adjustments == committed->Adjustments) {
    // The slider came back to where it started: nothing is pending any more.
    pendingState_.reset();
    pendingTarget_.reset();
    Notify("Current");
  } else {
    Preview(WithAdjustments(*committed, adjustments));
    // Makes CanUndo true before anything is pushed and lets CommitAdjustments recognise the edit
    // as its own.
    pendingTarget_ = Guid{};
  }
  Notify({"Adjustments", "CanUndo"});
}

void PhotoViewModel::CommitAdjustments() {
  CheckThread("CommitAdjustments");
  // Previews of 10, 20 and 30 replace one another, so this pushes a single step holding 30. A
  // pending edit of a mark is left alone.
  if (pendingTarget_ == Guid{}) CommitCalloutText();
}

void PhotoViewModel::SetAdjustments(const PhotoAdjustments& adjustments) {
  CheckThread("SetAdjustments");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  // Compared after the commit above: if the pending preview already held these values, that commit
  // has pushed them and a second, equal step is avoided.
  if (!committed || adjustments == committed->Adjustments) return;
  Push(WithAdjustments(*committed, adjustments));
}

PhotoBlurStyle PhotoViewModel::BlurStyle() const {
  CheckThread("BlurStyle");
  return blurStyle_;
}

void PhotoViewModel::SetBlurStyle(PhotoBlurStyle style) {
  if (Set(blurStyle_, style, "BlurStyle")) ToolSettingsMayHaveChanged();
}

// Swaps the base pixels and keeps the frame, layers and adjustments of the given state. Push
// clears whatever is pending, so pending edits must be committed before this is called.
bool PhotoViewModel::PushPixels(const PhotoStatePtr& state, PhotoPixels pixels) {
  CheckThread("PushPixels");
  Push(std::make_shared<const PhotoState>(std::move(pixels), state->Frame, state->Pasted, state->Adjustments));
  return true;
}

Task<bool> PhotoViewModel::BlurCoreAsync(PhotoRect rect) {
  CheckThread("BlurCoreAsync");
  // Keeps the view model alive while the coroutine is suspended.
  const auto self = shared_from_this();
  CommitCalloutText();
  const PhotoStatePtr state = Committed();
  if (!state) co_return false;
  // The middle of the rectangle picks the layer: a rectangle at (10, 20) of size 100 × 40 asks for
  // the point (60, 40).
  const std::optional<Guid> target =
      BlurTarget(*state, ToolTarget(), rect.X + rect.Width / 2, rect.Y + rect.Height / 2);
  // The source pixels and the generation are remembered before the wait, so that ApplyResult can
  // tell whether the picture changed during it.
  const PhotoPixels source = target ? state->Find(*target)->Pixels : state->Pixels;
  const std::uint64_t generation = generation_;
  const PhotoBlurStyle style = blurStyle_;

  PhotoStatePtr blurred;
  std::exception_ptr failure;
  try {
    Task<PhotoStatePtr> blurring = RunOffThread<PhotoStatePtr>(
        *pool_, *ui_, [state, target, rect, style] { return PhotoBlur::Apply(*state, target, rect, style); });
    blurred = co_await std::move(blurring);
  } catch (...) {
    // A catch handler cannot contain co_await, so the exception is carried out of it and reported
    // after the return to the UI thread.
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) {
    Log("Photo: blurring failed: " + DescribeException(failure));
    ShowError("Could not blur that part of the picture: " + ExceptionMessage(failure));
    co_return false;
  }
  // Getting the same state object back means nothing was blurred, so no step is pushed and no
  // message is shown.
  if (blurred == state) co_return false;
  const PhotoPixels result = target ? blurred->Find(*target)->Pixels : blurred->Pixels;

  co_return ApplyResult(generation, target, source, result, kBlurTooLate);
}

// Puts the result into the state committed now, not into the snapshot it was computed from, so a
// crop or colour change made meanwhile survives. A different generation, a missing layer, other
// source pixels or a failed replacement end in the tooLate status and false.
bool PhotoViewModel::ApplyResult(std::uint64_t generation, const std::optional<Guid>& target, const PhotoPixels& source,
                                 const PhotoPixels& result, std::string_view tooLate) {
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  if (generation == generation_ && committed) {
    if (target) {
      const PhotoLayer layer = committed->Find(*target);
      if (layer && layer->Pixels == source && ReplacePastedImagePixels(*target, result)) return true;
    } else if (committed->Pixels == source) {
      return PushPixels(committed, result);
    }
  }
  SetStatus(std::string(tooLate));
  return false;
}

}  // namespace pelmorant
