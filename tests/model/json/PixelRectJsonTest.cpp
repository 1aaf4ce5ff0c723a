/*
 * Reads a rectangle through both JSON contexts: absent members become zero, while a quoted number
 * and mixed-case names still count.
 */
#include "model/json/PixelRectJson.h"

#include <gtest/gtest.h>

#include "model/json/JsonContext.h"

namespace pelmorant {
namespace {

TEST(PixelRectTest, StoredMembersMissingReadAsZeroInBothContexts) {
  EXPECT_EQ(AppJson.Describe<PixelRect>().Read("{}"), PixelRect{});
  EXPECT_EQ(CoreJson.Describe<PixelRect>().Read(R"({"Width": 5, "height": "6"})"), (PixelRect{0, 0, 5, 6}));
}

}  // namespace
}  // namespace pelmorant
