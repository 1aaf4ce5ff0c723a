#include "platform/core/PlatformError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace pelmorant {
namespace {

TEST(PlatformErrorTest, NotFoundNamesTheCallAndCarriesTheMissingObjectCode) {
  const PlatformError error = PlatformError::NotFound("shm_open(/feed)");
  EXPECT_EQ(error.Call(), "shm_open(/feed)");
  EXPECT_EQ(error.Code(), ENOENT);
  EXPECT_EQ(std::string(error.what()), "shm_open(/feed) failed: " + SystemMessage(ENOENT) + " (errno 2)");
}

}  // namespace
}  // namespace pelmorant
