#include "model/markup/HostInkMirror.h"

#include <algorithm>

#include "model/ink/ScreenInk.h"
#include "model/markup/MarkupMirrorWire.h"
#include "model/markup/MarkupWire.h"

namespace pelmorant {
namespace {

constexpr std::int32_t kMirrorHost = 0;

// The "del" of each id, in ascending order (the order they were handed out).
void MirrorDeleteAll(std::vector<std::int32_t>& ids, std::vector<std::string>& out) {
  std::sort(ids.begin(), ids.end());
  for (const std::int32_t id : ids) out.push_back(HostInkMirror::Delete(id));
}

}  // namespace

void HostInkMirror::Reset() {
  sentStrokes_.clear();
  sentTexts_.clear();
  sentWaves_.clear();
  pendingClear_ = true;
}

InkPoint HostInkMirror::Unit(InkPoint point, InkRect area) {
  return {static_cast<float>(MarkupWire::Coordinate((static_cast<double>(point.X) - area.X) / area.Width)),
          static_cast<float>(MarkupWire::Coordinate((static_cast<double>(point.Y) - area.Y) / area.Height))};
}

std::string HostInkMirror::Up(std::int32_t id) { return MarkupWire::Up(kMirrorHost, id); }

std::string HostInkMirror::Delete(std::int32_t id) { return MarkupWire::Mirror::Del(id); }

std::vector<std::string> HostInkMirror::Changes(const ScreenInk& ink, InkRect area, double scale, std::int64_t now) {
  ++call_;
  std::vector<std::string> out;
  if (pendingClear_) {
    out.push_back(MarkupWire::Cleared(kMirrorHost));
    pendingClear_ = false;
  }
  const bool due = !lastPointsAt_ || now - *lastPointsAt_ >= kPointsInterval;

  // The strokes' messages wait until the gone strokes' "del" are out: one look-up per stroke.
  std::vector<std::string> strokes;
  for (const auto& stroke : ink.Strokes) {
    const auto [entry, isNew] = sentStrokes_.try_emplace(stroke);
    SentStroke& sent = entry->second;
    sent.SeenInCall = call_;
    const bool ended = stroke->EndedAt().has_value();
    if (sent.Handled < stroke->Points().size() && (due || ended || isNew)) {
      WalkPieces(*stroke, sent, area, scale, strokes);
      lastPointsAt_ = now;
    }
    if (ended && sent.Open) {
      strokes.push_back(Up(sent.PieceIds.back()));
      sent.Open = false;
    }
  }
  // Every stroke of the ink now has an entry: more entries than strokes means some are gone.
  if (sentStrokes_.size() > ink.Strokes.size()) SendGoneStrokes(out);
  std::move(strokes.begin(), strokes.end(), std::back_inserter(out));
  SendTexts(ink, area, scale, out);
  SendWaves(ink, area, out);
  return out;
}

void HostInkMirror::SendGoneStrokes(std::vector<std::string>& out) {
  std::vector<std::int32_t> gone;
  std::erase_if(sentStrokes_, [&](const auto& entry) {
    if (entry.second.SeenInCall == call_) return false;
    gone.insert(gone.end(), entry.second.PieceIds.begin(), entry.second.PieceIds.end());
    return true;
  });
  MirrorDeleteAll(gone, out);
}

void HostInkMirror::WalkPieces(const InkStroke& stroke, SentStroke& sent, InkRect area, double scale,
                               std::vector<std::string>& out) {
  const auto flush = [&] {
    if (waiting_.empty()) return;
    out.push_back(MarkupWire::Mirror::Pts(sent.PieceIds.back(), waiting_));
    waiting_.clear();
  };
  const auto& points = stroke.Points();
  waiting_.clear();
  for (; sent.Handled < points.size(); ++sent.Handled) {
    const InkPoint point = points[sent.Handled];
    if (area.Contains(point)) {
      const InkPoint unit = Unit(point, area);
      if (sent.Open) {
        waiting_.push_back(unit);
        if (waiting_.size() == kPointsPerMessage) flush();
        continue;
      }
      const std::int32_t id = nextId_++;
      sent.PieceIds.push_back(id);
      sent.Open = true;
      out.push_back(
          MarkupWire::Mirror::Down(id, unit.X, unit.Y, stroke.Width() / scale, stroke.Fading(), stroke.Color()));
    } else if (sent.Open) {
      flush();
      sent.Open = false;
      out.push_back(Up(sent.PieceIds.back()));
    }
  }
  flush();
}

void HostInkMirror::SendTexts(const ScreenInk& ink, InkRect area, double scale, std::vector<std::string>& out) {
  const auto shown = [&](const InkText& text) { return !text.Text().empty() && area.Contains(text.At()); };
  for (const auto& text : ink.Texts) {
    if (const auto sent = sentTexts_.find(text); sent != sentTexts_.end() && shown(*text)) {
      sent->second.SeenInCall = call_;
    }
  }
  // Gone from the ink, emptied or moved out of the area.
  std::vector<std::int32_t> gone;
  std::erase_if(sentTexts_, [&](const auto& entry) {
    if (entry.second.SeenInCall == call_) return false;
    gone.push_back(entry.second.Id);
    return true;
  });
  MirrorDeleteAll(gone, out);
  for (const auto& text : ink.Texts) {
    if (!shown(*text)) continue;
    const InkPoint at = Unit(text->At(), area);
    const double size = MarkupWire::Round(text->Size() / scale, 1);
    const auto [entry, isNew] = sentTexts_.try_emplace(text);
    SentText& sent = entry->second;
    sent.SeenInCall = call_;
    if (!isNew && sent.At == at && sent.Size == size && sent.Color == text->Color() && sent.Text == text->Text()) {
      continue;
    }
    if (isNew) sent.Id = nextId_++;
    sent.Text = text->Text();
    sent.At = at;
    sent.Size = size;
    sent.Color = text->Color();
    out.push_back(MarkupWire::Mirror::Text(sent.Id, at.X, at.Y, size, sent.Text, sent.Color));
  }
}

void HostInkMirror::SendWaves(const ScreenInk& ink, InkRect area, std::vector<std::string>& out) {
  std::erase_if(sentWaves_, [&](const auto& wave) {
    return std::find(ink.Waves.begin(), ink.Waves.end(), wave) == ink.Waves.end();
  });
  for (const auto& wave : ink.Waves) {
    if (ink.GuestWaves.contains(wave) || !sentWaves_.insert(wave).second) continue;
    if (!area.Contains(wave->Center)) continue;
    const InkPoint unit = Unit(wave->Center, area);
    out.push_back(MarkupWire::Mirror::Wave(unit.X, unit.Y, wave->Color));
  }
}

}  // namespace pelmorant
