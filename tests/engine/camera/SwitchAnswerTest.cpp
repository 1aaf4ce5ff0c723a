#include "engine/camera/SwitchAnswer.h"

#include <gtest/gtest.h>

namespace pelmorant {
namespace {

TEST(SwitchAnswerTest, DescribesEachAnswer) {
  struct Case {
    SwitchRequestResult Answer;
    LiveSourceStatus Status;
    std::optional<std::string> Failure;
    std::optional<std::string> Expected;
  };
  const Case cases[] = {
      {SwitchRequestResult::Accepted, LiveSourceStatus::Ok, std::nullopt, std::nullopt},
      {SwitchRequestResult::AlreadyThere, LiveSourceStatus::Lost, std::nullopt, std::nullopt},
      {SwitchRequestResult::NoClipReady, LiveSourceStatus::Ok, std::nullopt, "No playable Clip is selected."},
      {SwitchRequestResult::LiveSourceUnavailable, LiveSourceStatus::Lost, std::nullopt,
       "The Live Source is unavailable (Lost); staying on the Clip."},
      {SwitchRequestResult::LiveSourceUnavailable, LiveSourceStatus::Failed, "Camera unplugged",
       "The Live Source is unavailable (Camera unplugged); staying on the Clip."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeSwitchAnswer(c.Answer, c.Status, c.Failure).Error(), c.Expected);
  }
}

}  // namespace
}  // namespace pelmorant
