#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "model/persona/PersonaDriver.h"
#include "model/persona/PersonaMotion.h"
#include "support/ArgumentErrors.h"
#include "support/Nv12Picture.h"

namespace pelmorant {
namespace {

// Scripted networks: a face (or none) per Detect, landmarks around that face, a motion per
// Motion call and fixed stitching outputs; every call is counted.
class FakeNetworks : public IPersonaNetworks {
 public:
  struct Head {
    double Yaw = 0;
    float Scale = 1;
    float ExpressionShift = 0;
  };

  std::deque<bool> FaceOnFrame;  // popped per Detect; true when empty
  std::deque<Head> Heads;         // popped per Motion; a still head when empty
  bool LandmarksNaN = false;
  bool MotionNaN = false;
  bool StitchNaN = false;
  std::array<float, 65> Stitching{};
  int Detects = 0, LandmarkPasses = 0, Motions = 0, Stitches = 0;
  std::vector<Affine2x3> LandmarkCrops;

  std::span<const DetectedFace> Detect(const Nv12View&) override {
    ++Detects;
    bool present = true;
    if (!FaceOnFrame.empty()) present = FaceOnFrame.front(), FaceOnFrame.pop_front();
    if (!present) return {};
    face_.Score = 0.9f;
    face_.Box = {900, 400, 1100, 650};
    face_.Landmarks = {PointF{960, 480}, {1040, 480}, {1000, 530}, {970, 580}, {1030, 580}};
    return std::span<const DetectedFace>(&face_, 1);
  }

  void Landmarks(const Nv12View&, const Affine2x3& crop, std::span<PointF> destination) override {
    ++LandmarkPasses;
    LandmarkCrops.push_back(crop);
    // A face-like set: eye groups, mouth corners and the rest spread over the face box.
    for (std::size_t i = 0; i < destination.size(); ++i) {
      destination[i] = {920.0f + static_cast<float>(i % 17) * 10, 420.0f + static_cast<float>(i / 17) * 12};
    }
    for (const int i : {0, 6, 12, 18}) destination[i] = {960, 480};
    for (const int i : {24, 30, 36, 42}) destination[i] = {1040, 480};
    destination[48] = {970, 580}, destination[66] = {1030, 580};
    if (LandmarksNaN) destination[100].Y = std::numeric_limits<float>::quiet_NaN();
  }

  void Motion(const Nv12View&, const Affine2x3&, MotionInfo& motion) override {
    ++Motions;
    Head head;
    if (!Heads.empty()) head = Heads.front(), Heads.pop_front();
    motion = MotionInfo{};
    motion.Yaw = head.Yaw;
    PersonaMotion::Rotation(0, head.Yaw, 0, motion.Rotation);
    for (std::size_t i = 0; i < 63; ++i) {
      motion.Keypoints[i] = 0.02f * static_cast<float>(i) - 0.6f;
      motion.Expression[i] = head.ExpressionShift;
    }
    motion.Scale = head.Scale;
    if (MotionNaN) motion.Expression[10] = std::numeric_limits<float>::quiet_NaN();
  }

  void Stitch(std::span<const float> input, std::span<float> output) override {
    ++Stitches;
    EXPECT_EQ(input.size(), 126u);
    std::copy(Stitching.begin(), Stitching.end(), output.begin());
    if (StitchNaN) output[3] = std::numeric_limits<float>::infinity();
  }

 private:
  DetectedFace face_;
};

std::shared_ptr<PersonaSource> Source() {
  auto source = std::make_shared<PersonaSource>();
  PersonaMotion::Rotation(0, 10, 0, source->Motion.Rotation);
  for (std::size_t i = 0; i < 63; ++i) {
    source->Motion.Keypoints[i] = 0.01f * static_cast<float>(i) - 0.3f;
    source->Motion.Expression[i] = 0.002f * static_cast<float>(i % 5);
  }
  source->Motion.Translation = {0.1f, 0.2f, 0.3f};
  source->Motion.Scale = 1.5f;
  source->PosedKeypoints.assign(63, 0.25f);
  return source;
}

// The keypoints the driver must give: the source's motion changed by current relative to
// reference, then the stitching outputs.
std::vector<float> Expected(const PersonaSource& source, const FakeNetworks::Head& reference,
                            const FakeNetworks::Head& current, const std::array<float, 65>& stitching) {
  FakeNetworks script;
  const testing::Nv12Picture picture(2, 2, 16, 128, 128);
  MotionInfo r, c;
  script.Heads = {reference, current};
  script.Motion(picture.View(), {}, r);
  script.Motion(picture.View(), {}, c);
  std::vector<float> keypoints(63);
  PersonaMotion::Relative(source.Motion, r, c, keypoints);
  PersonaMotion::ApplyStitching(keypoints, stitching);
  return keypoints;
}

class PersonaDriverTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeNetworks> networks = std::make_shared<FakeNetworks>();
  std::shared_ptr<PersonaSource> source = Source();
  testing::Nv12Picture picture{64, 64, 100, 128, 128};
  std::vector<float> keypoints = std::vector<float>(63, -7.0f);
};

TEST_F(PersonaDriverTest, TheFirstFrameIsTheReferenceAndLaterFramesDriveRelativeToIt) {
  PersonaDriver driver(networks, source, 1);
  networks->Stitching[0] = 0.5f, networks->Stitching[63] = 0.01f, networks->Stitching[64] = -0.02f;
  const FakeNetworks::Head still{0, 1.0f, 0}, turned{20, 1.2f, 0.05f};
  networks->Heads = {still, turned};
  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  std::vector<float> expected = Expected(*source, still, still, networks->Stitching);
  for (std::size_t i = 0; i < 63; ++i) ASSERT_NEAR(keypoints[i], expected[i], 1e-6) << i;

  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  expected = Expected(*source, still, turned, networks->Stitching);
  for (std::size_t i = 0; i < 63; ++i) ASSERT_NEAR(keypoints[i], expected[i], 1e-6) << i;
}

TEST_F(PersonaDriverTest, AFreshFaceTakesThreeLandmarkPassesAndATrackedOneOne) {
  PersonaDriver driver(networks, source, 1);
  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  EXPECT_EQ(networks->Detects, 1);
  EXPECT_EQ(networks->LandmarkPasses, 3);
  // The first crop comes from the five points at scale 3, the refinements from landmarks at 1.5.
  EXPECT_LT(networks->LandmarkCrops[0].M00, networks->LandmarkCrops[1].M00);
  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  EXPECT_EQ(networks->Detects, 2);
  EXPECT_EQ(networks->LandmarkPasses, 4);
  EXPECT_EQ(networks->Motions, 2);
  EXPECT_EQ(networks->Stitches, 2);
}

TEST_F(PersonaDriverTest, BetweenDetectionsTheTrackedLandmarksAreUsed) {
  PersonaDriver driver(networks, source, 3);
  for (int frame = 1; frame <= 6; ++frame) ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  // Detection on frame 1 (nothing tracked yet), 3 and 6.
  EXPECT_EQ(networks->Detects, 3);
  EXPECT_EQ(networks->LandmarkPasses, 3 + 5);
}

TEST_F(PersonaDriverTest, NoFaceLeavesTheKeypointsTrackingAndReferenceAlone) {
  PersonaDriver driver(networks, source, 1);
  const FakeNetworks::Head still{0, 1.0f, 0}, turned{20, 1.0f, 0};
  networks->Heads = {still, turned};
  networks->FaceOnFrame = {true, false, true};
  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  const std::vector<float> before = keypoints;
  EXPECT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::NoFace);
  EXPECT_EQ(keypoints, before);
  EXPECT_EQ(networks->LandmarkPasses, 3);
  EXPECT_EQ(networks->Motions, 1);
  // Tracking was dropped, so the face is found afresh; the reference is still frame 1's.
  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  EXPECT_EQ(networks->LandmarkPasses, 6);
  const auto expected = Expected(*source, still, turned, networks->Stitching);
  for (std::size_t i = 0; i < 63; ++i) ASSERT_NEAR(keypoints[i], expected[i], 1e-6) << i;
}

TEST_F(PersonaDriverTest, UnusableMotionGivesBadNumbersAndTheNextFrameDetectsAgain) {
  PersonaDriver driver(networks, source, 5);
  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  networks->MotionNaN = true;
  const std::vector<float> before = keypoints;
  EXPECT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::BadNumbers);
  EXPECT_EQ(keypoints, before);
  EXPECT_EQ(networks->Detects, 1);
  networks->MotionNaN = false;
  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  EXPECT_EQ(networks->Detects, 2);
}

TEST_F(PersonaDriverTest, UnusableStitchingKeepsTrackingAndLeavesTheUnstitchedKeypoints) {
  PersonaDriver driver(networks, source, 5);
  networks->StitchNaN = true;
  networks->Stitching[0] = 100;
  EXPECT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::BadNumbers);
  const FakeNetworks::Head still;
  const auto expected = Expected(*source, still, still, std::array<float, 65>{});
  for (std::size_t i = 0; i < 63; ++i) ASSERT_NEAR(keypoints[i], expected[i], 1e-6) << i;
  networks->StitchNaN = false;
  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  EXPECT_EQ(networks->Detects, 1);
}

TEST_F(PersonaDriverTest, UnusableLandmarksGiveBadNumbersAndKeepTheTrackedOnes) {
  PersonaDriver driver(networks, source, 1);
  networks->LandmarksNaN = true;
  EXPECT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::BadNumbers);
  EXPECT_EQ(networks->LandmarkPasses, 1);
  EXPECT_EQ(networks->Motions, 0);
  EXPECT_EQ(keypoints, std::vector<float>(63, -7.0f));
}

TEST_F(PersonaDriverTest, TheOffsetIsAddedLast) {
  source->KeypointOffset = std::vector<float>(63, 1.0f);
  PersonaDriver driver(networks, source, 1);
  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  const FakeNetworks::Head still;
  const auto expected = Expected(*source, still, still, networks->Stitching);
  for (std::size_t i = 0; i < 63; ++i) ASSERT_NEAR(keypoints[i], expected[i] + 1, 1e-6) << i;
}

TEST_F(PersonaDriverTest, ResetReferenceMakesTheNextFrameTheNeutralPose) {
  PersonaDriver driver(networks, source, 1);
  const FakeNetworks::Head still, turned{20, 1.0f, 0};
  networks->Heads = {still, turned, turned};
  driver.Drive(picture.View(), keypoints);
  driver.ResetReference();
  ASSERT_EQ(driver.Drive(picture.View(), keypoints), DriveOutcome::Driven);
  const auto own = Expected(*source, turned, turned, networks->Stitching);
  for (std::size_t i = 0; i < 63; ++i) ASSERT_NEAR(keypoints[i], own[i], 1e-6) << i;
}

TEST_F(PersonaDriverTest, RefusesBadArguments) {
  testing::ExpectArgumentError<ArgumentOutOfRangeError>([&] { PersonaDriver(networks, source, 0); },
                                                         ArgumentOutOfRangeError::kDefaultMessage, "detectEvery");
  PersonaDriver driver(networks, source, 1);
  std::vector<float> small(62);
  testing::ExpectArgumentError([&] { driver.Drive(picture.View(), small); }, "Need room for 63 keypoints.",
                               "drivingKeypoints");
}

TEST_F(PersonaDriverTest, NetworkFailuresPassThrough) {
  struct Failing : FakeNetworks {
    std::span<const DetectedFace> Detect(const Nv12View&) override {
      throw std::runtime_error("session failed");
    }
  };
  PersonaDriver driver(std::make_shared<Failing>(), source, 1);
  EXPECT_THROW(driver.Drive(picture.View(), keypoints), std::runtime_error);
}

}  // namespace
}  // namespace pelmorant
