#pragma once

#include <cstdint>
#include <functional>

#include "model/core/ThreadPool.h"

namespace pelmorant {

// Runs work(row) once for every row 0..count - 1, spread over the pool's threads and the calling
// thread, and returns when every row has run. Rows are claimed in chunks from a shared counter and
// the caller claims them too, so a call made from one of the pool's own threads never waits for
// work that nobody runs. Each row must write only its own output, which makes the result the same
// for any thread count. When a row throws, the rows not yet started are skipped and the first
// exception is rethrown once every claimed chunk has ended.
void ParallelRows(ThreadPool& pool, std::int32_t count, const std::function<void(std::int32_t row)>& work);

// The process-wide pool for pixel work: one thread per processor.
ThreadPool& PixelPool();

}  // namespace pelmorant
