#include "Relay/RelayStrand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pelmorant {
namespace {

// Work posted from several threads at once runs one piece at a time, each thread's in the order
// it posted.
TEST(RelayStrandTest, RunsOnePieceAtATimeInEachPostersOrder) {
  constexpr int kPosters = 4;
  constexpr int kPieces = 2000;
  RelayStrand strand;
  std::atomic<bool> inside{false};
  bool overlapped = false;
  std::vector<int> next(kPosters, 0);  // touched only by the strand's work
  bool outOfOrder = false;
  std::vector<std::thread> posters;
  for (int poster = 0; poster < kPosters; ++poster) {
    posters.emplace_back([&, poster] {
      for (int piece = 0; piece < kPieces; ++piece) {
        strand.Post([&, poster, piece] {
          if (inside.exchange(true)) overlapped = true;
          if (next[poster] != piece) outOfOrder = true;
          next[poster] = piece + 1;
          inside = false;
        });
      }
    });
  }
  for (auto& thread : posters) thread.join();
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(outOfOrder);
  EXPECT_EQ(next, std::vector<int>(kPosters, kPieces));
}

// Work posted by the strand's own work runs after it, not inside it.
TEST(RelayStrandTest, WorkPostedFromWithinRunsAfterward) {
  RelayStrand strand;
  std::vector<int> order;
  strand.Post([&] {
    strand.Post([&] { order.push_back(2); });
    order.push_back(1);
  });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace pelmorant
