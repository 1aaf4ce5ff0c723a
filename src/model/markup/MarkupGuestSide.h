#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/ink/GuestMarks.h"
#include "model/ink/InkPoint.h"
#include "model/markup/GuestPhase.h"
#include "model/markup/GuestScene.h"
#include "model/markup/PaletteColour.h"

namespace pelmorant {

class MarkupElement;

// The guest's side of a Markup Session as a pure message machine: its phase and status, its own
// id, colour and session token, the roster, everybody's markup over the host's picture and its
// own stroke in progress; the messages to send collect in its outbox. Times are UTC 100-ns ticks
// given by the caller; one thread uses it, and it never reads a clock.
class MarkupGuestSide {
 public:
  // Limits per member author; the host is held to ten times a member's strokes and points.
  static constexpr std::size_t kMaxStrokes = 1'000;
  static constexpr std::size_t kMaxPoints = 50'000;
  static constexpr std::size_t kHostMaxStrokes = 10'000;
  static constexpr std::size_t kHostMaxPoints = 500'000;
  static constexpr std::size_t kMaxStrokePoints = 10'000;
  static constexpr std::size_t kMaxTexts = 100;
  static constexpr std::size_t kMaxWaves = 100;
  static constexpr std::size_t kMaxRoster = 32;
  // Own points go out in pieces of at most this many.
  static constexpr std::size_t kPiece = 1'000;

  // Strokes and texts are keyed by (author, id); the host is author 0.
  using Key = std::pair<std::int32_t, std::int32_t>;

  // A stroke as the guest keeps it. Its points are open while it is drawn; when it ends they are
  // frozen once into one shared list that every later scene hands out.
  struct Stroke {
    std::vector<InkPoint> Open;
    GuestList<InkPoint> Frozen;
    std::int32_t From = 0;
    float Width = 4;
    bool Fade = false;
    std::optional<std::uint32_t> Argb;  // the host's strokes carry their own colour
    bool Ended = false;
    std::int64_t EndedAt = 0;

    std::size_t PointCount() const { return Ended ? Frozen->size() : Open.size(); }
    const std::vector<InkPoint>& Points() const { return Ended ? *Frozen : Open; }
  };

  struct Typed {
    std::int32_t From = 0;
    std::optional<std::uint32_t> Argb;
    InkPoint At;
    float Size = 32;
    std::string Value;
  };

  struct Ring {
    std::uint32_t Argb = 0;
    InkPoint At;
    std::int64_t Started = 0;
  };

  struct Member {
    std::string Name;
    std::uint32_t Argb = 0;
    std::int32_t Color = -1;
  };

  // What one author holds, checked against the limits before anything is stored.
  struct Tally {
    std::size_t Strokes = 0;
    std::size_t Points = 0;
    std::size_t Texts = 0;
  };

  explicit MarkupGuestSide(std::string_view name);
  // Moves keep the strokes' addresses; a copy would point into the original's strokes.
  MarkupGuestSide(MarkupGuestSide&&) = default;
  MarkupGuestSide& operator=(MarkupGuestSide&&) = default;
  MarkupGuestSide(const MarkupGuestSide&) = delete;
  MarkupGuestSide& operator=(const MarkupGuestSide&) = delete;

  // ---- Connection ----

  void Connected();
  // The relay connection ended with `code` (0 when it gave none).
  void Closed(std::int32_t code, std::int64_t now);
  // Ends the session when a lost connection was not restored within 120 s; true when it ended.
  bool GiveUpIfLate(std::int64_t now);
  void End(std::string_view text);
  // While reconnecting with a token: the session id to come back with.
  std::optional<std::string> ResumeSession() const;
  // Reads one relay message; true when anything the guest sees changed.
  bool Receive(std::string_view text, std::int64_t now);

  // ---- The guest's own actions ----

  // Starts a stroke; one still in progress is ended at `now` first.
  void Down(double x, double y, double width, bool fade, std::int64_t now);
  void Move(double x, double y);
  void Up(std::int64_t now);
  // Sends the points gathered so far and the pending pointer position.
  void Flush();
  void PointerLeft();
  void Wave(double x, double y, std::int64_t now);
  void Text(double x, double y, std::string_view text);
  void ClearMine();
  // Asks the host for the palette colour at `index`; true when it asked.
  bool ChooseColour(std::int32_t index);

  // ---- Reading ----

  // What to draw now; drops what has faded.
  GuestScene Scene(std::int64_t now);
  bool Animating(std::int64_t now) const;
  std::vector<PaletteColour> Colours() const;
  // The guest's own colour: its roster entry's, else the one "allow" gave.
  std::uint32_t Mine() const;

  GuestPhase Phase() const { return phase_; }
  const std::string& Status() const { return status_; }
  bool CanDraw() const { return canDraw_; }
  std::optional<std::int32_t> MyId() const { return myId_; }
  std::optional<std::int32_t> W() const { return width_; }
  std::optional<std::int32_t> H() const { return height_; }
  double WidthUnit() const { return widthUnit_; }
  std::int32_t HostColor() const { return hostColor_; }
  const std::map<std::int32_t, Member>& Members() const { return members_; }
  const std::map<Key, Stroke>& Strokes() const { return strokes_; }
  const std::map<Key, Typed>& Texts() const { return texts_; }
  const std::map<std::int32_t, Tally>& Tallies() const { return tallies_; }
  std::size_t RingCount() const { return rings_.size(); }
  const std::vector<std::string>& Outbox() const { return outbox_; }
  std::vector<std::string> TakeOutbox() { return std::exchange(outbox_, {}); }

 private:
  using Message = MarkupElement;

  // Reading.
  bool Parse(const Message& message, std::int64_t now);
  bool FromAuthor(std::string_view kind, std::int32_t from, const Message& message, std::int64_t now);
  bool You(const Message& message);
  bool Allow(const Message& message);
  bool Draw(const Message& message);
  bool Aspect(const Message& message);
  bool Roster(const Message& message);
  bool AuthorDown(std::int32_t from, const Message& message);
  bool AuthorPoints(std::int32_t from, const Message& message);
  bool AuthorUp(std::int32_t from, const Message& message, std::int64_t now);
  bool AuthorText(std::int32_t from, const Message& message);
  bool AuthorDelete(std::int32_t from, const Message& message);
  bool AuthorWave(std::int32_t from, const Message& message, std::int64_t now);
  bool AuthorPointer(std::int32_t from, const Message& message);

  // Holding markup.
  void AddStroke(const Key& key, Stroke stroke);
  bool RemoveStroke(const Key& key);
  // Removes the strokes whose (key, stroke) `drop` accepts, in one pass over the arrival order.
  template <typename Drop>
  std::size_t RemoveStrokesWhere(Drop drop);
  bool RemoveText(const Key& key);
  // Removes every stroke and text of `author`, or with `others` of every author but `author`.
  bool RemoveMarkupOf(std::int32_t author, bool others = false);
  static void EndStroke(Stroke& stroke, std::int64_t now);
  void ForgetAll();
  void ForgetPress();
  void SendPoints();
  void Finish(GuestPhase phase, std::string_view status);
  bool MayDraw() const { return phase_ == GuestPhase::In && canDraw_; }
  std::optional<std::uint32_t> ColourOf(std::int32_t author, std::optional<std::uint32_t> own) const;
  std::optional<std::int32_t> MyColourNumber() const;

  std::string name_;
  GuestPhase phase_ = GuestPhase::Connecting;
  std::string status_;
  std::optional<std::int32_t> myId_;
  std::uint32_t myArgb_ = 0;
  bool canDraw_ = true;
  std::optional<std::string> token_;
  std::optional<std::int64_t> lostAt_;
  std::map<std::int32_t, Member> members_;
  std::vector<std::pair<std::string, std::uint32_t>> palette_;
  std::int32_t hostColor_ = -1;
  std::map<Key, Stroke> strokes_;
  // The strokes in the order they arrived; map nodes keep their addresses until erased.
  std::vector<std::pair<Key, Stroke*>> strokeOrder_;
  std::map<Key, Typed> texts_;
  std::map<std::int32_t, Tally> tallies_;
  std::map<std::int32_t, InkPoint> pointers_;
  std::vector<Ring> rings_;
  std::vector<std::string> outbox_;
  std::optional<std::int32_t> ownStroke_;
  std::size_t ownSent_ = 0;
  std::int32_t nextId_ = 1;
  std::optional<InkPoint> pendingPointer_;
  std::optional<std::int32_t> width_;
  std::optional<std::int32_t> height_;
  double widthUnit_ = 1.0 / 1920;
};

}  // namespace pelmorant
