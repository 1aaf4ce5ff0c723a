#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/ink/ClickWave.h"
#include "model/ink/GuestMarks.h"
#include "model/ink/InkColor.h"
#include "model/ink/InkEdges.h"
#include "model/ink/InkNote.h"
#include "model/ink/InkPoint.h"
#include "model/ink/InkRect.h"
#include "model/ink/InkStroke.h"
#include "model/ink/InkText.h"
#include "model/ink/ScreenInkMode.h"
#include "model/ink/WaveRing.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// The drawing model behind one Screen Ink window: the user's strokes, texts, notes and click
// waves, the whiteboard, the Markup guests' marks shown on the host's screen, the mode, and the
// timing of everything that fades; and the geometry the window needs.
//
// It knows no window, thread or clock: every "now" is 100-ns ticks on the window's clock (counted
// from the window's creation), and all points are surface pixels (origin at the top-left of the
// window's monitor). An instance belongs to its window's thread and takes no locks; the window
// reads and writes its members directly. The static operations are pure and any thread may call
// them.
class ScreenInk {
 public:
  // A guest stroke that the host session reported as finished, fading from `EndedAt` on.
  struct FadingGuestStroke {
    GuestStroke Stroke;
    TimeSpan EndedAt{};

    static constexpr std::string_view kRecordName = "FadingGuestStroke";
    static constexpr std::string_view kMemberNames[] = {"Stroke", "EndedAt"};
    auto Members() const { return std::tie(Stroke, EndedAt); }
    std::string ToString() const { return RecordText(*this); }
    friend bool operator==(const FadingGuestStroke& a, const FadingGuestStroke& b) { return RecordEquals(a, b); }
  };

  // Lists keep the order in which items were added, which is the order they are drawn in.
  std::vector<std::shared_ptr<InkStroke>> Strokes;
  // Waves still alive, the host's own and the guests'.
  std::vector<std::shared_ptr<const ClickWave>> Waves;
  std::vector<std::shared_ptr<InkText>> Texts;
  std::vector<InkNote> Notes;
  std::shared_ptr<InkText> MovingText;
  std::shared_ptr<InkStroke> CurrentStroke;
  std::shared_ptr<InkText> CurrentText;
  // The guests' current strokes, texts and pointers, set by the window.
  GuestList<GuestStroke> GuestStrokes = EmptyGuestList<GuestStroke>();
  GuestList<GuestText> GuestTexts = EmptyGuestList<GuestText>();
  GuestList<GuestPointer> GuestPointers = EmptyGuestList<GuestPointer>();
  std::vector<FadingGuestStroke> FadingGuestStrokes;
  // The members of Waves that came from guests.
  std::unordered_set<std::shared_ptr<const ClickWave>> GuestWaves;
  ScreenInkMode Mode = ScreenInkMode::Off;
  // The fading-draw hotkey is held down.
  bool Holding = false;
  // The user is choosing a part of the screen.
  bool Choosing = false;
  // Strokes drawn in Draw or Whiteboard mode fade out (the user's setting).
  bool Fade = false;
  // Guest marks are shown on this surface.
  bool ShowsGuests = true;
  // A selection rectangle is being dragged from SelectionAnchor to SelectionCorner.
  bool SelectionActive = false;
  InkPoint SelectionAnchor;
  InkPoint SelectionCorner;
  // Pointer position minus the moving text's corner when the drag began.
  InkPoint MoveOffset;
  // The whiteboard: present exactly while Mode is Whiteboard.
  std::optional<InkRect> Board;
  // How long a fading stroke stays after it ended.
  TimeSpan FadeTime = kDefaultFadeTime;
  // Where the guests' fractional points are placed on this surface.
  InkRect GuestArea;

  static constexpr TimeSpan kDefaultFadeTime = TimeSpan(40'000'000);
  // How long a click wave and a note live.
  static constexpr TimeSpan kWaveLife = TimeSpan(6'000'000);
  static constexpr TimeSpan kNoteLife = TimeSpan(18'000'000);

  // ---- Derived state ----

  // The window takes the mouse (outside the click-through areas).
  bool CatchesMouse() const;
  // The window has anything to show; it hides itself otherwise.
  bool IsVisible() const;
  // The rectangle being dragged, while it is.
  std::optional<InkRect> Selection() const;

  // ---- Modes ----

  // Draw, or Off when drawing; never a board.
  void ToggleDraw();
  // The whiteboard of BoardRect(width, height, percent) on a surface of that size, or Off when
  // it is shown.
  void ToggleWhiteboard(std::int32_t width, std::int32_t height, std::int32_t percent);
  // Leaving a mode clears the user's ink; entering one from Off keeps the strokes drawn with the
  // held hotkey. The board is kept only for Whiteboard.
  void Switch(ScreenInkMode mode, std::optional<InkRect> board = std::nullopt);
  // On release while Off, the stroke in progress ends.
  void SetHolding(bool holding, std::int64_t now);
  // Empties the user's strokes, waves and texts and ends drawing, typing, moving and choosing;
  // notes, the guests' marks, the mode and the board stay.
  void Clear();

  // ---- Strokes and erasing ----

  // Starts a stroke at `point` (forgetting any in progress); false while the window does not take
  // the mouse or when the point is off the board.
  bool BeginStroke(InkPoint point, InkColor color, float width);
  // Adds a point (clamped onto the board) unless it repeats the last one.
  void ExtendStroke(InkPoint point);
  void EndStroke(std::int64_t now);
  // Removes the strokes and texts within `radius` of the point, never the ones being drawn or
  // typed; true when anything went.
  bool Erase(InkPoint point, float radius);
  // Opacity 0..1: a fading stroke is opaque until the last 0.5 s of FadeTime after it ended.
  float Alpha(const InkStroke& stroke, std::int64_t now) const;
  float Alpha(const FadingGuestStroke& stroke, std::int64_t now) const;
  // The shortest distance from `point` to the polyline (infinity for no points) or the segment.
  static float Distance(std::span<const InkPoint> points, InkPoint point);
  static float Distance(InkPoint a, InkPoint b, InkPoint point);

  // ---- Texts ----

  // Ends typing and starts an empty text at `point`; false while Off or off the board.
  bool BeginText(InkPoint point, InkColor color, float size);
  // One typed code point: Backspace (8) removes the last character, carriage return and line
  // feed break the line, other control characters are ignored.
  void Type(char32_t character);
  // Ends typing; an empty text is removed.
  void EndText();
  void Restyle(InkColor color, float size);
  // The topmost text whose Box holds the point.
  std::shared_ptr<InkText> TextAt(InkPoint point) const;
  // Starts dragging the text under the point (only while a mode is on).
  bool BeginMove(InkPoint point);
  // Moves the dragged text so that its box stays on the board, else within `bounds`.
  void MoveTo(InkPoint point, InkRect bounds);
  // The rectangle a text covers: as measured, else estimated from its lines (UTF-16 units).
  static InkRect Box(const InkText& text);
  static bool Touches(const InkText& text, InkPoint point, float radius);

  // ---- Choosing a part of the screen ----

  void PressSelection(InkPoint point);
  // Ends choosing; the rectangle when it is at least 4 by 4 pixels.
  std::optional<InkRect> FinishSelection();

  // ---- Guest marks and expiry ----

  // Absent hides the guests' marks; present shows them placed in that area.
  void PlaceGuestTarget(std::optional<InkRect> area);
  void ShowGuestOverlay(const GuestOverlay& overlay);
  // Applies clears, starts fading the finished strokes and places the waves (dropped while the
  // guests are hidden).
  void AddGuestMoments(const GuestMoments& moments, std::int64_t now);
  // Removes what has run out; true when anything went.
  bool Prune(std::int64_t now);
  // A wave, a note or an ended fading stroke is still changing.
  bool NeedsAnimation(std::int64_t now) const;
  // Opaque until the last 0.5 s of the note's 1.8 s.
  static float Alpha(const InkNote& note, std::int64_t now);
  // The 0 to 2 rings of a wave.
  static std::vector<WaveRing> Rings(const ClickWave& wave, std::int64_t now, float maxRadius);
  // A ring at progress t (0..1): grows fast then slows, fades linearly.
  static WaveRing Ring(float t, float maxRadius);

  // ---- Geometry ----

  static InkRect Span(InkPoint a, InkPoint b);
  // A fractional point placed in `area`.
  static InkPoint ToSurface(InkPoint point, InkRect area);
  // A rectangle in device-independent units of another window's client area, in surface pixels.
  static InkRect ClientToSurface(InkRect rect, double scale, std::int32_t clientLeft, std::int32_t clientTop,
                                 std::int32_t surfaceLeft, std::int32_t surfaceTop);
  // The overlap of two rectangles, when it has a positive width and height.
  static std::optional<InkRect> Within(std::optional<InkRect> a, std::optional<InkRect> b);
  // The smallest rectangle around both; either alone when the other is absent.
  static std::optional<InkRect> Around(std::optional<InkRect> a, std::optional<InkRect> b);
  // The whiteboard, centred: `percent` (clamped to 40..95) of each side.
  static InkRect BoardRect(std::int32_t width, std::int32_t height, std::int32_t percent);
  // The main window's present panel on this surface, while the main window is shown in front.
  // Window ids are 0 for none.
  static std::optional<InkRect> MainWindowHole(std::optional<InkRect> windowRect, std::optional<InkRect> panelRect,
                                               bool visible, bool minimised, std::uint64_t foregroundRoot,
                                               std::uint64_t mainWindow);
  static std::optional<InkRect> ClickThrough(std::int32_t width, std::int32_t height, bool catches,
                                             std::optional<InkRect> hole);
  // The part of the present panel's hole off the whiteboard, so that the board always catches the
  // mouse; none while choosing.
  static std::optional<InkRect> PresentHole(std::optional<InkRect> hole, std::optional<InkRect> board, bool choosing);
  // The areas the window clears so that the mouse goes through: the hole, what lies outside the
  // work area (absent: all of it) and a 2-pixel strip along each edge in `edges`.
  static std::vector<InkRect> ClickThroughAreas(std::int32_t width, std::int32_t height, bool catches,
                                                std::optional<InkRect> hole, std::optional<InkRect> workArea,
                                                InkEdges edges);
  // One mode for several windows: Whiteboard over Draw over Off.
  static ScreenInkMode Combined(std::span<const ScreenInkMode> modes);

  // ---- Colours and the pen pointer ----

  // The colour of `color` as 32-bit ARGB; a value outside the palette gives Red's colour. Every
  // drawing of ink (Screen Ink, the guests' marks, the Markup colours on the wire, strokes on the
  // camera picture) takes its colour from here.
  static constexpr std::uint32_t Argb(InkColor color) {
    const auto index = static_cast<std::int32_t>(color);
    return index >= 0 && index < kInkColorCount ? kInkColorArgb[index] : kInkColorArgb[0];
  }
  // The pen pointer: size × size ARGB pixels, rows top-down, a cross of 2-pixel arms in `argb`
  // (made opaque) with a one-pixel outline (white for black, else black); every other pixel is 0.
  // Every pixel is opaque or 0, so the values are premultiplied too.
  static std::vector<std::uint32_t> CursorPixels(std::uint32_t argb, std::int32_t size);
};

}  // namespace pelmorant
