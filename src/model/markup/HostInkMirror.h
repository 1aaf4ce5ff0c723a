#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/ink/ClickWave.h"
#include "model/ink/InkColor.h"
#include "model/ink/InkPoint.h"
#include "model/ink/InkRect.h"
#include "model/ink/InkStroke.h"
#include "model/ink/InkText.h"

namespace pelmorant {

class ScreenInk;

// Turns the host's own Screen Ink into the Markup messages that put the same ink on the guests'
// pictures: each call compares the ink with what was already sent and returns what brings the
// guests up to date, with points as fractions of the shared rectangle. Strokes go out in pieces
// (the runs of points inside the rectangle), new points at most every 33 ms, texts when they
// change, click waves once. Used on its window's thread only; no clock, lock or thread.
class HostInkMirror {
 public:
  // New points of a stroke in progress wait at least this long (Screen Ink ticks).
  static constexpr std::int64_t kPointsInterval = 330'000;
  // The most points one "pts" carries.
  static constexpr std::size_t kPointsPerMessage = 1000;

  // Forgets what was sent; the next call begins with "clear" and sends the whole ink again.
  void Reset();

  // The messages to send, in order, possibly none. `area` is the shared rectangle in surface
  // pixels, `scale` the monitor's (DPI / 96), `now` the Screen Ink clock.
  std::vector<std::string> Changes(const ScreenInk& ink, InkRect area, double scale, std::int64_t now);

  // The point as fractions of `area`, each clamped to 0..1 and rounded to 4 decimals.
  static InkPoint Unit(InkPoint point, InkRect area);
  static std::string Up(std::int32_t id);
  static std::string Delete(std::int32_t id);

 private:
  struct SentStroke {
    std::vector<std::int32_t> PieceIds;
    std::size_t Handled = 0;  // points looked at
    bool Open = false;        // a piece was started with "down" and not yet ended
    std::uint64_t SeenInCall = 0;
  };
  // A sent text as the guests have it.
  struct SentText {
    std::string Text;
    InkPoint At;
    double Size = 0;
    InkColor Color = InkColor::Red;
    std::int32_t Id = 0;
    std::uint64_t SeenInCall = 0;
  };

  void SendGoneStrokes(std::vector<std::string>& out);
  void WalkPieces(const InkStroke& stroke, SentStroke& sent, InkRect area, double scale, std::vector<std::string>& out);
  void SendTexts(const ScreenInk& ink, InkRect area, double scale, std::vector<std::string>& out);
  void SendWaves(const ScreenInk& ink, InkRect area, std::vector<std::string>& out);

  std::unordered_map<std::shared_ptr<InkStroke>, SentStroke> sentStrokes_;
  std::unordered_map<std::shared_ptr<InkText>, SentText> sentTexts_;
  std::unordered_set<std::shared_ptr<const ClickWave>> sentWaves_;
  std::int32_t nextId_ = 1;
  bool pendingClear_ = false;
  std::optional<std::int64_t> lastPointsAt_;
  std::uint64_t call_ = 0;
  std::vector<InkPoint> waiting_;  // the walk's points not yet sent, kept for its capacity
};

}  // namespace pelmorant
