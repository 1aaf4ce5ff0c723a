// The Bubble block of the main view model: whether the Bubble shows, and its settings, which
// the main window chooses and the Bubble window reports back; every change is saved at once.
#include <algorithm>

#include "engine/camera/PelmorantEngine.h"
#include "model/core/EnumMembers.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// Keeps the Bubble's open flag and its settings. A setter that changes a setting copies bubble_,
// edits the copy and hands it to ChangeBubble, which ignores an equal copy and otherwise stores,
// saves and announces it. InitializeBubble takes the settings from the preferences without saving,
// so it belongs before the setters, which would otherwise save a set built on the defaults. While
// followFacePending_ is set, the Bubble shows Center but Follow face stays the saved crop.
bool MainViewModel::BubbleOpen() const { return bubbleOpen_; }

void MainViewModel::SetBubbleOpen(bool open) {
  CheckThread("BubbleOpen");
  if (open == bubbleOpen_) return;
  bubbleOpen_ = open;
  Notify({"BubbleOpen", "BubbleWatchesFace", "WatchesFace"});
}

const BubbleSettings& MainViewModel::Bubble() const { return bubble_; }

std::int32_t MainViewModel::BubbleShapeIndex() const { return static_cast<std::int32_t>(bubble_.Shape); }

void MainViewModel::SetBubbleShapeIndex(std::int32_t index) {
  CheckThread("BubbleShapeIndex");
  const auto shape = static_cast<BubbleShape>(index);
  // The cast checks nothing, so an index that is no member is dropped here, before it could be
  // stored and saved.
  if (!IsEnumMember(shape)) return;
  BubbleSettings next = bubble_;
  next.Shape = shape;
  ChangeBubble(next, "BubbleShapeIndex");
}

std::int32_t MainViewModel::BubbleCropIndex() const { return static_cast<std::int32_t>(bubble_.Crop); }

void MainViewModel::SetBubbleCropIndex(std::int32_t index) {
  CheckThread("BubbleCropIndex");
  const auto crop = static_cast<BubbleCrop>(index);
  // Posted instead of called at once, so that the notice comes after the setter has returned and
  // the control reads the unchanged crop again.
  const auto showCropAgain = [](MainViewModel& self) { self.Notify("BubbleCropIndex"); };
  // With add-ons missing, the choice becomes a tracked task that calls this setter again once they
  // are there. Until then the old crop stays. If face sensing is still unavailable on the second
  // call with no add-on missing, the next check refuses the choice.
  if (crop == BubbleCrop::FollowFace && Engine().FaceSensingUnavailable() && !MissingAddOns(FaceAddOns()).empty()) {
    Track(FollowFaceAfterAiAsync());
    PostToUi(showCropAgain);
    return;
  }
  if (!IsEnumMember(crop) || (crop == BubbleCrop::FollowFace && FaceSensingUnavailable())) {
    PostToUi(showCropAgain);
    return;
  }
  const bool wasPending = followFacePending_;
  // Cleared before ChangeBubble, which would otherwise save Follow face over the crop just chosen.
  followFacePending_ = false;
  BubbleSettings next = bubble_;
  next.Crop = crop;
  // Choosing the crop that already shows in place of a stored Follow face still has to be kept.
  if (wasPending && next == bubble_ && preferences_) {
    // For example, Follow face is stored, Center shows, and the user chooses Center: next equals
    // bubble_, so ChangeBubble returns early and only this block replaces the stored crop.
    AppPreferences saved = *preferences_;
    saved.Bubble = next;
    SavePreferences(std::move(saved));
  }
  ChangeBubble(next, "BubbleCropIndex");
}

Task<> MainViewModel::FollowFaceAfterAiAsync() {
  CheckThread("FollowFaceAfterAiAsync");
  // Keeps the view model alive across the wait, as the setter is called on it afterwards.
  const auto self = shared_from_this();
  Task<bool> ensuring = EnsureAiAsync(Engine().FaceSensingUnavailable(), "Face tracking", FaceAddOns(), 0);
  if (co_await std::move(ensuring)) SetBubbleCropIndex(static_cast<std::int32_t>(BubbleCrop::FollowFace));
}

bool MainViewModel::BubbleMirror() const { return bubble_.Mirror; }

void MainViewModel::SetBubbleMirror(bool on) {
  CheckThread("BubbleMirror");
  BubbleSettings next = bubble_;
  next.Mirror = on;
  ChangeBubble(next, "BubbleMirror");
}

bool MainViewModel::BubbleSnapToCorner() const { return bubble_.SnapToCorner; }

void MainViewModel::SetBubbleSnapToCorner(bool on) {
  CheckThread("BubbleSnapToCorner");
  BubbleSettings next = bubble_;
  next.SnapToCorner = on;
  ChangeBubble(next, "BubbleSnapToCorner");
}

// Without a session the text is empty. Only admitted guests count: three guests of whom one is
// still waiting give "2 guests", one admitted gives "1 guest", none gives "0 guests".
std::string MainViewModel::BubbleBadgeText(const std::optional<std::vector<MarkupGuest>>& sessionGuests) {
  if (!sessionGuests) return {};
  const auto admitted = std::count_if(sessionGuests->begin(), sessionGuests->end(),
                                      [](const MarkupGuest& guest) { return guest.State == GuestState::Admitted; });
  return "Sharing \xC2\xB7 " + std::to_string(admitted) + (admitted == 1 ? " guest" : " guests");
}

bool MainViewModel::CanBubbleFollowFace() const { return !FaceSensingUnavailable(); }

std::optional<std::string> MainViewModel::BubbleCropNote() const { return FaceSensingUnavailable(); }

bool MainViewModel::BubbleWatchesFace() const { return bubbleOpen_ && bubble_.Crop == BubbleCrop::FollowFace; }

void MainViewModel::SetBubbleView(double zoom, double panX, double panY) {
  CheckThread("SetBubbleView");
  BubbleSettings next = bubble_;
  next.Zoom = zoom;
  next.PanX = panX;
  next.PanY = panY;
  ChangeBubble(next.Valid(), std::nullopt);
}

void MainViewModel::MoveBubble(std::int32_t x, std::int32_t y) {
  CheckThread("MoveBubble");
  BubbleSettings next = bubble_;
  next.X = x;
  next.Y = y;
  ChangeBubble(next, std::nullopt);
}

void MainViewModel::ResizeBubble(std::int32_t size) {
  CheckThread("ResizeBubble");
  BubbleSettings next = bubble_;
  // Clamped before the comparison in ChangeBubble, so dragging on past a limit yields equal
  // settings and saves nothing.
  next.Size = std::clamp(size, BubbleSettings::kMinSize, BubbleSettings::kMaxSize);
  ChangeBubble(next, std::nullopt);
}

void MainViewModel::InitializeBubble() {
  CheckThread("InitializeBubble");
  bubble_ = (preferences_ && preferences_->Bubble ? *preferences_->Bubble : BubbleSettings{}).Valid();
  // A stored Follow face that cannot run now is shown as Center, and the flag remembers the user's
  // real choice for later saves.
  followFacePending_ = bubble_.Crop == BubbleCrop::FollowFace && Engine().FaceSensingUnavailable();
  if (followFacePending_) bubble_.Crop = BubbleCrop::Center;
  Notify({"Bubble", "BubbleShapeIndex", "BubbleMirror", "BubbleSnapToCorner", "BubbleCropIndex", "CanBubbleFollowFace",
          "BubbleCropNote"});
}

void MainViewModel::ChangeBubble(BubbleSettings settings, std::optional<std::string_view> propertyName) {
  CheckThread("ChangeBubble");
  if (settings == bubble_) return;
  // Taken before bubble_ changes, to tell below whether the change started or ended the watching
  // of the face.
  const bool watched = BubbleWatchesFace();
  bubble_ = std::move(settings);
  if (preferences_) {
    AppPreferences next = *preferences_;
    next.Bubble = bubble_;
    // Any other change, such as a move, must not turn the stored Follow face into the Center that
    // only stands in for it.
    if (followFacePending_) next.Bubble->Crop = BubbleCrop::FollowFace;
    SavePreferences(std::move(next));
  }
  Notify("Bubble");
  if (watched != BubbleWatchesFace()) Notify({"BubbleWatchesFace", "WatchesFace"});
  if (propertyName) Notify(*propertyName);
}

}  // namespace pelmorant
