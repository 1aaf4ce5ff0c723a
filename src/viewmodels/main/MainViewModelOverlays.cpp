// The overlay block of the main view model: the list of the engine's overlays with their show
// switches, the selection and its editor, nudges and drags on the preview, adding and deleting.
// The engine holds the only copy of every overlay; each change goes through it.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/camera/PelmorantEngine.h"
#include "model/core/Rounding.h"
#include "model/text/TextChecks.h"
#include "platform/text/CaseFolding.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/overlays/OverlayGeometry.h"

namespace pelmorant {
namespace {

// What a new text or picture overlay starts as.
constexpr const char* kNewOverlayText = "Text";
constexpr std::int32_t kNewOverlayX = 100;
constexpr std::int32_t kNewOverlayY = 100;
constexpr float kNewOverlayFontSize = 48;
// Resize steps of a drag apply at most this often (100-ns ticks): 33 ms.
constexpr std::int64_t kResizeStepTicks = 330'000;

// Edit is a template and calls this for texts and numbers alike. A double lands here, because a
// plain function wins over a template that matches equally well.
bool IsNotFiniteNumber(double value) { return !std::isfinite(value); }
// Takes the other types, such as the texts of the editor. A float would land here too and never be
// reported, so numeric editor fields have to stay double.
template <typename T>
bool IsNotFiniteNumber(const T&) {
  return false;
}

// Runs after a member was set: the size is kept as it is and only the position is taken from
// KeepOnFrame.
Overlay KeptOnFrame(const Overlay& original) {
  Overlay overlay = original;
  const PixelRect kept = OverlayGeometry::KeepOnFrame({overlay.X, overlay.Y, overlay.Width, overlay.Height});
  overlay.X = kept.X;
  overlay.Y = kept.Y;
  return overlay;
}

// The change that sets one member of an overlay, then hands the copy to `then`.
template <typename Member, typename Value>
MainViewModel::OverlayChange ChangeOverlayMember(Member Overlay::*member, Value value,
                                                 Overlay (*then)(const Overlay&) = nullptr) {
  // The change works on a copy and returns it, so the overlay it was given stays as it was. It
  // owns its value, which lets it outlive the setter that made it.
  return [member, value = std::move(value), then](const Overlay& overlay) {
    Overlay changed = overlay;
    changed.*member = value;
    return then ? then(changed) : changed;
  };
}

// Converts to whole pixels first and clamps afterwards, so the result lies between the two limits,
// both included.
std::int32_t OverlaySide(double value) {
  return std::clamp(OverlayGeometry::ToPixels(value), OverlayGeometry::kMinimumSide, OverlayGeometry::kMaximumSide);
}

}  // namespace

const std::shared_ptr<MainViewModel::OverlayList>& MainViewModel::Overlays() const {
  CheckThread("Overlays");
  return overlays_;
}

const std::shared_ptr<OverlayItemViewModel>& MainViewModel::SelectedOverlay() const {
  CheckThread("SelectedOverlay");
  return selectedOverlay_;
}

void MainViewModel::SetSelectedOverlay(std::shared_ptr<OverlayItemViewModel> row) {
  CheckThread("SelectedOverlay");
  selectedOverlay_ = std::move(row);
  Notify("SelectedOverlay");
}

// Looks the selected row up by id in the engine's present list, since the row itself carries no
// geometry or text. A row whose overlay is gone therefore counts as no selection here.
std::optional<Overlay> MainViewModel::SelectedOverlayModel() const {
  CheckThread("SelectedOverlayModel");
  if (!selectedOverlay_) return std::nullopt;
  for (Overlay& overlay : Engine().Overlays()) {
    // The overlay's id is optional; one without a value never equals the id of a row.
    if (overlay.Id == selectedOverlay_->Id()) return std::move(overlay);
  }
  return std::nullopt;
}

bool MainViewModel::HasSelectedOverlay() const { return SelectedOverlayModel().has_value(); }

bool MainViewModel::IsTextOverlaySelected() const {
  const std::optional<Overlay> model = SelectedOverlayModel();
  return model && model->Kind == OverlayKind::Text;
}

std::optional<PixelRect> MainViewModel::SelectedOverlayRect() const {
  const std::optional<Overlay> model = SelectedOverlayModel();
  if (!model) return std::nullopt;
  return PixelRect{model->X, model->Y, model->Width, model->Height};
}

// Null stands for no selection.
std::shared_ptr<OverlayRectItem> MainViewModel::SelectedOverlayBox() const {
  const std::optional<PixelRect> rect = SelectedOverlayRect();
  return rect ? std::make_shared<OverlayRectItem>(OverlayRectItem{*rect}) : nullptr;
}

std::string MainViewModel::SelectedOverlayPosition() const {
  const std::optional<PixelRect> rect = SelectedOverlayRect();
  if (!rect) return "";
  // For example "X 100, Y 100, 320 × 60".
  return fmt::format("X {}, Y {}, {} \u00D7 {}", rect->X, rect->Y, rect->Width, rect->Height);
}

// ---- Editor ----

template <typename T>
void MainViewModel::Edit(T& field, T value, const OverlayChange& change) {
  // Without a selection there is no overlay to change, so the value stays in the field alone.
  if (loadingEditor_ || !selectedOverlay_) {
    field = std::move(value);
    return;
  }
  // Stops the echo: a two-way control may write back what LoadEditor has just announced, and that
  // must not cause another update and save. NaN differs even from itself, so it gets past this
  // line to the next check.
  if (value == field) return;
  if (IsNotFiniteNumber(value)) {
    // The field still holds the old number; loading the editor again announces it, so the input
    // can show it in place of the refused one. Posting lets the setter return first.
    PostToUi([](MainViewModel& self) { self.LoadEditor(); });
    return;
  }
  // The field is not set here. It gets its new value from the engine's overlay when the editor is
  // loaded again, so until then the getter returns the old one.
  Apply(change, true);
}

Overlay MainViewModel::Refit(const Overlay& overlay) {
  // Writing the size test as a negated comparison also catches NaN, for which "greater than 0" is
  // false.
  if (overlay.Kind != OverlayKind::Text || !overlay.Text || overlay.Text->empty() || !(overlay.FontSize > 0)) {
    return overlay;
  }
  const Result<TextExtent> measured = EngineOverlays::MeasureText(*overlay.Text, overlay.FontFamily, overlay.FontSize);
  // When measuring fails, the new text or font size is still kept, with the old width and height.
  if (!measured.Ok()) return overlay;
  Overlay fitted = overlay;
  // Only the upper limit applies here: a short text may measure less than kMinimumSide, which
  // OverlaySide would not allow.
  fitted.Width = std::min(measured.Value().Width, OverlayGeometry::kMaximumSide);
  fitted.Height = std::min(measured.Value().Height, OverlayGeometry::kMaximumSide);
  return fitted;
}

const std::string& MainViewModel::EditText() const {
  CheckThread("EditText");
  return editText_;
}

void MainViewModel::SetEditText(std::string value) {
  CheckThread("EditText");
  Edit(editText_, value, ChangeOverlayMember(&Overlay::Text, std::optional<std::string>(value), &MainViewModel::Refit));
}

double MainViewModel::EditFontSize() const {
  CheckThread("EditFontSize");
  return editFontSize_;
}

void MainViewModel::SetEditFontSize(double value) {
  CheckThread("EditFontSize");
  // The overlay stores a float, so a typed 48.1 comes back to the editor as about 48.0999985.
  Edit(editFontSize_, value, ChangeOverlayMember(&Overlay::FontSize, static_cast<float>(value), &MainViewModel::Refit));
}

const std::string& MainViewModel::EditColor() const {
  CheckThread("EditColor");
  return editColor_;
}

void MainViewModel::SetEditColor(std::string value) {
  CheckThread("EditColor");
  // The overlay gets the tidied form, " #ff8800 " becoming "#FF8800", and the editor shows it
  // after the next load.
  Edit(editColor_, value, ChangeOverlayMember(&Overlay::Color, UpperCase(TrimWhiteSpace(value))));
}

double MainViewModel::EditOpacity() const {
  CheckThread("EditOpacity");
  return editOpacity_;
}

void MainViewModel::SetEditOpacity(double value) {
  CheckThread("EditOpacity");
  // The editor works in whole percent, the overlay in a fraction: 45 here is 0.45 there. Halves go
  // to the even neighbour, so 62.5 counts as 62.
  Edit(editOpacity_, value, ChangeOverlayMember(&Overlay::Opacity, RoundHalfEven(value) / 100));
}

double MainViewModel::EditX() const {
  CheckThread("EditX");
  return editX_;
}

void MainViewModel::SetEditX(double value) {
  CheckThread("EditX");
  Edit(editX_, value, ChangeOverlayMember(&Overlay::X, OverlayGeometry::ToPixels(value), KeptOnFrame));
}

double MainViewModel::EditY() const {
  CheckThread("EditY");
  return editY_;
}

void MainViewModel::SetEditY(double value) {
  CheckThread("EditY");
  Edit(editY_, value, ChangeOverlayMember(&Overlay::Y, OverlayGeometry::ToPixels(value), KeptOnFrame));
}

double MainViewModel::EditWidth() const {
  CheckThread("EditWidth");
  return editWidth_;
}

void MainViewModel::SetEditWidth(double value) {
  CheckThread("EditWidth");
  // The entered side stands, within its limits; if the overlay no longer fits, KeptOnFrame may
  // change its position, so X and Y can change along with the width.
  Edit(editWidth_, value, ChangeOverlayMember(&Overlay::Width, OverlaySide(value), KeptOnFrame));
}

double MainViewModel::EditHeight() const {
  CheckThread("EditHeight");
  return editHeight_;
}

void MainViewModel::SetEditHeight(double value) {
  CheckThread("EditHeight");
  Edit(editHeight_, value, ChangeOverlayMember(&Overlay::Height, OverlaySide(value), KeptOnFrame));
}

void MainViewModel::ChooseEditColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  CheckThread("ChooseEditColor");
  std::array<std::uint8_t, 4> current{};
  std::string alpha;
  // Keeps the transparency of the present color, since the chosen one has none. With "#80FF0000"
  // in the editor, choosing 0, 128, 255 gives "#800080FF". An opaque or unreadable present color
  // leads to the short form "#0080FF".
  if (Overlay::TryParseColor(TrimWhiteSpace(editColor_), current) && current[0] != 255)
    alpha = fmt::format("{:02X}", current[0]);
  SetEditColor(fmt::format("#{}{:02X}{:02X}{:02X}", alpha, r, g, b));
}

void MainViewModel::Apply(const OverlayChange& change, bool save) {
  CheckThread("Apply");
  if (!selectedOverlay_) return;
  // The engine runs the change on its own overlay and returns the result; a false save leaves the
  // writing of the settings to a later call, as drags do.
  const Result<Overlay> updated = Engine().UpdateOverlay(selectedOverlay_->Id(), change, save);
  if (!updated.Ok()) {
    SetErrorMessage(updated.Error());
  } else if (OverlayItemViewModel::TitleOf(updated.Value(), DrawingsFolder()) != selectedOverlay_->Title()) {
    // A row gets its title when it is built, so a new title needs new rows. RefreshOverlays loads
    // the editor itself, hence the return.
    RefreshOverlays();
    return;
  }
  // Also reached after an error, so that the editor goes back to what the engine really holds.
  PostToUi([](MainViewModel& self) { self.LoadEditor(); });
}

// Sets the four numbers in one update, so no state with a new position and an old size is applied
// in between. The rectangle is taken as given, without KeptOnFrame.
void MainViewModel::ApplyRect(const PixelRect& rect, bool save) {
  Apply(
      [rect](const Overlay& overlay) {
        Overlay changed = overlay;
        changed.X = rect.X;
        changed.Y = rect.Y;
        changed.Width = rect.Width;
        changed.Height = rect.Height;
        return changed;
      },
      save);
}

void MainViewModel::LoadEditor() {
  CheckThread("LoadEditor");
  const std::optional<Overlay> model = SelectedOverlayModel();
  loadingEditor_ = true;
  editText_ = model ? model->Text.value_or("") : "";
  editFontSize_ = model ? model->FontSize : 0;
  editColor_ = model ? model->Color : "";
  // Rounding hides the error of binary fractions: 0.29 times 100 comes out just below 29 in a
  // double.
  editOpacity_ = model ? RoundHalfEven(model->Opacity * 100) : 0;
  editX_ = model ? model->X : 0;
  editY_ = model ? model->Y : 0;
  editWidth_ = model ? model->Width : 0;
  editHeight_ = model ? model->Height : 0;
  loadingEditor_ = false;
  // Announced only after the last field is set and the flag is cleared, so a listener that reads
  // several fields gets them from one overlay.
  Notify({"EditText", "EditFontSize", "EditColor", "EditOpacity", "EditX", "EditY", "EditWidth", "EditHeight",
          "HasSelectedOverlay", "IsTextOverlaySelected", "SelectedOverlayRect", "SelectedOverlayPosition"});
  // The pet block's members follow the selection too.
  Notify({"SelectedPetActions", "IsPetSelected", "SelectedPetFollowsFace", "SelectedPetReactsToFace",
          "SelectedPetReactions", "CanToggleFollowFace", "CanToggleReactToFace", "SelectedPetClimbs", "CanToggleClimbs",
          "PetClimbNote"});
}

// ---- List ----

void MainViewModel::RefreshOverlays(std::optional<std::string> select) {
  CheckThread("RefreshOverlays");
  // The id has to be read before the rows are rebuilt: the new rows are new objects, and only the
  // id carries the selection over.
  if (!select && selectedOverlay_) select = selectedOverlay_->Id();
  overlays_->Clear();
  // The rows keep this callback and the view model keeps the rows; a strong pointer would close
  // that circle, and neither would be freed.
  const std::weak_ptr<MainViewModel> weak = weak_from_this();
  const auto setVisible = [weak](const std::string& id, bool visible) {
    const auto self = weak.lock();
    return self && self->SetOverlayVisible(id, visible);
  };
  std::shared_ptr<OverlayItemViewModel> selected;
  for (const Overlay& overlay : Engine().Overlays()) {
    auto row = std::make_shared<OverlayItemViewModel>(
        overlay.Id.value_or(""), OverlayItemViewModel::TitleOf(overlay, DrawingsFolder()), overlay.Visible, setVisible);
    if (!selected && select && row->Id() == *select) selected = row;
    overlays_->Add(std::move(row));
  }
  // If no row has the wanted id, this clears the selection, and LoadEditor then empties the
  // editor.
  selectedOverlay_ = std::move(selected);
  Notify("SelectedOverlay");
  LoadEditor();
}

// The result goes back to the row that called, so it can tell whether its switch took effect.
bool MainViewModel::SetOverlayVisible(const std::string& id, bool visible) {
  CheckThread("SetOverlayVisible");
  const Result<Overlay> updated = Engine().UpdateOverlay(
      id,
      [visible](const Overlay& overlay) {
        Overlay changed = overlay;
        changed.Visible = visible;
        return changed;
      },
      true);
  if (!updated.Ok()) {
    SetErrorMessage(updated.Error());
    return false;
  }
  return true;
}

void MainViewModel::AddTextOverlay() {
  CheckThread("AddTextOverlay");
  const Result<Overlay> added =
      engine_->AddTextOverlay(kNewOverlayText, kNewOverlayX, kNewOverlayY, kNewOverlayFontSize);
  if (!added.Ok()) {
    SetErrorMessage(added.Error());
    return;
  }
  RefreshOverlays(added.Value().Id);
}

Task<> MainViewModel::AddImageOverlayAsync(std::filesystem::path path) {
  CheckThread("AddImageOverlayAsync");
  // Keeps the view model alive while the coroutine waits.
  const auto self = shared_from_this();
  co_await SelectAddedAsync(engine_->AddImageOverlayAsync(std::move(path), kNewOverlayX, kNewOverlayY));
}

Task<> MainViewModel::SelectAddedAsync(Task<Result<Overlay>> adding) {
  const auto self = shared_from_this();
  const Result<Overlay> added = co_await std::move(adding);
  // The wait may end on another thread, while the list and the selection belong to the UI thread.
  co_await ResumeOn(*ui_);
  if (!added.Ok()) {
    SetErrorMessage(added.Error());
    co_return;
  }
  RefreshOverlays(added.Value().Id);
}

void MainViewModel::DeleteSelectedOverlay() {
  CheckThread("DeleteSelectedOverlay");
  if (!selectedOverlay_) return;
  // Copied before the removal, because afterwards the engine can no longer supply it and
  // ForgetDrawing needs it.
  const std::optional<Overlay> model = SelectedOverlayModel();
  const Result<> removed = Engine().RemoveOverlay(selectedOverlay_->Id());
  if (!removed.Ok()) {
    SetErrorMessage(removed.Error());
  } else if (model) {
    ForgetDrawing(*model);
  }
  // Cleared first, or RefreshOverlays would take the old id as the one to select again.
  selectedOverlay_.reset();
  RefreshOverlays();
}

bool MainViewModel::NudgeSelectedOverlay(std::int32_t dx, std::int32_t dy, bool large) {
  CheckThread("NudgeSelectedOverlay");
  const std::optional<PixelRect> rect = SelectedOverlayRect();
  if (!rect) return false;
  // With large set, a dx of 1 moves the overlay by 10 pixels instead of 1.
  const std::int32_t step = large ? 10 : 1;
  ApplyRect(OverlayGeometry::Nudge(*rect, dx * step, dy * step), true);
  return true;
}

// ---- Drags on the preview ----

void MainViewModel::BeginDrag() {
  CheckThread("BeginDrag");
  heldPetId_.reset();
  if (selectedOverlay_) {
    // Remembered apart from the selection, which may change during the drag; EndDrag has to
    // release the same id.
    heldPetId_ = selectedOverlay_->Id();
    Engine().HoldPet(*heldPetId_, true);
  }
  // Stays fixed for the whole drag. Each step is computed from this rectangle, so dx and dy count
  // from the start of the drag and not from the previous step.
  dragStart_ = SelectedOverlayRect().value_or(PixelRect{});
  dragging_ = true;
  pendingRect_.reset();
  // With no earlier time to compare with, the first resize step applies at once.
  lastResizeUtc_.reset();
}

void MainViewModel::DragSelectedOverlay(DragHandle handle, double dx, double dy, double previewWidth,
                                        double previewHeight) {
  CheckThread("DragSelectedOverlay");
  if (!SelectedOverlayRect()) return;
  const PixelRect rect = OverlayGeometry::Drag(dragStart_, handle, dx, dy, previewWidth, previewHeight);
  if (handle != DragHandle::Move) {
    const std::int64_t now = clock_->UtcNow();
    // Moves skip this limit. After a resize applied at 0 ms, one at 20 ms is only kept as pending,
    // and one at 40 ms is applied and replaces it.
    if (lastResizeUtc_ && now - *lastResizeUtc_ < kResizeStepTicks) {
      pendingRect_ = rect;
      return;
    }
    lastResizeUtc_ = now;
  }
  pendingRect_.reset();
  // Not saved, so that a drag does not write the settings at each step.
  ApplyRect(rect, false);
}

void MainViewModel::EndDrag() {
  CheckThread("EndDrag");
  if (!dragging_) return;
  dragging_ = false;
  if (heldPetId_) Engine().HoldPet(*std::exchange(heldPetId_, std::nullopt), false);
  // Applies the last resize step that was held back; without it the overlay would keep a slightly
  // older size than the one it was released at.
  if (const std::optional<PixelRect> pending = std::exchange(pendingRect_, std::nullopt)) ApplyRect(*pending, false);
  // Comes last, so the one save of the drag includes the pending rectangle.
  const Result<> saved = Engine().SaveSettings();
  if (!saved.Ok()) SetErrorMessage(saved.Error());
}

void MainViewModel::OnPetsFollowed() {
  CheckThread("OnPetsFollowed");
  // During a drag the steps announce the rectangle themselves, through Apply and LoadEditor.
  if (selectedOverlay_ && !dragging_) Notify({"SelectedOverlayRect", "SelectedOverlayPosition"});
}

}  // namespace pelmorant
