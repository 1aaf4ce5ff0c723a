#include "engine/camera/LiveSourceStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelmorant {
namespace {

using Status = LiveSourceStatus;

struct DecideCase {
  const char* name;
  LiveStatusInputs inputs;
  Status expected;
};

TEST(LiveSourceStatusTest, DecidesTheStatusFromFailureFrameAgeAndStartingTime) {
  const std::vector<DecideCase> cases = {
      {"a failure wins over a fresh frame", {Status::Ok, true, 0, false, 0}, Status::Failed},
      {"a frame exactly 0.5 s old is fresh", {Status::Starting, false, 5'000'000, false, 0}, Status::Ok},
      {"a frame just over 0.5 s old is lost", {Status::Ok, false, 5'000'001, false, 0}, Status::Lost},
      {"no frame after running is lost at once", {Status::Ok, false, std::nullopt, false, 0}, Status::Lost},
      {"no frame while starting, under 5 s",
       {Status::Starting, false, std::nullopt, false, 49'999'999},
       Status::Starting},
      {"no frame while starting, 5 s", {Status::Starting, false, std::nullopt, false, 50'000'000}, Status::Lost},
      {"a change in progress never times out",
       {Status::Starting, false, std::nullopt, true, 900'000'000},
       Status::Starting},
      {"a change in progress does not hold a lost source", {Status::Lost, false, std::nullopt, true, 0}, Status::Lost},
  };
  for (const auto& c : cases) EXPECT_EQ(DecideLiveStatus(c.inputs), c.expected) << c.name;
}

struct MessageCase {
  Status next, previous;
  std::optional<std::string> expected;
};

TEST(LiveSourceStatusTest, WordsEveryChangeTheUserIsTold) {
  const std::string lostRunning = "Live Source lost: no frame for over 500 ms (unplugged or taken by another app?).";
  const std::string lostStarting = "Live Source lost: it started but sent no frame within 5 s.";
  const std::vector<MessageCase> cases = {
      {Status::Ok, Status::Starting, std::nullopt},
      {Status::Ok, Status::Lost, "Live Source is back."},
      {Status::Ok, Status::Failed, "Live Source is back."},
      {Status::Lost, Status::Ok, lostRunning},
      {Status::Lost, Status::Failed, lostRunning},
      {Status::Lost, Status::Starting, lostStarting},
      {Status::Failed, Status::Ok, "Live Source failed: the camera went away"},
      {Status::Failed, Status::Starting, "Live Source failed: the camera went away"},
      {Status::Starting, Status::Ok, std::nullopt},
      {Status::Starting, Status::Failed, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LiveStatusMessage(c.next, c.previous, "the camera went away"), c.expected)
        << ToString(c.previous) << " -> " << ToString(c.next);
  }
}

}  // namespace
}  // namespace pelmorant
