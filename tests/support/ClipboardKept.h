#pragma once

#include <gtest/gtest.h>

#include "platform/desktop/front/X11Clipboard.h"

namespace pelmorant::testing {

// Fails unless `after` offers every format of `before` with the same bytes.
inline void ExpectKeptByteForByte(const ClipboardSnapshot& before, const ClipboardSnapshot& after) {
  for (const ClipboardFormat& format : before.Formats) {
    const ClipboardFormat* kept = after.Find(format.Target);
    ASSERT_TRUE(kept) << format.Target;
    EXPECT_EQ(kept->Bytes, format.Bytes) << format.Target;
  }
}

}  // namespace pelmorant::testing
