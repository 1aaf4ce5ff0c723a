#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/ink/GuestMarks.h"
#include "model/ink/InkColor.h"
#include "model/ink/InkPoint.h"
#include "model/markup/GuestState.h"
#include "model/markup/MarkupChange.h"
#include "model/markup/MarkupGuest.h"
#include "model/markup/MarkupNotice.h"

namespace pelmorant {

class MarkupElement;

// The host's side of a Markup Session as a pure message machine: it reads what the relay delivers,
// keeps the guests with their requests and markup, carries out the host's decisions and collects
// the messages to send in its outbox. Times are UTC 100-ns ticks given by the caller; one thread
// uses it, and it never reads a clock.
class MarkupSession {
 public:
  // Per-guest limits of what the host keeps.
  static constexpr std::size_t kMaxStrokes = 1'000;
  static constexpr std::int64_t kMaxPoints = 50'000;
  static constexpr std::size_t kMaxStrokePoints = 10'000;
  static constexpr std::size_t kMaxTexts = 100;
  // Guests listed at once (waiting, admitted, or gone with markup still shown).
  static constexpr std::size_t kMaxListed = 11;
  // Points in one catch-up "pts".
  static constexpr std::size_t kCatchUpPiece = 1'000;

  // A guest's stroke. Its points are open while it is drawn; when it ends they are frozen once
  // into one shared list that every later view hands out.
  struct Stroke {
    std::vector<InkPoint> Open;
    GuestList<InkPoint> Frozen;
    float Width = 1;
    bool Fading = false;
    bool Ended = false;

    std::size_t PointCount() const { return Ended ? Frozen->size() : Open.size(); }
    const std::vector<InkPoint>& Points() const { return Ended ? *Frozen : Open; }
    // Marks the stroke ended and freezes its points.
    void End();
    // The list to hand out: the frozen one, or a copy of the open points.
    GuestList<InkPoint> Snapshot() const;
  };

  struct Guest {
    std::int32_t Id = 0;
    std::string Name;
    GuestState State = GuestState::Waiting;
    bool Removed = false;
    bool CanDraw = true;
    std::optional<InkColor> Color;
    std::int64_t RequestedAt = 0;
    std::int64_t LeftAt = 0;
    std::map<std::int32_t, Stroke> Strokes;
    std::map<std::int32_t, GuestText> Texts;
    std::optional<InkPoint> Pointer;
    std::int64_t PointTotal = 0;

    bool HasMarkup() const { return !Strokes.empty() || !Texts.empty(); }
    // Gone without markup: not listed, its colour free again.
    bool Hidden() const { return State == GuestState::Left && !HasMarkup(); }
  };

  explicit MarkupSession(InkColor hostColor) : hostColor_(hostColor) {}

  // ---- Receiving ----

  // Reads one message from the relay; None when it is ignored or the session has stopped.
  MarkupChange Receive(std::string_view text, std::int64_t now);

  // ---- The host's decisions ----

  bool Allow(std::int32_t id);
  bool Deny(std::int32_t id);
  // Times out join requests (60 s), notices (3 s) and hidden guests (120 s).
  bool Expire(std::int64_t now);
  bool CloseNotice(std::int32_t id);
  bool SetCanDraw(std::int32_t id, bool on);
  bool Clear(std::int32_t id);
  bool ClearAll();
  bool Remove(std::int32_t id, std::int64_t now);
  bool NewCode();
  bool Stop();
  // The colour is the host's or that of a guest who is not hidden.
  bool Taken(InkColor color) const;
  std::optional<MarkupGuest> Waiting(std::int32_t id) const;

  // ---- Views, made fresh on each call ----

  std::vector<MarkupGuest> Guests() const;
  std::vector<InkColor> GuestColors() const;
  std::vector<MarkupNotice> Notices() const;
  // Every guest stroke in the order they were started, in its guest's current colour.
  GuestList<GuestStroke> Markup() const;
  GuestList<GuestText> Texts() const;
  GuestList<GuestPointer> Pointers() const;
  GuestOverlay Overlay() const;
  // The waves, faded strokes and cleared guests since the last call.
  GuestMoments TakeMoments();
  // The "guests" message for the guests that have a colour and are not hidden.
  std::string Roster() const;
  // Queues, to one admitted guest, the other guests' strokes and texts.
  void CatchUp(std::int32_t id);

  // ---- State ----

  InkColor HostColor() const { return hostColor_; }
  void SetHostColor(InkColor color) { hostColor_ = color; }
  const std::optional<std::string>& Code() const { return code_; }
  const std::optional<std::string>& Link() const { return link_; }
  std::int32_t ReturnedGuest() const { return returnedGuest_; }
  bool Stopped() const { return stopped_; }
  // The messages to send, in order.
  const std::vector<std::string>& Outbox() const { return outbox_; }
  std::vector<std::string> TakeOutbox() { return std::exchange(outbox_, {}); }
  // Every guest, hidden ones included, in the order of their requests.
  const std::vector<Guest>& AllGuests() const { return guests_; }
  // (guest, stroke id) in the order the strokes were started.
  const std::vector<std::pair<std::int32_t, std::int32_t>>& StrokeOrder() const { return strokeOrder_; }

 private:
  using Message = MarkupElement;

  // Dispatch.
  MarkupChange Parse(const Message& message, std::int64_t now);
  MarkupChange Room(const Message& message);
  MarkupChange Join(const Message& message, std::int32_t id, std::int64_t now);
  MarkupChange Back(std::int32_t id, std::int64_t now);
  MarkupChange Leave(std::int32_t id, std::int64_t now);
  MarkupChange FromAdmitted(Guest& guest, std::string_view kind, const Message& message);

  // Drawing.
  MarkupChange Down(Guest& guest, const Message& message);
  MarkupChange Points(Guest& guest, const Message& message);
  MarkupChange Up(Guest& guest, const Message& message);
  MarkupChange Text(Guest& guest, const Message& message);
  MarkupChange Wave(Guest& guest, const Message& message);
  MarkupChange Pointer(Guest& guest, const Message& message);
  MarkupChange ClearMine(Guest& guest);
  MarkupChange Colour(Guest& guest, const Message& message);
  MarkupChange StopDrawing(Guest& guest);
  MarkupChange Fade(Guest& guest, std::int32_t strokeId);
  void ForgetStrokeOrder(std::int32_t guest, std::int32_t strokeId);

  // Decisions.
  Guest* Find(std::int32_t id);
  const Guest* Find(std::int32_t id) const;
  void Drop(std::int32_t id);
  bool DropNotice(std::int32_t id);
  std::size_t ListedCount() const;
  InkColor FirstFreeColour() const;

  std::vector<Guest> guests_;
  std::vector<std::pair<std::int32_t, std::int32_t>> strokeOrder_;
  std::vector<std::string> outbox_;
  std::vector<GuestWave> waves_;
  std::vector<GuestStroke> faded_;
  std::vector<std::int32_t> cleared_;
  std::vector<std::pair<MarkupNotice, std::int64_t>> notices_;
  std::optional<std::string> code_;
  std::optional<std::string> link_;
  InkColor hostColor_;
  std::int32_t returnedGuest_ = 0;
  bool stopped_ = false;
};

}  // namespace pelmorant
