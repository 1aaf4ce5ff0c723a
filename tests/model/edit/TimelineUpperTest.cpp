#include "model/edit/TimelineUpper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "model/edit/ProjectBuilder.h"
#include "model/edit/ProjectRules.h"
#include "model/edit/Timeline.h"

namespace pelmorant {
namespace {

using testing::ProjectBuilder;
using testing::Seconds;

// A 1280 x 720 frame from the main picture m; u is a 640 x 360 picture on the upper track.
ProjectBuilder UpperProject() {
  ProjectBuilder builder;
  builder.Video("wide", 10, 1280, 720)
      .Video("small", 10, 640, 360)
      .Sound("music", 10)
      .VideoTrack("main")
      .VideoTrack("upper")
      .AudioTrack("sound")
      .Piece("m", "wide", "main", 0, 10)
      .Piece("u", "small", "upper", 0, 10)
      .Piece("s", "music", "sound", 0, 10);
  return builder;
}

TEST(TimelineUpperTest, OpacityAndPlaceBelongToUpperPictures) {
  const Project project = UpperProject().Build();
  EXPECT_EQ(Timeline::SetOpacity(project, "m", 0.5).Error(),
            "Only a picture on an upper video Track has a place and an opacity.");
  EXPECT_EQ(Timeline::SetOpacity(project, "s", 0.5).Error(),
            "Only a picture on an upper video Track has a place and an opacity.");
  for (const double refused : {1.5, -0.1, std::nan("")}) {
    EXPECT_EQ(Timeline::SetOpacity(project, "u", refused).Error(), "Opacity goes from 0 to 100%.") << refused;
  }
  const Project faded = Timeline::SetOpacity(project, "u", 0.25).Value();
  const Segment& u = faded.Segments->at(1);
  EXPECT_EQ(u.Opacity, 0.25);
  EXPECT_EQ(u.Place, (PixelRect{948, 528, 320, 180}));  // the default place, now stored
  EXPECT_EQ(faded.Tracks, project.Tracks);
  EXPECT_EQ(faded.Links, project.Links);

  struct Row {
    PixelRect Asked;
    std::optional<PixelRect> Placed;
    std::optional<std::string> Message;
  };
  const Row rows[] = {
      {{10, 20, 300, 200}, PixelRect{10, 20, 300, 200}, std::nullopt},
      {{-50, 5000, 300, 200}, PixelRect{0, 520, 300, 200}, std::nullopt},
      {{100, 100, 4000, 3000}, PixelRect{0, 0, 1280, 720}, std::nullopt},
      {{0, 0, 0, 10}, std::nullopt, "A picture needs a width and a height."},
      {{0, 0, 10, -1}, std::nullopt, "A picture needs a width and a height."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Asked.ToString());
    const Result<Project> placed = Timeline::SetPlace(project, "u", row.Asked);
    EXPECT_EQ(placed.Error(), row.Message);
    if (placed.Ok()) {
      EXPECT_EQ(placed.Value().Segments->at(1).Place, row.Placed);
    }
  }
  EXPECT_EQ(Timeline::SetPlace(project, "m", PixelRect{0, 0, 0, 0}).Error(), "A picture needs a width and a height.");
  EXPECT_EQ(Timeline::SetPlace(project, "m", PixelRect{0, 0, 10, 10}).Error(),
            "Only a picture on an upper video Track has a place and an opacity.");
}

TEST(TimelineUpperTest, BlurAreaMapsTheFrameAreaIntoThePicturesPixels) {
  const Project project = UpperProject().Build();
  const Project stretched = Timeline::SetPlace(project, "u", PixelRect{0, 0, 322, 180}).Value();
  const Project nearlyShaped = Timeline::SetPlace(project, "u", PixelRect{0, 0, 321, 180}).Value();
  struct Row {
    const char* Name;
    const Project* Subject;
    const char* Segment;
    PixelRect Area;
    std::optional<PixelRect> Expected;
    std::optional<std::string> Message;
  };
  const char* kNotOn = "That area is not on the Segment's picture.";
  const Row rows[] = {
      {"the main picture fills the frame",
       &project,
       "m",
       {100, 50, 200, 100},
       PixelRect{100, 50, 200, 100},
       std::nullopt},
      {"clipped to the picture", &project, "m", {-10, 700, 50, 100}, PixelRect{0, 700, 40, 20}, std::nullopt},
      {"an upper picture at half size", &project, "u", {948, 528, 160, 90}, PixelRect{0, 0, 320, 180}, std::nullopt},
      {"wholly outside", &project, "u", {0, 0, 100, 100}, std::nullopt, kNotOn},
      {"of zero width", &project, "m", {10, 10, 0, 10}, std::nullopt, kNotOn},
      {"huge numbers saturate",
       &project,
       "m",
       {std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max(), 10},
       std::nullopt,
       kNotOn},
      {"stretched by more than a pixel",
       &stretched,
       "u",
       {0, 0, 10, 10},
       std::nullopt,
       "This picture has been stretched out of its own shape. Give it its shape back before blurring an area of it."},
      {"a pixel off is accepted", &nearlyShaped, "u", {0, 0, 10, 10}, PixelRect{0, 0, 19, 20}, std::nullopt},
      {"a sound", &project, "s", {0, 0, 10, 10}, std::nullopt, "Only a picture Segment can have an area blurred."},
      {"an unknown segment",
       &project,
       "gone",
       {0, 0, 10, 10},
       std::nullopt,
       "Only a picture Segment can have an area blurred."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const Result<PixelRect> area = Timeline::BlurArea(*row.Subject, row.Segment, row.Area);
    EXPECT_EQ(area.Error(), row.Message);
    if (area.Ok()) {
      EXPECT_EQ(area.Value(), row.Expected);
    }
  }
}

TEST(TimelineUpperTest, ABlurredCopyReplacesThePicturesOfItsFootage) {
  const Project project =
      UpperProject().Piece("m2", "wide", "main", 10, 0.5, 9).Piece("heard", "wide", "sound", 10, 5).Build();
  const auto copy = [](const char* id, double seconds, int width = 1280) {
    return Footage{id, "/media/wide-blurred.mp4", FootageKind::Video, Seconds(seconds), width, 720, true};
  };
  struct Row {
    const char* Name;
    Footage Copy;
    std::optional<std::string> Message;
  };
  const Row rows[] = {
      {"0.05 s short is accepted", copy("b1", 9.95), std::nullopt},
      {"0.06 s short is refused", copy("b2", 9.94), "The blurred copy is shorter than the Segment."},
      {"another size", copy("b3", 10, 1920), "The blurred copy is not the size of the original."},
      {"an id already used", copy("small", 10), "That Footage is already in this Project."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const Result<Project> replaced = Timeline::ReplaceFootage(project, "m", row.Copy);
    EXPECT_EQ(replaced.Error(), row.Message);
    if (!replaced.Ok()) continue;
    const Project& after = replaced.Value();
    EXPECT_EQ(ProjectRules::Check(after), std::nullopt);
    EXPECT_EQ(after.Footage->back(), row.Copy);
    EXPECT_EQ(after.Footage->size(), project.Footage->size() + 1);
    EXPECT_EQ(Timeline::FindSegment(after, "m")->FootageId, row.Copy.Id);
    EXPECT_EQ(Timeline::FindSegment(after, "m")->Length, Seconds(9.95));
    EXPECT_EQ(Timeline::FindSegment(after, "m2")->FootageId, row.Copy.Id);
    EXPECT_EQ(Timeline::FindSegment(after, "m2")->Length, Seconds(0.5));
    EXPECT_EQ(Timeline::FindSegment(after, "heard")->FootageId, "wide");
    EXPECT_EQ(after.Tracks, project.Tracks);
  }
  EXPECT_EQ(Timeline::ReplaceFootage(project, "s", copy("b4", 10)).Error(),
            "Only a picture Segment can have an area blurred.");
}

}  // namespace
}  // namespace pelmorant
