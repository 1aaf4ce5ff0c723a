// Drives a guest's side of a Markup Session with generated messages of the relay, the host and the
// members, raw bytes, connection events and the guest's own actions. After each step the limits
// and the host's cap hold and every queued message reads back as a Markup message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "MarkupFuzzInput.h"
#include "model/markup/MarkupGuestSide.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

// Both "you" and "allow" carry this same value, so it stays the same through a run.
const char* const kGuestFuzzToken = "0123abcd-4567-89ab-cdef-0123456789ab.0123456789abcdef0123456789abcdef";

// Gives 0 to 1 with both ends included, in steps of 0.0001; a draw of 2500 becomes "0.250000".
std::string GuestFuzzNumber(MarkupFuzzInput& in) { return std::to_string(in.Below(10'001) / 10'000.0); }

// Writes a flat list of x,y pairs, with y fixed at 0.5 and one input byte spent per point. The
// index times 31 keeps the points moving even when the input is used up: bytes 10 and 0 give
// [0.001000,0.5,0.003100,0.5].
std::string GuestFuzzPoints(MarkupFuzzInput& in, std::size_t count) {
  std::string text = "[";
  for (std::size_t index = 0; index < count; ++index) {
    text += (index > 0 ? "," : "") + std::to_string((index * 31 + in.Byte()) % 10'001 / 10'000.0) + ",0.5";
  }
  return text + "]";
}

// A message as the relay delivers it to the guest (id 5): from the relay, the host or a member.
std::string GuestFuzzMessage(MarkupFuzzInput& in) {
  // This and the next draws are made before the kind of message is chosen, so a message takes the
  // same leading bytes whether or not its kind uses them.
  const std::int32_t from = static_cast<std::int32_t>(in.Below(8));  // 0 the host, 5 the guest itself
  const std::string head = "{\"from\":" + std::to_string(from) + ",\"t\":";
  const std::string id = std::to_string(1 + in.Below(10'100));
  // One colour in four is left out, so messages with and without "rgb" both arrive.
  const std::string rgb = in.Below(4) == 0 ? "" : ",\"rgb\":\"#FF1E1E\"";
  const std::string spot = ",\"x\":" + GuestFuzzNumber(in) + ",\"y\":" + GuestFuzzNumber(in);
  switch (in.Below(14)) {
    case 0: return R"({"t":"you","id":5,"resume":")" + std::string(kGuestFuzzToken) + "\"}";
    case 1: return R"({"t":"allow","to":5,"color":1,"rgb":"#FFD60A","resume":")" + std::string(kGuestFuzzToken) + "\"}";
    case 2: return R"({"t":"guests","host":0,"list":[{"id":3,"rgb":"#0A6CFF","color":3},{"id":5,"rgb":"#FFD60A","color":1},{"id":6,"rgb":"#000000"}]})";
    case 3: return std::string(R"({"t":"draw","on":)") + (in.Below(2) == 0 ? "true" : "false") + "}";
    // The width can be 0, which no real picture has.
    case 4: return R"({"t":"aspect","w":)" + std::to_string(in.Below(3'000)) + R"(,"h":900,"scale":1.5})";
    case 5: return head + "\"down\",\"id\":" + id + spot + ",\"w\":4,\"fade\":" + (in.Below(2) == 0 ? "true" : "false") + rgb + "}";
    case 6: return head + "\"pts\",\"id\":" + id + ",\"p\":" + GuestFuzzPoints(in, 1 + in.Below(1'000)) + "}";
    case 7: return head + "\"up\",\"id\":" + id + "}";
    case 8: return head + "\"text\",\"id\":" + std::to_string(1 + in.Below(110)) + spot + ",\"v\":\"" + (in.Below(4) == 0 ? "" : "t") + "\"" + rgb + "}";
    case 9: return head + "\"del\",\"id\":" + id + "}";
    case 10: return head + "\"wave\"" + spot + rgb + "}";
    case 11: return head + (in.Below(2) == 0 ? std::string("\"ptr\"}") : "\"ptr\"" + spot + "}");
    case 12: return head + "\"clear\"}";
    // Up to 199 raw bytes, which need not be a message at all.
    default: return std::string(in.Raw(200));
  }
}

// Counts strokes, points and texts per author afresh from what the guest holds and compares them
// with the tallies it keeps, so a tally that drifts on an add, a removal or a clear is noticed at
// the step that caused it.
void GuestFuzzCheck(MarkupGuestSide& guest) {
  std::map<std::int32_t, MarkupGuestSide::Tally> counted;
  for (const auto& [key, stroke] : guest.Strokes()) {
    Require(stroke.PointCount() >= 1 && stroke.PointCount() <= MarkupGuestSide::kMaxStrokePoints);
    ++counted[key.first].Strokes;
    counted[key.first].Points += stroke.PointCount();
  }
  for (const auto& [key, text] : guest.Texts()) ++counted[key.first].Texts;
  for (const auto& [author, tally] : counted) {
    // An author who holds something but has no tally makes at() throw, which also ends the run.
    const MarkupGuestSide::Tally& kept = guest.Tallies().at(author);
    Require(kept.Strokes == tally.Strokes && kept.Points == tally.Points && kept.Texts == tally.Texts);
    // The guest's own drawings must match their tally, but the caps below are checked for the
    // other authors only.
    if (author == guest.MyId()) continue;
    const bool host = author == 0;
    Require(tally.Strokes <= (host ? MarkupGuestSide::kHostMaxStrokes : MarkupGuestSide::kMaxStrokes));
    Require(tally.Points <= (host ? MarkupGuestSide::kHostMaxPoints : MarkupGuestSide::kMaxPoints));
    Require(tally.Texts <= MarkupGuestSide::kMaxTexts);
  }
  Require(guest.RingCount() <= MarkupGuestSide::kMaxWaves);
  RequireReadable(guest.TakeOutbox());
}

}  // namespace
}  // namespace pelmorant

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorant;
  MarkupFuzzInput in({data, size});
  MarkupGuestSide guest("Ann");
  // A fixed start in place of the clock lets the same input replay the same run.
  std::int64_t now = 638'000'000'000'000'000;
  while (!in.Empty()) {
    // Time moves on by 0 to 25.5 seconds a step and never back; a byte of 25 adds 2.5 seconds.
    // This read also uses up a byte in every step, so the loop ends.
    now += static_cast<std::int64_t>(in.Byte()) * kTicksPerSecond / 10;
    switch (in.Below(16)) {
      case 0: guest.Connected(); break;
      // In WebSocket terms 1006 stands for a connection lost without a close frame, and 4000 to
      // 4499 lie in the range left to applications.
      case 1: guest.Closed(in.Below(2) == 0 ? 1006 : static_cast<std::int32_t>(4000 + in.Below(500)), now); break;
      case 2: guest.GiveUpIfLate(now); break;
      case 3: guest.Down(in.Fraction(), in.Fraction(), 1 + in.Below(40), in.Below(2) == 0, now); break;
      // Up to 2,999 moves in one step let a short input build long strokes. Once the bytes run
      // out, every further move goes to -0.1, -0.1.
      case 4: for (std::uint32_t i = in.Below(3'000); i > 0; --i) guest.Move(in.Fraction(), in.Fraction()); break;
      case 5: guest.Up(now); break;
      case 6: guest.Flush(); break;
      case 7: guest.PointerLeft(); break;
      case 8: guest.Wave(in.Fraction(), in.Fraction(), now); break;
      case 9: guest.Text(in.Fraction(), in.Fraction(), in.Raw(40)); break;
      case 10: guest.ClearMine(); break;
      // Runs from -1 to 12, so a negative choice is tried as well.
      case 11: guest.ChooseColour(static_cast<std::int32_t>(in.Below(14)) - 1); break;
      // The results are dropped; the calls only have to get through in whatever state the steps
      // have led to.
      case 12: (void)guest.Scene(now); (void)guest.Colours(); break;
      // Covers 13, 14 and 15, so received messages are the most frequent step.
      default: guest.Receive(GuestFuzzMessage(in), now); break;
    }
    GuestFuzzCheck(guest);
  }
  return 0;
}
