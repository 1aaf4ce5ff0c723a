#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/ink/InkPoint.h"
#include "model/markup/MarkupGuestWire.h"
#include "model/markup/MarkupSession.h"
#include "support/MarkupSessionScript.h"

namespace pelmorant::bench {

// A "pts" of 1,000 points spread over the picture, as a guest draws it, as the relay delivers it
// from guest `from`.
inline std::string SpreadGuestPts(std::int32_t from, std::int32_t id) {
  std::vector<InkPoint> points;
  unsigned seed = 12345;
  for (int i = 0; i < 1'000; ++i) {
    seed = seed * 1103515245u + 12345u;
    points.push_back({static_cast<float>(seed % 10'000) / 10'000, static_cast<float>(i) / 1'000});
  }
  const std::string members = MarkupWire::Guest::Pts(id, points);
  return "{\"from\":" + std::to_string(from) + "," + members.substr(1);
}

// One round of the host session alone: a guest starts a stroke, sends the 1,000 points and clears
// it, and the strokes are handed to Screen Ink once; the moments and messages are taken.
inline void HostSessionRound(MarkupSession& session, const std::string& down, const std::string& pts,
                             const std::string& clear) {
  session.Receive(down, testing::kSessionT0);
  session.Receive(pts, testing::kSessionT0);
  GuestList<GuestStroke> markup = session.Markup();
  benchmark::DoNotOptimize(markup);
  session.Receive(clear, testing::kSessionT0);
  (void)session.TakeMoments();
  session.TakeOutbox();
}

}  // namespace pelmorant::bench
