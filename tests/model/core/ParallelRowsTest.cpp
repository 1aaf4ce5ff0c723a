#include "model/core/ParallelRows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

namespace pelmorant {
namespace {

TEST(ParallelRowsTest, RunsEveryRowOnceForAnyThreadCount) {
  for (int threads : {1, 3, 8}) {
    ThreadPool pool(threads);
    for (std::int32_t count : {0, 1, 7, 1000}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
      ParallelRows(pool, count, [&](std::int32_t row) { runs[static_cast<std::size_t>(row)]++; });
      for (std::int32_t row = 0; row < count; ++row) {
        EXPECT_EQ(runs[static_cast<std::size_t>(row)].load(), 1) << threads << " threads, row " << row;
      }
    }
  }
}

TEST(ParallelRowsTest, ACallFromThePoolsOnlyThreadRunsEveryRowItself) {
  ThreadPool pool(1);
  std::promise<int> done;
  pool.Post([&] {
    std::atomic<int> rows = 0;
    ParallelRows(pool, 500, [&](std::int32_t) { rows++; });
    done.set_value(rows.load());
  });
  EXPECT_EQ(done.get_future().get(), 500);
}

TEST(ParallelRowsTest, RethrowsTheFailureAfterEveryStartedRowEnded) {
  ThreadPool pool(4);
  std::atomic<int> started = 0, ended = 0;
  EXPECT_THROW(ParallelRows(pool, 10'000,
                            [&](std::int32_t row) {
                              started++;
                              if (row == 17) {
                                ended++;
                                throw std::runtime_error("row 17");
                              }
                              ended++;
                            }),
               std::runtime_error);
  EXPECT_EQ(started.load(), ended.load());
  EXPECT_LT(started.load(), 10'000);
}

}  // namespace
}  // namespace pelmorant
