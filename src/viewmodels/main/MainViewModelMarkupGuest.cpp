// The Markup guest block of the main view model: the Join Code and name, the guest side fed with
// every relay message and its outbox sent, the newest picture of the host's screen and its "got",
// the guest's drawing, typing and click waves, the 33 ms tick that flushes, animates and comes
// back after a lost connection, and the states and texts the guest stage shows.
#include <algorithm>
#include <cmath>

#include "model/core/Rounding.h"
#include "model/markup/JoinCode.h"
#include "model/markup/MarkupGuestWire.h"
#include "model/text/TextChecks.h"
#include "platform/text/CaseFolding.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// The three values are the tool indices the stage binds to. SetGuestToolIndex uses the first and
// last as its limits, so a new tool must keep the range unbroken and move the upper limit.
constexpr std::int32_t kPen = 0;
constexpr std::int32_t kText = 1;
constexpr std::int32_t kWave = 2;

}  // namespace

const std::string& MainViewModel::MarkupJoinCode() const {
  CheckThread("MarkupJoinCode");
  return markupGuest_.JoinCode;
}

void MainViewModel::SetMarkupJoinCode(std::string code) {
  CheckThread("SetMarkupJoinCode");
  // The code is stored trimmed and in upper case, so " ab12 " becomes "AB12" before
  // JoinCode::IsValid sees it. CanJoinMarkup is announced only if the stored text changed.
  if (Set(markupGuest_.JoinCode, UpperCase(TrimWhiteSpace(code)), "MarkupJoinCode")) Notify("CanJoinMarkup");
}

const std::string& MainViewModel::MarkupGuestName() const {
  CheckThread("MarkupGuestName");
  return markupGuest_.Name;
}

void MainViewModel::SetMarkupGuestName(std::string name) {
  CheckThread("SetMarkupGuestName");
  if (Set(markupGuest_.Name, std::move(name), "MarkupGuestName")) Notify("CanJoinMarkup");
}

bool MainViewModel::CanJoinMarkup() const {
  CheckThread("CanJoinMarkup");
  // CanStartMarkup covers the relay and excludes hosting or being a guest already. The test of
  // Current also blocks a second join while one is connecting, and a name of spaces alone is
  // refused.
  return CanStartMarkup() && !markupGuest_.Current && JoinCode::IsValid(markupGuest_.JoinCode) &&
         !TrimWhiteSpace(markupGuest_.Name).empty();
}

std::string MainViewModel::GuestStatus() const {
  CheckThread("GuestStatus");
  return markupGuest_.Side ? markupGuest_.Side->Status() : "";
}

bool MainViewModel::IsGuestJoining() const {
  CheckThread("IsGuestJoining");
  // Without a side the phase falls back to Ended, which is neither of the joining phases.
  const GuestPhase phase = markupGuest_.Side ? markupGuest_.Side->Phase() : GuestPhase::Ended;
  return markupGuest_.Side && (phase == GuestPhase::Connecting || phase == GuestPhase::Waiting);
}

bool MainViewModel::IsGuestIn() const {
  CheckThread("IsGuestIn");
  return markupGuest_.Side && markupGuest_.Side->Phase() == GuestPhase::In;
}

bool MainViewModel::IsGuestReconnecting() const {
  CheckThread("IsGuestReconnecting");
  return markupGuest_.Side && markupGuest_.Side->Phase() == GuestPhase::Reconnecting;
}

bool MainViewModel::ShowsGuestCancel() const { return IsGuestJoining() || IsGuestReconnecting(); }

// Stays true while connecting or waiting, so the join box and the cancel button are shown together
// then.
bool MainViewModel::ShowsJoinBox() const { return !IsGuestIn() && !IsGuestReconnecting(); }

// IsGuestIn comes first because it proves that Side holds a value before it is dereferenced.
bool MainViewModel::CanGuestDraw() const { return IsGuestIn() && markupGuest_.Side->CanDraw(); }

// An ended session counts here only if a picture had arrived. One refused or failed before that
// leaves nothing to show, and only the join box and status remain.
bool MainViewModel::IsGuestEnded() const {
  CheckThread("IsGuestEnded");
  return markupGuest_.Side && markupGuest_.Side->Phase() == GuestPhase::Ended && markupGuest_.Picture;
}

bool MainViewModel::IsGuestViewShown() const { return IsGuestIn() || IsGuestReconnecting() || IsGuestEnded(); }

double MainViewModel::GuestAspect() const {
  CheckThread("GuestAspect");
  const std::optional<MarkupGuestSide>& side = markupGuest_.Side;
  // Width and height must both be known and positive, which also rules out division by zero. A
  // host screen of 1280 by 1024 gives 1.25; until a size is known, 16 to 9 is used.
  if (side && side->W() && side->H() && *side->W() > 0 && *side->H() > 0) {
    return static_cast<double>(*side->W()) / *side->H();
  }
  return 16.0 / 9.0;
}

// The return type is qualified because this method's own name hides the type inside the class.
pelmorant::GuestScene MainViewModel::GuestScene() {
  CheckThread("GuestScene");
  return markupGuest_.Side ? markupGuest_.Side->Scene(clock_->UtcNow()) : pelmorant::GuestScene::Empty();
}

const BindBytes& MainViewModel::GuestPicture() const {
  CheckThread("GuestPicture");
  return markupGuest_.Picture;
}

std::int32_t MainViewModel::GuestToolIndex() const {
  CheckThread("GuestToolIndex");
  return markupGuest_.Tool;
}

void MainViewModel::SetGuestToolIndex(std::int32_t index) {
  CheckThread("SetGuestToolIndex");
  // Out-of-range values are moved to the nearest tool: -1 becomes the pen and 7 becomes the wave.
  Set(markupGuest_.Tool, std::clamp(index, kPen, kWave), "GuestToolIndex");
}

double MainViewModel::GuestPenWidth() const {
  CheckThread("GuestPenWidth");
  return markupGuest_.PenWidth;
}

void MainViewModel::SetGuestPenWidth(double width) {
  CheckThread("SetGuestPenWidth");
  // Comparisons with NaN are false, so clamp would pass it through and it would be stored as the
  // width. Other values are brought into 2 to 20: 1 gives 2 and 25 gives 20.
  if (std::isnan(width)) return;
  Set(markupGuest_.PenWidth, RoundHalfEven(std::clamp(width, 2.0, 20.0)), "GuestPenWidth");
}

bool MainViewModel::GuestFade() const {
  CheckThread("GuestFade");
  return markupGuest_.Fade;
}

void MainViewModel::SetGuestFade(bool fade) {
  CheckThread("SetGuestFade");
  Set(markupGuest_.Fade, fade, "GuestFade");
}

bool MainViewModel::IsGuestFullScreen() const {
  CheckThread("IsGuestFullScreen");
  return markupGuest_.FullScreen;
}

const std::shared_ptr<MainViewModel::GuestColourList>& MainViewModel::GuestColours() const {
  CheckThread("GuestColours");
  return markupGuest_.Colours;
}

// The pointer leads into the optional itself, so it is valid only until LeaveMarkup resets the
// side or a new join replaces it. Callers should not keep it.
const MarkupGuestSide* MainViewModel::GuestSide() const {
  CheckThread("GuestSide");
  return markupGuest_.Side ? &*markupGuest_.Side : nullptr;
}

MarkupTextReceived MainViewModel::GuestTextHandler(const std::shared_ptr<const Attempt>& attempt) const {
  return PostingToUi<std::string>([attempt](MainViewModel& vm, std::string text) {
    MarkupGuestState& guest = vm.markupGuest_;
    // Text from an older connection, or text that arrives after leaving, is dropped. Receive
    // returns whether anything visible changed, and only then is the stage refreshed.
    if (guest.Current != attempt || !guest.Side) return;
    if (guest.Side->Receive(text, vm.clock_->UtcNow())) vm.RefreshGuest();
  });
}

MarkupPictureReceived MainViewModel::GuestPictureHandler(const std::shared_ptr<const Attempt>& attempt) const {
  return PostingToUi<std::vector<std::uint8_t>>([attempt](MainViewModel& vm, std::vector<std::uint8_t> bytes) {
    if (vm.markupGuest_.Current == attempt) vm.GuestPictureArrived(std::move(bytes));
  });
}

MarkupGuestClosed MainViewModel::GuestClosedHandler(const std::shared_ptr<const Attempt>& attempt) const {
  return PostingToUi<std::int32_t>([attempt](MainViewModel& vm, std::int32_t code) {
    if (vm.markupGuest_.Current == attempt) vm.GuestClosed(code);
  });
}

// The side goes first, so nothing is left that could reconnect. Dropping the connection then
// clears Current, and a connection still opening is disposed by ConnectGuestAsync when it arrives.
void MainViewModel::LeaveMarkup() {
  CheckThread("LeaveMarkup");
  markupGuest_.Side.reset();
  markupGuest_.Picture.reset();
  DropGuestConnection();
  RefreshGuest();
}

void MainViewModel::GuestClosed(std::int32_t code) {
  if (!markupGuest_.Side) return;
  const std::int64_t now = clock_->UtcNow();
  // The side decides from the code and the time which phase follows. If it is Reconnecting,
  // GuestTick makes the first try one interval from now.
  markupGuest_.Side->Closed(code, now);
  markupGuest_.NextComeBack = now + kComeBackInterval;
  // Clears Current as well, so messages of the closed connection that are still queued for the UI
  // thread are ignored.
  DropGuestConnection();
  RefreshGuest();
}

void MainViewModel::GuestTick() {
  CheckThread("GuestTick");
  std::optional<MarkupGuestSide>& side = markupGuest_.Side;
  if (!side) return;
  // While reconnecting there is no connection to flush to, so the tick is used only for coming
  // back.
  if (side->Phase() == GuestPhase::Reconnecting) {
    TryToComeBack();
    return;
  }
  const std::int64_t now = clock_->UtcNow();
  side->Flush();
  SendGuest();
  const bool animating = side->Animating(now);
  // The previous tick's state is tested too, so one more redraw follows the tick on which the
  // animation stops and its last frame is removed.
  if (animating || markupGuest_.Animating) Notify("GuestScene");
  markupGuest_.Animating = animating;
}

// Side must hold a value; GuestTick has checked that. The time limit is tested before anything
// else, so giving up doesn't wait for an attempt that is still running.
void MainViewModel::TryToComeBack() {
  MarkupGuestSide& side = *markupGuest_.Side;
  const std::int64_t now = clock_->UtcNow();
  if (side.GiveUpIfLate(now)) {
    RefreshGuest();
    return;
  }
  // The tick comes far more often than the interval, so without these tests a new attempt would
  // start every 33 ms.
  if (markupGuest_.Current || now < markupGuest_.NextComeBack || !markupHost_.Relay) return;
  std::optional<std::string> session = side.ResumeSession();
  if (!session) return;
  Track(ComeBackAsync(std::move(*session)));
}

void MainViewModel::DropGuestConnection() {
  // The member is emptied before Dispose is called, so code that runs during the disposal no
  // longer finds the connection there.
  if (const auto connection = std::exchange(markupGuest_.Connection, nullptr)) connection->Dispose();
  markupGuest_.Current.reset();
  markupGuest_.Drawing = false;
  // Leaving full screen is part of every drop, including one that is followed by reconnecting.
  SetGuestFullScreen(false);
}

void MainViewModel::SendGuest() {
  // Without a connection the outbox is not taken, so its messages stay with the side until
  // ConnectGuestAsync sends them.
  if (!markupGuest_.Side || !markupGuest_.Connection) return;
  for (std::string& message : markupGuest_.Side->TakeOutbox()) markupGuest_.Connection->Send(std::move(message));
}

void MainViewModel::RefreshGuest() {
  std::vector<PaletteColour> palette = IsGuestIn() ? markupGuest_.Side->Colours() : std::vector<PaletteColour>{};
  // Refreshes come with many relay messages, so the colour rows are rebuilt only for a different
  // palette. Outside the In phase the palette is empty, which removes the rows.
  if (palette != markupGuest_.LastColours) {
    std::vector<std::shared_ptr<GuestColourChoice>> rows;
    rows.reserve(palette.size());
    for (const PaletteColour& colour : palette) {
      rows.push_back(
          std::make_shared<GuestColourChoice>(colour, [this](std::int32_t index) { ChooseGuestColour(index); }));
    }
    // Moved only after the loop above has read each colour from it.
    markupGuest_.LastColours = std::move(palette);
    markupGuest_.Colours->Reset(std::move(rows));
  }
  Notify({"GuestStatus", "IsGuestJoining", "IsGuestIn", "IsGuestReconnecting", "ShowsJoinBox", "ShowsGuestCancel",
          "CanGuestDraw", "IsGuestEnded", "IsGuestViewShown", "CanJoinMarkup", "CanStartMarkup", "GuestPicture",
          "GuestAspect", "GuestScene"});
}

void MainViewModel::ChooseGuestColour(std::int32_t index) {
  CheckThread("ChooseGuestColour");
  if (markupGuest_.Side && markupGuest_.Side->ChooseColour(index)) SendGuest();
}

void MainViewModel::ClearMyMarkup() {
  CheckThread("ClearMyMarkup");
  if (!markupGuest_.Side) return;
  // Ends a stroke in progress: the release that follows finds Drawing false and does nothing.
  markupGuest_.Drawing = false;
  markupGuest_.Side->ClearMine();
  SendGuest();
  Notify("GuestScene");
}

void MainViewModel::SetGuestFullScreen(bool full) { Set(markupGuest_.FullScreen, full, "IsGuestFullScreen"); }

void MainViewModel::ToggleGuestFullScreen() {
  CheckThread("ToggleGuestFullScreen");
  // Full screen can be entered only while there is a view to show, but it can be left at any time.
  if (IsGuestViewShown() || markupGuest_.FullScreen) SetGuestFullScreen(!markupGuest_.FullScreen);
}

// Returns true only for the text tool, where the press itself sends nothing and the words come
// later through GuestType. A refused press and the other tools return false.
bool MainViewModel::GuestPress(double x, double y) {
  CheckThread("GuestPress");
  if (!CanGuestDraw()) return false;
  if (markupGuest_.Tool == kText) return true;
  const std::int64_t now = clock_->UtcNow();
  if (markupGuest_.Tool == kWave) {
    markupGuest_.Side->Wave(x, y, now);
  } else {
    markupGuest_.Side->Down(x, y, markupGuest_.PenWidth, markupGuest_.Fade, now);
    // Only the pen begins a stroke. A wave is complete with the press, so GuestRelease has nothing
    // to do for it.
    markupGuest_.Drawing = true;
  }
  SendGuest();
  Notify("GuestScene");
  return false;
}

void MainViewModel::GuestMove(double x, double y) {
  CheckThread("GuestMove");
  if (!markupGuest_.Side) return;
  // Moves are passed on without a stroke as well, since the side also follows the pointer. The
  // scene is redrawn only while drawing.
  markupGuest_.Side->Move(x, y);
  SendGuest();
  if (markupGuest_.Drawing) Notify("GuestScene");
}

void MainViewModel::GuestRelease() {
  CheckThread("GuestRelease");
  if (!markupGuest_.Drawing || !markupGuest_.Side) return;
  markupGuest_.Drawing = false;
  markupGuest_.Side->Up(clock_->UtcNow());
  SendGuest();
  Notify("GuestScene");
}

void MainViewModel::GuestType(double x, double y, const std::string& text) {
  CheckThread("GuestType");
  if (!markupGuest_.Side) return;
  markupGuest_.Side->Text(x, y, text);
  SendGuest();
  Notify("GuestScene");
}

void MainViewModel::GuestPointerLeft() {
  CheckThread("GuestPointerLeft");
  // A pointer that leaves in the middle of a stroke is not reported as gone; the stroke goes on
  // until GuestRelease.
  if (CanGuestDraw() && !markupGuest_.Drawing) markupGuest_.Side->PointerLeft();
  SendGuest();
}

void MainViewModel::GuestPictureArrived(std::vector<std::uint8_t> bytes) {
  // Pictures that come before the guest is let in, or after, are dropped and no "got" becomes due
  // for them.
  if (!IsGuestIn()) return;
  // Each picture gets a buffer of its own, so a view still decoding the previous one keeps its
  // bytes unchanged.
  markupGuest_.Picture = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  markupGuest_.Acknowledge = true;
  Notify("GuestPicture");
}

void MainViewModel::GuestPictureShown() {
  CheckThread("GuestPictureShown");
  // Taking the flag limits the answer to one "got" for each newly arrived picture, however often
  // the view reports it shown. Two pictures that arrive before the view reports back are answered
  // by one.
  if (!std::exchange(markupGuest_.Acknowledge, false) || !markupGuest_.Connection) return;
  markupGuest_.Connection->Send(MarkupWire::Guest::Got());
}

}  // namespace pelmorant
