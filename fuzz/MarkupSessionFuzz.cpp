// Drives the host's Markup Session with generated, mostly well-formed guest messages (ids, points
// near the limits), raw bytes, the host's decisions and expiry. After each step the session's
// invariants hold and every queued message reads back as a Markup message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "MarkupFuzzInput.h"
#include "model/markup/MarkupSession.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

// Half of the draws are fixed texts: the two ends of 0..1, and one value beyond each end that a
// coordinate reader has to deal with.
std::string SessionFuzzNumber(MarkupFuzzInput& in) {
  switch (in.Below(8)) {
    case 0: return "0";
    case 1: return "1";
    case 2: return "1.5";
    case 3: return "-0.1";
    default: return std::to_string(in.Below(10'001) / 10'000.0);
  }
}

// Only x varies, by the index times 37 plus one input byte, so the points still differ when the
// input has run out.
std::string SessionFuzzPoints(MarkupFuzzInput& in, std::size_t count) {
  std::string text = "[";
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) text += ",";
    text += std::to_string((index * 37 + in.Byte()) % 10'001 / 10'000.0) + ",0.5";
  }
  return text + "]";
}

// A message of a guest as the relay delivers it.
std::string SessionFuzzMessage(MarkupFuzzInput& in, std::int32_t from) {
  const std::string head = "{\"from\":" + std::to_string(from) + ",\"t\":";
  const std::string id = std::to_string(1 + in.Below(1'100));
  const std::string spot = ",\"x\":" + SessionFuzzNumber(in) + ",\"y\":" + SessionFuzzNumber(in);
  switch (in.Below(12)) {
    // One name in eight is a single space, which leaves nothing to show as a name.
    case 0: return head + "\"join\",\"name\":\"" + (in.Below(8) == 0 ? " " : "Guest") + "\",\"v\":1}";
    // The width runs from 0 to 44, which goes past both ends of the 1 to 40 that
    // fuzz/MarkupWireFuzz.cpp reads for "w".
    case 1: return head + "\"down\",\"id\":" + id + spot + ",\"w\":" + std::to_string(in.Below(45)) +
                   ",\"fade\":" + (in.Below(2) == 0 ? "true" : "false") + "}";
    case 2: return head + "\"pts\",\"id\":" + id + ",\"p\":" + SessionFuzzPoints(in, 1 + in.Below(1'000)) + "}";
    case 3: return head + "\"up\",\"id\":" + id + "}";
    // The doubled backslash leaves a JSON escape in the message, so a control character appears
    // only after parsing.
    case 4: return head + "\"text\",\"id\":" + std::to_string(1 + in.Below(110)) + spot + ",\"s\":" +
                   std::to_string(in.Below(200)) + ",\"v\":\"" + (in.Below(4) == 0 ? "" : "note\\u0007") + "\"}";
    case 5: return head + "\"wave\"" + spot + "}";
    case 6: return head + (in.Below(2) == 0 ? std::string("\"ptr\"}") : "\"ptr\"" + spot + "}");
    case 7: return head + "\"clear\"}";
    case 8: return head + "\"color\",\"c\":" + std::to_string(in.Below(14)) + "}";
    case 9: return head + "\"bye\"}";
    case 10: return head + "\"back\"}";
    // The one message here without "from", and of another kind than a guest's.
    default: return R"({"t":"room","code":"ABC234","link":"https://relay.example/j"})";
  }
}

// A whole stroke of up to 10,001 points, so runs reach the point limits.
void SessionFuzzStroke(MarkupSession& session, MarkupFuzzInput& in, std::int32_t from, std::int64_t now) {
  // The object is left open, so each message of the stroke adds its own members to the same sender
  // and id.
  const std::string head = "{\"from\":" + std::to_string(from) + ",\"id\":" + std::to_string(1 + in.Below(1'100));
  session.Receive(head + R"(,"t":"down","x":0.5,"y":0.5,"w":4})", now);
  const std::size_t points = in.Below(10'002);
  // Counting starts at 1 because "down" already brought the first point. For 2,500 points the
  // pieces are 1,000, 1,000 and 499; for 0 or 1 no "pts" is sent.
  for (std::size_t sent = 1; sent < points; sent += 1'000) {
    const std::size_t piece = std::min<std::size_t>(1'000, points - sent);
    session.Receive(head + R"(,"t":"pts","p":)" + SessionFuzzPoints(in, piece) + "}", now);
  }
  // Half of the strokes get no "up", so later steps meet strokes still being drawn.
  if (in.Below(2) == 0) session.Receive(head + R"(,"t":"up"})", now);
}

// Works out the totals again from the guests' own strokes and holds them against what the session
// keeps beside them: the point totals, the stroke order and the drawn markup. A change that
// updates one but not the others stops here.
void SessionFuzzCheck(MarkupSession& session) {
  std::set<std::int32_t> ids;
  std::set<InkColor> colours;
  std::size_t listed = 0;
  std::size_t strokes = 0;
  for (const MarkupSession::Guest& guest : session.AllGuests()) {
    // The insert reports false for an id already seen, so two guests may never share one.
    Require(ids.insert(guest.Id).second);
    std::int64_t points = 0;
    for (const auto& [id, stroke] : guest.Strokes) {
      Require(stroke.PointCount() >= 1 && stroke.PointCount() <= MarkupSession::kMaxStrokePoints);
      points += static_cast<std::int64_t>(stroke.PointCount());
    }
    Require(points == guest.PointTotal && points <= MarkupSession::kMaxPoints);
    Require(guest.Strokes.size() <= MarkupSession::kMaxStrokes && guest.Texts.size() <= MarkupSession::kMaxTexts);
    // Holds in both directions: a waiting guest has no colour, and every other guest has one.
    Require(guest.Color.has_value() == (guest.State != GuestState::Waiting));
    // Added before hidden guests are skipped, as their strokes still belong to the stroke order
    // checked below.
    strokes += guest.Strokes.size();
    if (guest.Hidden()) continue;
    ++listed;
    // Two guests who are not hidden may not share a colour; a hidden guest's colour may be in use
    // again.
    if (guest.Color) Require(colours.insert(*guest.Color).second);
  }
  Require(listed <= MarkupSession::kMaxListed);
  const auto& order = session.StrokeOrder();
  Require(order.size() == strokes);
  // Equal size, no duplicates and, in the loop below, an existing stroke for each entry together
  // prove that the order names every stroke exactly once.
  Require(std::set(order.begin(), order.end()).size() == order.size());
  for (const auto& entry : order) {
    const std::int32_t guestId = entry.first;
    const auto guest = std::find_if(session.AllGuests().begin(), session.AllGuests().end(),
                                    [&](const MarkupSession::Guest& g) { return g.Id == guestId; });
    Require(guest != session.AllGuests().end() && guest->Strokes.contains(entry.second));
  }
  Require(session.Markup()->size() == order.size());
  RequireReadable(session.TakeOutbox());
}

}  // namespace
}  // namespace pelmorant

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorant;
  MarkupFuzzInput in({data, size});
  MarkupSession session(static_cast<InkColor>(in.Below(kInkColorCount)));
  std::int64_t now = 638'000'000'000'000'000;
  while (!in.Empty()) {
    // Adds 0 to 63.75 seconds, so a few steps can carry the session past its time limits. The byte
    // it takes also makes the loop end.
    now += static_cast<std::int64_t>(in.Byte()) * kTicksPerSecond / 4;
    // Ids 1 to 14 are used whether or not such a guest has joined, so the host's decisions also
    // meet unknown guests.
    const auto guest = static_cast<std::int32_t>(1 + in.Below(14));
    switch (in.Below(20)) {
      case 0: session.Allow(guest); break;
      case 1: session.Deny(guest); break;
      case 2: session.SetCanDraw(guest, in.Below(2) == 0); break;
      case 3: session.Clear(guest); break;
      case 4: session.ClearAll(); break;
      case 5: session.Remove(guest, now); break;
      case 6: session.Expire(now); break;
      case 7: session.CloseNotice(guest); break;
      case 8: session.CatchUp(guest); break;
      case 9: session.Receive(in.Raw(300), now); break;
      case 10: SessionFuzzStroke(session, in, guest, now); break;
      case 11: (void)session.TakeMoments(); (void)session.Overlay(); (void)session.Notices(); break;
      // The second draw makes Stop rare, about one step in 320, so that many runs get far before
      // it. The steps after it go on with the same session.
      case 12: if (in.Below(16) == 0) session.Stop(); break;
      // Covers 13 to 19, about a third of the steps, as guests must first join and draw for the
      // other steps to have something to act on.
      default: session.Receive(SessionFuzzMessage(in, guest), now); break;
    }
    SessionFuzzCheck(session);
  }
  return 0;
}
