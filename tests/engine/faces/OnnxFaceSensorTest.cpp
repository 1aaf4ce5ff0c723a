#include "engine/faces/OnnxFaceSensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "model/core/FileNotFoundError.h"
#include "model/core/InvalidDataError.h"
#include "model/frames/Nv12Image.h"
#include "platform/onnx/OnnxRuntimeFiles.h"
#include "support/TempFolder.h"
#include "support/TestModels.h"

namespace pelmorant {
namespace {

using testing::TempFolder;
using Landmarks203 = std::array<PointF, CropGeometry::kLandmarkCount>;

// The astronaut's portrait scaled from 512 to 600 pixels at (660, 240): its face lies within
// x 175..275, y 65..195 of the portrait, the eyes near y 118.
constexpr int kLeft = 660, kTop = 240, kSide = 600;
constexpr double kScale = kSide / 512.0;
PointF InFrame(double x, double y) { return {float(kLeft + x * kScale), float(kTop + y * kScale)}; }

bool Inside(PointF p, const FaceBox& box) { return box.X1 < p.X && p.X < box.X2 && box.Y1 < p.Y && p.Y < box.Y2; }

// The landmarks of the test model (fixed points in the crop) for one pass from `points`.
Landmarks203 PassFrom(std::span<const PointF> points, double scale, std::span<const float> modelPoints) {
  Affine2x3 crop;
  EXPECT_TRUE(CropGeometry::TryCropMatrix(points, 224, scale, -0.1, true, crop));
  Landmarks203 result;
  CropGeometry::LandmarksFromModel(modelPoints, crop, result);
  return result;
}

void ExpectNear(const Landmarks203& actual, const Landmarks203& expected) {
  for (std::size_t i = 0; i < actual.size(); ++i) {
    ASSERT_NEAR(actual[i].X, expected[i].X, 0.01) << i;
    ASSERT_NEAR(actual[i].Y, expected[i].Y, 0.01) << i;
  }
}

class OnnxFaceSensorTest : public ::testing::Test {
 protected:
  void SetUp() override { OnnxRuntimeFiles::LoadBeside(testing::OnnxRuntimeFolder()); }

  std::unique_ptr<OnnxFaceSensor> LoadWith(const std::string& landmarkKind) {
    testing::MakeFaceModelsFolder(scratch_ / "models", landmarkKind);
    return OnnxFaceSensor::Load(scratch_ / "models");
  }
  Nv12View Astronaut() {
    if (astronaut_.empty()) astronaut_ = testing::AstronautFrame(scratch_.Path(), kLeft, kTop, kSide);
    return Nv12View::FromFrame(astronaut_);
  }
  // Black in limited-range NV12, which the landmark input turns into zeros.
  static Nv12Image Black() {
    Nv12Image image;
    std::fill(image.Luma().begin(), image.Luma().end(), 16);
    std::fill(image.Chroma().begin(), image.Chroma().end(), 128);
    return image;
  }

  TempFolder scratch_;
  std::vector<std::uint8_t> astronaut_;
  Nv12Image blank_ = Black();
};

TEST_F(OnnxFaceSensorTest, FindsTheOneFaceOfThePortraitWhereItWasPlaced) {
  const auto sensor = LoadWith("landmarks");
  const std::optional<FaceBox> box = sensor->Detect(Astronaut());
  ASSERT_TRUE(box) << "no face";
  // The box holds the face's middle and both eyes, and lies within the face's region.
  EXPECT_TRUE(Inside(InFrame(225, 130), *box)) << box->ToString();
  EXPECT_TRUE(Inside(InFrame(205, 118), *box)) << box->ToString();
  EXPECT_TRUE(Inside(InFrame(245, 118), *box)) << box->ToString();
  const PointF topLeft = InFrame(175 - 15, 65 - 15), bottomRight = InFrame(275 + 15, 195 + 15);
  EXPECT_GT(box->X1, topLeft.X) << box->ToString();
  EXPECT_GT(box->Y1, topLeft.Y) << box->ToString();
  EXPECT_LT(box->X2, bottomRight.X) << box->ToString();
  EXPECT_LT(box->Y2, bottomRight.Y) << box->ToString();

  std::array<PointF, 5> five;
  ASSERT_TRUE(sensor->FivePoints(five));
  EXPECT_LT(five[0].X, five[1].X);  // the two eyes, left then right in the picture
  for (const PointF& p : five) EXPECT_TRUE(Inside(p, *box)) << p.X << ", " << p.Y;
}

TEST_F(OnnxFaceSensorTest, ABlankFrameHasNoFaceAndNoPointsAfterIt) {
  const auto sensor = LoadWith("landmarks");
  ASSERT_TRUE(sensor->Detect(Astronaut()));
  EXPECT_EQ(sensor->Detect(blank_.View()), std::nullopt);
  std::array<PointF, 5> five;
  Landmarks203 landmarks;
  EXPECT_FALSE(sensor->FivePoints(five));
  EXPECT_FALSE(sensor->Landmarks(blank_.View(), landmarks));
}

TEST_F(OnnxFaceSensorTest, LandmarksTakeTwoPassesThenOneWhileTrackingAndNonFiniteOutputEndsTracking) {
  const auto sensor = LoadWith("landmarks");
  ASSERT_TRUE(sensor->Detect(Astronaut()));
  std::array<PointF, 5> five;
  ASSERT_TRUE(sensor->FivePoints(five));

  // The test model always answers the same points of its crop; what comes back in frame pixels
  // shows which crops the passes used.
  Landmarks203 first, second, again;
  ASSERT_TRUE(sensor->Landmarks(Astronaut(), first));
  ASSERT_TRUE(sensor->Landmarks(Astronaut(), second));
  const std::vector<float> points = testing::TestLandmarkPoints();
  ExpectNear(first, PassFrom(PassFrom(five, 3.0, points), 1.5, points));
  ExpectNear(second, PassFrom(first, 1.5, points));
  // Two passes again would have given the first answer.
  EXPECT_GT(std::hypot(second[0].X - first[0].X, second[0].Y - first[0].Y), 1.0);

  // An all-black crop makes the model answer NaN: no landmarks, and tracking ends, so the next
  // call starts again from the five points.
  Landmarks203 none;
  EXPECT_FALSE(sensor->Landmarks(blank_.View(), none));
  ASSERT_TRUE(sensor->Landmarks(Astronaut(), again));
  ExpectNear(again, first);
}

TEST_F(OnnxFaceSensorTest, ALandmarkModelWithoutA406OutputIsRefused) {
  EXPECT_THROW(LoadWith("no-landmarks"), InvalidDataError);
}

TEST_F(OnnxFaceSensorTest, MissingModelsAreNamedInTheMissingText) {
  const std::filesystem::path folder = scratch_ / "models";
  std::filesystem::create_directories(folder);
  const std::string both =
      "Needs the face models: face_detection_yunet_2023mar.onnx and liveportrait/landmark.onnx in " + folder.string();
  EXPECT_EQ(OnnxFaceSensor::Missing(folder), both);
  try {
    OnnxFaceSensor::Load(folder);
    FAIL() << "loaded";
  } catch (const FileNotFoundError& error) {
    EXPECT_EQ(error.what(), both);
  }
  std::filesystem::remove(folder);
  testing::MakeFaceModelsFolder(folder, "");
  EXPECT_EQ(OnnxFaceSensor::Missing(folder), "Needs the face models: liveportrait/landmark.onnx in " + folder.string());
  testing::MakeTestModel("landmarks", folder / "liveportrait" / "landmark.onnx");
  EXPECT_EQ(OnnxFaceSensor::Missing(folder), std::nullopt);
}

TEST_F(OnnxFaceSensorTest, AFrameOfAnotherSizeIsRefused) {
  const auto sensor = LoadWith("landmarks");
  const Nv12Image small(640, 360);
  EXPECT_THROW(sensor->Detect(small.View()), std::invalid_argument);
}

}  // namespace
}  // namespace pelmorant
