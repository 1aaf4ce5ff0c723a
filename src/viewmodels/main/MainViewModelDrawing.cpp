// The drawing block of the main view model: pen strokes on the preview become a picture overlay.
// Every added, erased or undone stroke renders the drawing into a new PNG in the data folder's
// "Drawings" and points the overlay at it; the previous picture is deleted once nothing shows it.
// A drawing stays editable for the run and follows its overlay when the editor moves it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <span>

#include "engine/camera/PelmorantEngine.h"
#include "model/core/ExceptionText.h"
#include "model/core/Rounding.h"
#include "model/core/RunOffThread.h"
#include "model/photo/PhotoOutput.h"
#include "platform/core/FileWriter.h"
#include "platform/core/PlatformError.h"
#include "platform/core/SecureRandom.h"
#include "platform/picture/PictureError.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// The eraser's reach around its path, in output pixels.
constexpr float kEraserRadius = 12;
constexpr std::string_view kNoImageEncoder = "Could not draw: there is no image encoder.";
constexpr std::int32_t kMinimumPenWidth = 2;
constexpr std::int32_t kMaximumPenWidth = 20;

PixelRect DrawingOverlayRect(const Overlay& overlay) { return {overlay.X, overlay.Y, overlay.Width, overlay.Height}; }

}  // namespace

// One drawing: its overlay (none until the first render added it), the picture it shows, its
// strokes and the overlay's rectangle they were last fitted to.
struct MainViewModel::DrawingState {
  std::optional<std::string> OverlayId;
  // Matched together with OverlayId: an overlay that has since been given another picture no
  // longer counts as this drawing.
  std::optional<std::string> ImagePath;
  std::vector<DrawStroke> Strokes;
  // The overlay was deleted: a render in flight drops its result.
  bool Forgotten = false;
  PixelRect Placed;
};

void MainViewModel::SetPhotoImaging(std::shared_ptr<IPhotoImaging> imaging) {
  CheckThread("SetPhotoImaging");
  imaging_ = std::move(imaging);
}

bool MainViewModel::IsDrawingOverlay() const {
  CheckThread("IsDrawingOverlay");
  return currentDrawing_ != nullptr;
}

std::int32_t MainViewModel::DrawColorIndex() const {
  CheckThread("DrawColorIndex");
  return drawColorIndex_;
}

void MainViewModel::SetDrawColorIndex(std::int32_t index) {
  CheckThread("DrawColorIndex");
  // The index is later cast straight to an InkColor, so one outside the range must not be stored.
  if (index < 0 || index >= kInkColorCount) return;
  Set(drawColorIndex_, index, "DrawColorIndex");
}

std::int32_t MainViewModel::DrawPenWidth() const {
  CheckThread("DrawPenWidth");
  return drawPenWidth_;
}

// Rounds, then clamps to 2 to 20: 7.5 becomes 8, 6.5 becomes 6, and 35 becomes 20. NaN and
// infinity leave the width as it was. The notice is sent in each case, so that the control shows
// the width really kept.
void MainViewModel::SetDrawPenWidth(double width) {
  CheckThread("DrawPenWidth");
  if (std::isfinite(width)) {
    drawPenWidth_ =
        static_cast<std::int32_t>(std::clamp(RoundHalfEven(width), double{kMinimumPenWidth}, double{kMaximumPenWidth}));
  }
  Notify("DrawPenWidth");
}

bool MainViewModel::CanUndoOverlayStroke() const {
  CheckThread("CanUndoOverlayStroke");
  return currentDrawing_ && !currentDrawing_->Strokes.empty();
}

void MainViewModel::NotifyDrawing() { Notify({"IsDrawingOverlay", "CanUndoOverlayStroke"}); }

// Goes on with the selected overlay's drawing if this run still has its strokes and the overlay
// still shows their picture; otherwise begins an empty one. Strokes that no longer match the
// picture would replace it at the next render.
void MainViewModel::StartOverlayDrawing() {
  CheckThread("StartOverlayDrawing");
  currentDrawing_ = std::make_shared<DrawingState>();
  if (const std::optional<Overlay> selected = SelectedOverlayModel()) {
    const auto found = drawings_.find(selected->Id.value_or(""));
    if (found != drawings_.end() && found->second->ImagePath == selected->ImagePath) currentDrawing_ = found->second;
  }
  NotifyDrawing();
}

void MainViewModel::EndOverlayDrawing() {
  CheckThread("EndOverlayDrawing");
  // Only leaves drawing mode. A rendered drawing stays in drawings_ and can be taken up again, and
  // a render under way holds its own pointer.
  currentDrawing_.reset();
  NotifyDrawing();
}

std::filesystem::path MainViewModel::DrawingsFolder() const {
  return std::filesystem::absolute(dataFolder_ / "Drawings").lexically_normal();
}

// DeleteDrawingFile relies on this to spare pictures the user added from other folders.
bool MainViewModel::IsOwnDrawing(const std::optional<std::string>& path) const {
  return OverlayItemViewModel::IsInFolder(path, DrawingsFolder());
}

Task<> MainViewModel::AddOverlayStrokeAsync(std::vector<PreviewPoint> points, double previewWidth,
                                            double previewHeight) {
  CheckThread("AddOverlayStrokeAsync");
  // Held apart from currentDrawing_, which may point to another drawing by the time the render
  // ends.
  const std::shared_ptr<DrawingState> current = currentDrawing_;
  // Written as "not greater than zero" so that NaN is refused too; a test for zero or less would
  // let it through.
  if (!current || points.empty() || !(previewWidth > 0) || !(previewHeight > 0)) co_return;
  if (!imaging_) {
    SetErrorMessage(std::string(kNoImageEncoder));
    co_return;
  }
  std::vector<InkPoint> mapped = OverlayDrawing::ToFrame(points, previewWidth, previewHeight);
  if (mapped.empty()) co_return;
  // The older strokes must be moved to the overlay's present place before the new one joins them.
  // Otherwise the next Rebase would shift the new stroke as well, though it was drawn in the right
  // place.
  Follow(*current);
  current->Strokes.push_back({static_cast<InkColor>(drawColorIndex_), static_cast<float>(drawPenWidth_),
                              std::make_shared<const std::vector<InkPoint>>(std::move(mapped))});
  Task<> rendering = RenderDrawingAsync(current);
  co_await std::move(rendering);
}

Task<> MainViewModel::EraseOverlayStrokesAsync(std::vector<PreviewPoint> points, double previewWidth,
                                               double previewHeight) {
  CheckThread("EraseOverlayStrokesAsync");
  const std::shared_ptr<DrawingState> current = currentDrawing_;
  if (!current || !(previewWidth > 0) || !(previewHeight > 0)) co_return;
  const std::vector<InkPoint> path = OverlayDrawing::ToFrame(points, previewWidth, previewHeight);
  // The eraser path lies where the user sees the drawing, so the strokes have to be brought there
  // before they are tested.
  Follow(*current);
  const auto erased = std::erase_if(
      current->Strokes, [&](const DrawStroke& stroke) { return OverlayDrawing::Touches(stroke, path, kEraserRadius); });
  // Nothing was touched, so no new picture is written.
  if (erased == 0) co_return;
  Task<> rendering = RenderDrawingAsync(current);
  co_await std::move(rendering);
}

Task<> MainViewModel::UndoOverlayStrokeAsync() {
  CheckThread("UndoOverlayStrokeAsync");
  const std::shared_ptr<DrawingState> current = currentDrawing_;
  if (!current || current->Strokes.empty()) co_return;
  Follow(*current);
  current->Strokes.pop_back();
  Task<> rendering = RenderDrawingAsync(current);
  co_await std::move(rendering);
}

Task<> MainViewModel::ClearOverlayDrawingAsync() {
  CheckThread("ClearOverlayDrawingAsync");
  const std::shared_ptr<DrawingState> current = currentDrawing_;
  if (!current || current->Strokes.empty()) co_return;
  // Rendering no strokes gives no picture, and RenderLockedAsync then removes the overlay.
  current->Strokes.clear();
  Task<> rendering = RenderDrawingAsync(current);
  co_await std::move(rendering);
}

// Finds the overlay that still shows this drawing and fits the strokes to it, or returns nothing.
// If the editor moved it from X 100 to X 150, its rectangle differs from Placed, so the strokes
// are rebased and Placed takes the new one; a second call finds them equal and changes nothing.
std::optional<Overlay> MainViewModel::Follow(DrawingState& state) {
  if (!state.OverlayId) return std::nullopt;
  for (Overlay& overlay : Engine().Overlays()) {
    if (overlay.Id != state.OverlayId || overlay.ImagePath != state.ImagePath) continue;
    const PixelRect rect = DrawingOverlayRect(overlay);
    if (rect != state.Placed) {
      state.Strokes = OverlayDrawing::Rebase(state.Strokes, state.Placed, rect);
      state.Placed = rect;
    }
    return std::move(overlay);
  }
  return std::nullopt;
}

// Asked again after each longer wait, since the overlay may have been deleted or given another
// picture meanwhile.
bool MainViewModel::StillOurs(const std::string& id, const std::optional<std::string>& path) {
  const std::vector<Overlay> overlays = Engine().Overlays();
  return std::any_of(overlays.begin(), overlays.end(),
                     [&](const Overlay& overlay) { return overlay.Id == id && overlay.ImagePath == path; });
}

// Deletes a picture only if it lies in the drawings folder and no overlay shows it, so callers may
// pass any path, or none.
void MainViewModel::DeleteDrawingFile(const std::optional<std::string>& path) {
  if (!IsOwnDrawing(path)) return;
  // Both sides are made absolute and normalized, so that two spellings of one path count as the
  // same file.
  const std::filesystem::path file = std::filesystem::absolute(*path).lexically_normal();
  for (const Overlay& overlay : Engine().Overlays()) {
    if (overlay.ImagePath && !overlay.ImagePath->empty() &&
        std::filesystem::absolute(*overlay.ImagePath).lexically_normal() == file) {
      return;
    }
  }
  std::error_code error;
  // With an error code this does not throw, and a file that is already gone is no error.
  std::filesystem::remove(file, error);
  if (error) {
    ShowError("Could not delete the old drawing \"" + file.filename().string() + "\": " + error.message());
  }
}

// Expects the overlay to be gone from the engine already; otherwise DeleteDrawingFile would find
// its picture in use and keep it.
void MainViewModel::ForgetDrawing(const Overlay& overlay) {
  const auto found = drawings_.find(overlay.Id.value_or(""));
  if (found != drawings_.end()) {
    // A render under way shares this object and would otherwise bring the deleted drawing back.
    found->second->Forgotten = true;
    found->second->Strokes.clear();
    drawings_.erase(found);
  }
  DeleteDrawingFile(overlay.ImagePath);
  if (currentDrawing_ && currentDrawing_->OverlayId && currentDrawing_->OverlayId == overlay.Id) {
    // Drawing mode stays on with an empty drawing, so the next stroke makes a new overlay.
    currentDrawing_ = std::make_shared<DrawingState>();
    NotifyDrawing();
  }
}

Task<> MainViewModel::RenderDrawingAsync(std::shared_ptr<DrawingState> state) {
  const auto self = shared_from_this();
  // Lets one render through at a time. Without it, two quick first strokes would both find no
  // overlay yet and add one each.
  co_await drawingGate_.EnterAsync(*ui_);
  const AsyncGate::Held held(drawingGate_);
  std::optional<std::filesystem::path> newPath;
  std::exception_ptr failure;
  try {
    // newPath is filled in as soon as the file exists, so it is known here even if a later step
    // throws.
    Task<> rendering = RenderLockedAsync(std::move(state), newPath);
    co_await std::move(rendering);
  } catch (const PlatformError&) {
    failure = std::current_exception();
  } catch (const std::filesystem::filesystem_error&) {
    failure = std::current_exception();
  } catch (const PictureError&) {
    failure = std::current_exception();
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);
  if (failure) ShowError("Could not save the drawing: " + ExceptionMessage(failure));
  // A picture that an overlay shows is kept, so this removes only a file left over from a render
  // that was dropped or failed.
  if (newPath) DeleteDrawingFile(newPath->string());
  NotifyDrawing();
}

Task<> MainViewModel::RenderLockedAsync(std::shared_ptr<DrawingState> state,
                                        std::optional<std::filesystem::path>& newPath) {
  if (state->Forgotten) co_return;
  const std::optional<Overlay> overlay = Follow(*state);
  // The drawing has no overlay yet, or its overlay was removed or shows another picture; the
  // strokes then go into a new one.
  if (!overlay) {
    state->OverlayId.reset();
    state->ImagePath.reset();
  }
  // Tasks are held in named variables while awaited: g++ 12 destroys the temporaries of a
  // co_await expression twice.
  Task<DrawingPicture> rendering = RunOffThread<DrawingPicture>(
      *pool_, *ui_, [strokes = state->Strokes] { return OverlayDrawing::Render(strokes); });
  const DrawingPicture picture = co_await std::move(rendering);
  if (overlay && !StillOurs(*overlay->Id, overlay->ImagePath)) co_return;

  if (!picture.HasPicture) {
    // No strokes left on the frame: the drawing's overlay goes.
    if (overlay) {
      const Result<> removed = Engine().RemoveOverlay(*overlay->Id);
      if (!removed.Ok()) {
        SetErrorMessage(removed.Error());
      } else {
        ForgetDrawing(*overlay);
      }
    }
    state->OverlayId.reset();
    state->ImagePath.reset();
    RefreshOverlays();
    co_return;
  }

  if (!imaging_) {
    SetErrorMessage(std::string(kNoImageEncoder));
    co_return;
  }
  Task<std::vector<std::uint8_t>> encoding = imaging_->EncodeAsync(picture.Pixels, PhotoFormat::Png, 100);
  const std::vector<std::uint8_t> bytes = co_await std::move(encoding);
  // A fresh name leaves the old picture in place until the overlay has been pointed at the new
  // one.
  const std::filesystem::path path = DrawingsFolder() / ("drawing-" + NewGuid().ToDigits() + ".png");
  // The references are valid because path and bytes live in this coroutine's frame, which waits
  // for the write to end.
  Task<bool> writing = RunOffThread<bool>(*pool_, *ui_, [&path, &bytes] {
    std::filesystem::create_directories(path.parent_path());
    WriteNewFile(path, std::as_bytes(std::span(bytes)));
    return true;
  });
  co_await std::move(writing);
  newPath = path;
  const PixelRect place = picture.Place;
  if (overlay && !StillOurs(*overlay->Id, overlay->ImagePath)) co_return;

  // Points the overlay at the new picture and its place.
  const OverlayChange repoint = [path = path.string(), place](const Overlay& current) {
    // Starts from the overlay as the engine holds it at that moment, so that its other properties
    // are carried over.
    Overlay changed = current;
    changed.ImagePath = path;
    changed.X = place.X;
    changed.Y = place.Y;
    changed.Width = place.Width;
    changed.Height = place.Height;
    return changed;
  };
  Result<Overlay> outcome;
  if (overlay) {
    Task<Result<Overlay>> updating = RunOffThread<Result<Overlay>>(
        *pool_, *ui_,
        [engine = engine_, id = *overlay->Id, repoint] { return engine->Engine().UpdateOverlay(id, repoint, true); });
    outcome = co_await std::move(updating);
  } else {
    // Adding takes a path and a position but no size, so a second step sets the full rectangle.
    Task<Result<Overlay>> adding = engine_->AddImageOverlayAsync(path, place.X, place.Y);
    const Result<Overlay> added = co_await std::move(adding);
    outcome = added;
    if (added.Ok()) {
      Task<Result<Overlay>> updating =
          RunOffThread<Result<Overlay>>(*pool_, *ui_, [engine = engine_, id = *added.Value().Id, repoint] {
            Result<Overlay> updated = engine->Engine().UpdateOverlay(id, repoint, true);
            // Takes the half-made overlay away again. The result is ignored because the failed
            // update is the error to report.
            if (!updated.Ok()) static_cast<void>(engine->Engine().RemoveOverlay(id));
            return updated;
          });
      outcome = co_await std::move(updating);
    }
  }
  if (!ui_->HasThreadAccess()) co_await ResumeOn(*ui_);

  // The overlay was deleted during the engine call. Both the new and the earlier picture are
  // offered for deletion, and nothing is recorded.
  if (state->Forgotten) {
    DeleteDrawingFile(path.string());
    DeleteDrawingFile(state->ImagePath);
    co_return;
  }
  if (!outcome.Ok()) {
    SetErrorMessage(outcome.Error());
    co_return;
  }
  const Overlay& updated = outcome.Value();
  // Kept before ImagePath is overwritten, since the old file can go only after the overlay has
  // left it.
  const std::optional<std::string> oldPath = state->ImagePath;
  state->OverlayId = updated.Id;
  state->ImagePath = updated.ImagePath;
  state->Placed = place;
  // Registered under the overlay's id, where StartOverlayDrawing and ForgetDrawing look for it.
  drawings_[*updated.Id] = state;
  if (oldPath != updated.ImagePath) DeleteDrawingFile(oldPath);
  RefreshOverlays(updated.Id);
}

}  // namespace pelmorant
