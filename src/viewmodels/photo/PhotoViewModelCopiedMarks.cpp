// The copied-marks block of the photo view model: a copy with layers selected remembers them, and
// while the clipboard holds nothing newer a paste repeats them on the shown picture, each paste
// onto the same picture 16 screen pixels further down and to the right, kept inside the crop.
#include <algorithm>

#include "platform/core/SecureRandom.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// How far each paste of copied layers lands from the one before, in screen pixels.
constexpr double kPasteStep = 16;

}  // namespace

bool PhotoViewModel::CopiedMarksAreNewest() const {
  CheckThread("CopiedMarksAreNewest");
  return !copiedLayers_.empty() && imaging_->GetClipboardSequenceNumber() == copySequence_;
}

Task<bool> PhotoViewModel::CopyShortcutAsync() {
  CheckThread("CopyShortcutAsync");
  const auto self = shared_from_this();
  if (pendingState_) Push(pendingState_);
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  if (!committed) co_return false;
  const std::vector<Guid> ids = SelectedIds();
  Task<std::pair<bool, std::uint32_t>> copying = CopyPictureAsync(committed);
  const auto [copied, sequence] = co_await std::move(copying);
  if (!copied) co_return false;
  if (!ids.empty()) {
    copiedLayers_.clear();
    for (const Guid& id : ids) {
      const PhotoLayer layer = committed->Find(id);
      const std::optional<PastedPose> pose = committed->PoseOf(id);
      if (layer && pose) copiedLayers_.push_back({layer, *pose});
    }
    copySequence_ = sequence;
    pasteCount_ = 0;
  }
  co_return true;
}

bool PhotoViewModel::PasteMarks() {
  CheckThread("PasteMarks");
  CommitCalloutText();
  const PhotoStatePtr committed = Committed();
  if (!committed) return false;
  if (pasteKey_ != currentKey_) {
    pasteKey_ = currentKey_;
    pasteCount_ = 0;
  }
  const double offset = std::max(1.0, kPasteStep / Scale()) * static_cast<double>(pasteCount_ + 1);
  ++pasteCount_;

  std::vector<PhotoRect> bounds;
  for (const CopiedLayer& copied : copiedLayers_) bounds.push_back(copied.Pose.Moved(offset, offset).Bounds());
  const auto [shiftX, shiftY] = IntoArea(bounds, committed->Frame.Crop);

  auto layers = std::make_shared<PhotoLayers>(*committed->Pasted);
  std::vector<Guid> added;
  for (const CopiedLayer& copied : copiedLayers_) {
    PastedImage layer = *copied.Layer;
    layer.Id = NewGuid();
    layer.Placement =
        committed->Frame.PlacementOf(copied.Pose.Moved(offset + shiftX, offset + shiftY).OnWholePixels());
    layer.MarkPoint.reset();
    added.push_back(layer.Id);
    layers->push_back(std::make_shared<const PastedImage>(std::move(layer)));
  }
  selection_ = tool_ == PhotoTool::None ? std::move(added) : std::vector<Guid>{};
  Push(std::make_shared<const PhotoState>(committed->Pixels, committed->Frame, std::move(layers),
                                          committed->Adjustments));
  return true;
}

}  // namespace pelmorant
