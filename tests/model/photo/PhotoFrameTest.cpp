/*
 * Checks the frame through which a photo is seen: quarter turns, mirroring, a straightening angle
 * of up to 45 degrees and a crop rectangle in canvas coordinates. Each operation returns a new
 * frame, and the tests check that the crop follows a turn or flip, is reset by a new angle and
 * stays within bounds while dragged. Expected rectangles are mostly compared exactly, with a
 * tolerance only where sines and cosines come in.
 */
#include "model/photo/PhotoFrame.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace pelmorant {
namespace {

TEST(PhotoFrameTest, StartShowsTheWholePictureUnturned) {
  const PhotoFrame frame = PhotoFrame::Start(4000, 3000);
  EXPECT_EQ(frame, (PhotoFrame{4000, 3000, 0, false, 0, PhotoRect{0, 0, 4000, 3000}}));
  // OrientedSize takes in the quarter turns only, while CanvasSize also grows with the angle. With
  // neither, both equal the picture's size.
  EXPECT_EQ(frame.OrientedSize(), (PhotoSize{4000, 3000}));
  EXPECT_EQ(frame.CanvasSize(), (PhotoSize{4000, 3000}));
  EXPECT_EQ(frame.CosSin(), (PhotoPoint{1, 0}));
}

TEST(PhotoFrameTest, QuarterTurnsTurnTheCropWithTheCanvas) {
  const PhotoFrame start = PhotoFrame::Start(4000, 3000);
  const PhotoFrame right = start.RotateRight();
  EXPECT_EQ(right.Turns, 1);
  EXPECT_EQ(right.Crop, (PhotoRect{0, 0, 3000, 4000}));
  EXPECT_EQ(right.OrientedSize(), (PhotoSize{3000, 4000}));
  EXPECT_EQ(right.CanvasSize(), (PhotoSize{3000, 4000}));
  // Four right turns must restore everything, so the turn count has to wrap from 3 to 0. A left
  // turn from 0 gives 3 for the same reason.
  EXPECT_EQ(start.RotateRight().RotateRight().RotateRight().RotateRight(), start);
  EXPECT_EQ(start.RotateLeft().Turns, 3);

  PhotoFrame cropped = start;
  cropped.Crop = {100, 200, 1000, 500};
  // On a canvas 3000 high, the crop's bottom edge at 200 + 500 = 700 becomes its left edge at 3000
  // - 700 = 2300; its old left edge 100 becomes the top, and width and height swap.
  EXPECT_EQ(cropped.RotateRight().Crop, (PhotoRect{2300, 100, 500, 1000}));
  // To the left, the right edge at 100 + 1000 = 1100 becomes the top at 4000 - 1100 = 2900, and
  // the old top 200 becomes the left.
  EXPECT_EQ(cropped.RotateLeft().Crop, (PhotoRect{200, 2900, 500, 1000}));
  EXPECT_EQ(cropped.RotateRight().RotateLeft(), cropped);
  EXPECT_EQ(cropped.RotateLeft().RotateRight(), cropped);
}

TEST(PhotoFrameTest, FlipsMirrorTheCropAndUndoThemselves) {
  PhotoFrame frame = PhotoFrame::Start(400, 300);
  frame.Crop = {10, 20, 100, 50};
  const PhotoFrame flipped = frame.FlipHorizontal();
  // The crop keeps its size and moves to 400 - 10 - 100 = 290.
  EXPECT_EQ(flipped, (PhotoFrame{400, 300, 0, true, 0, PhotoRect{290, 20, 100, 50}}));
  EXPECT_EQ(flipped.FlipHorizontal(), frame);
  // The frame mirrors the source before turning it, so flipping what is seen on the canvas must
  // reverse the turn: one to the right becomes one to the left, stored as 3. The angle changes its
  // sign for the same reason.
  EXPECT_EQ(frame.RotateRight().FlipHorizontal().Turns, 3);
  EXPECT_EQ(frame.WithAngle(12, CropAspect::Free).FlipHorizontal().Angle, -12);

  const PhotoFrame upsideDown = frame.FlipVertical();
  // A vertical flip is stored as a mirroring plus a half turn, so no second flag is needed. The
  // crop moves to 300 - 20 - 50 = 230.
  EXPECT_EQ(upsideDown, (PhotoFrame{400, 300, 2, true, 0, PhotoRect{10, 230, 100, 50}}));
  EXPECT_EQ(upsideDown.FlipVertical(), frame);
  // Mirroring takes x = 30 to 370 and the half turn takes it back to 30, while y = 40 becomes 300
  // - 40 = 260.
  EXPECT_EQ(upsideDown.ToCanvas(30, 40), (PhotoPoint{30, 260}));
  EXPECT_EQ(flipped.ToCanvas(30, 40), (PhotoPoint{370, 40}));
}

TEST(PhotoFrameTest, WithAngleClampsToPlusMinus45AndResetsTheCrop) {
  const PhotoFrame start = PhotoFrame::Start(4000, 3000);
  const struct {
    std::int32_t Angle, Stored;
  } cases[] = {{60, 45}, {-50, -45}, {45, 45}, {-45, -45}, {7, 7}, {INT_MAX, 45}, {INT_MIN, -45}};
  for (const auto& c : cases) {
    const PhotoFrame straightened = start.WithAngle(c.Angle, CropAspect::Square);
    EXPECT_EQ(straightened.Angle, c.Stored) << c.Angle;
    EXPECT_EQ(straightened.Crop, straightened.LargestCrop(CropAspect::Square)) << c.Angle;
  }
  EXPECT_EQ(start.WithAngle(0, CropAspect::Free).Crop, (PhotoRect{0, 0, 4000, 3000}));
  // The largest square in 4000 x 3000 has side 3000 and is centred, at (4000 - 3000) / 2 = 500.
  EXPECT_EQ(start.WithAngle(0, CropAspect::Square).Crop, (PhotoRect{500, 0, 3000, 3000}));
}

TEST(PhotoFrameTest, CropAspectRatiosAreWidthOverHeight) {
  EXPECT_EQ(CropAspects::Ratio(CropAspect::Free), std::nullopt);
  EXPECT_EQ(CropAspects::Ratio(CropAspect::Square), 1.0);
  EXPECT_EQ(CropAspects::Ratio(CropAspect::Widescreen), 16.0 / 9.0);
  EXPECT_EQ(CropAspects::Ratio(CropAspect::Standard), 4.0 / 3.0);
  // Values outside the enumeration are treated like Free, with no ratio, instead of failing.
  EXPECT_EQ(CropAspects::Ratio(CropAspect(9)), std::nullopt);
  EXPECT_EQ(CropAspects::Ratio(CropAspect(-1)), std::nullopt);
}

TEST(PhotoFrameTest, LargestCropOfEveryAspectAtStraighteningAngles) {
  // At 10 degrees a square of side s fits the shorter dimension when s x (cos 10 + sin 10) = 3000,
  // so s = 2589.65. At 45 degrees the free crop is limited by the short side alone: 3000 / sqrt 2
  // = 2121.32. Angles of 45 and -45 give the same rectangles, since the crop is centred and
  // depends only on the size of the angle.
  const struct {
    std::int32_t Angle;
    CropAspect Aspect;
    PhotoRect Expected;
  } cases[] = {
      {0, CropAspect::Free, {0, 0, 4000, 3000}},
      {0, CropAspect::Square, {500, 0, 3000, 3000}},
      {0, CropAspect::Widescreen, {0, 375, 4000, 2250}},
      {0, CropAspect::Standard, {0, 0, 4000, 3000}},
      {10, CropAspect::Free, {411.25552704587494, 622.0772652840537, 3637.664490957873, 2404.861439136238}},
      {10, CropAspect::Square, {935.2607875046449, 529.6809998320061, 2589.653970040333, 2589.653970040333}},
      {10, CropAspect::Widescreen, {382.48686194408356, 785.2324726505133, 3695.201821161456, 2078.551024403319}},
      {10, CropAspect::Standard, {585.808862864096, 591.298802606636, 3288.557819321431, 2466.4183644910736}},
      {45, CropAspect::Free, {1414.2135623730949, 1414.213562373095, 2121.320343559643, 2121.3203435596424}},
      {45, CropAspect::Square, {1414.2135623730949, 1414.2135623730949, 2121.320343559643, 2121.320343559643}},
      {45, CropAspect::Widescreen, {1117.228714274745, 1711.198410471445, 2715.2900397563426, 1527.3506473629427}},
      {45, CropAspect::Standard, {1262.6906806902634, 1565.7364440559268, 2424.3661069253058, 1818.2745801939793}},
      {-45, CropAspect::Free, {1414.2135623730949, 1414.213562373095, 2121.320343559643, 2121.3203435596424}},
      {-45, CropAspect::Square, {1414.2135623730949, 1414.2135623730949, 2121.320343559643, 2121.320343559643}},
      {-45, CropAspect::Widescreen, {1117.228714274745, 1711.198410471445, 2715.2900397563426, 1527.3506473629427}},
      {-45, CropAspect::Standard, {1262.6906806902634, 1565.7364440559268, 2424.3661069253058, 1818.2745801939793}},
  };
  const PhotoFrame start = PhotoFrame::Start(4000, 3000);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Angle << " degrees, " << *EnumName(c.Aspect));
    // The frame is made with a Free crop, and the other aspects are then asked of it, so
    // LargestCrop must work from picture size and angle and not from the stored crop.
    const PhotoFrame frame = start.WithAngle(c.Angle, CropAspect::Free);
    const PhotoRect crop = frame.LargestCrop(c.Aspect);
    EXPECT_NEAR(crop.X, c.Expected.X, 1e-9);
    EXPECT_NEAR(crop.Y, c.Expected.Y, 1e-9);
    EXPECT_NEAR(crop.Width, c.Expected.Width, 1e-9);
    EXPECT_NEAR(crop.Height, c.Expected.Height, 1e-9);
    // WithAngle has to store just what LargestCrop returns, hence the exact comparison.
    EXPECT_EQ(frame.LargestCrop(c.Aspect), frame.WithAngle(c.Angle, c.Aspect).Crop);
  }
}

TEST(PhotoFrameTest, TheLargestCropLiesInsideTheStraightenedPicture) {
  // A wide, a tall and a square picture, since the limiting side changes with the shape.
  for (const auto& [width, height] : {std::pair{4000, 3000}, std::pair{3000, 4000}, std::pair{500, 500}}) {
    for (std::int32_t angle = -45; angle <= 45; ++angle) {
      for (const CropAspect aspect :
           {CropAspect::Free, CropAspect::Square, CropAspect::Widescreen, CropAspect::Standard}) {
        SCOPED_TRACE(::testing::Message() << width << " x " << height << " at " << angle << ", " << *EnumName(aspect));
        const PhotoFrame frame = PhotoFrame::Start(width, height).WithAngle(angle, aspect);
        const PhotoRect crop = frame.Crop;
        if (const auto ratio = CropAspects::Ratio(aspect)) {
          EXPECT_NEAR(crop.Width / crop.Height, *ratio, 1e-12);
        }
        // The picture is convex, so if all four corners map into it, the whole crop does and no
        // empty background shows. The small tolerance lets corners lie on the picture's edge.
        for (const PhotoPoint corner :
             {PhotoPoint{crop.X, crop.Y}, PhotoPoint{crop.X + crop.Width, crop.Y},
              PhotoPoint{crop.X, crop.Y + crop.Height}, PhotoPoint{crop.X + crop.Width, crop.Y + crop.Height}}) {
          const PhotoPoint source = frame.ToSource(corner.X, corner.Y);
          EXPECT_GE(source.X, -1e-6);
          EXPECT_GE(source.Y, -1e-6);
          EXPECT_LE(source.X, width + 1e-6);
          EXPECT_LE(source.Y, height + 1e-6);
        }
      }
    }
  }
}

TEST(PhotoFrameTest, DragCropMovesWithinTheCanvasAndResizesAgainstTheAnchor) {
  const PhotoFrame frame = PhotoFrame::Start(400, 300);
  // Spans 100 to 300 across and 100 to 200 down, which leaves 100 free on the left, right, above
  // and below.
  const PhotoRect middle{100, 100, 200, 100};
  // Resizing holds the corner opposite the handle. With the top-left handle that anchor is (300,
  // 200), so dragging by (-20, 10) gives 220 x 90 at (80, 110). A side never falls below 8, even
  // past the anchor: 300 - 8 = 292. This minimum outranks the canvas, so an anchor at 5 yields -3.
  // A move keeps the size, and a crop too wide for the canvas is put at 0.
  const struct {
    const char* Name;
    PhotoRect Start;
    DragHandle Handle;
    double Dx, Dy;
    CropAspect Aspect;
    // With a fixed aspect, the side that the drag changes more leads and the other follows, then
    // both shrink to the room left. Widescreen to the right edge: width 300, height 300 x 9 / 16 =
    // 168.75. To the left edge the anchor's y is 200, so the top is 200 - 168.75 = 31.25. Standard
    // has only 100 beside its anchor, so it becomes 100 x 75 although the height led.
    PhotoRect Expected;
  } cases[] = {
      {"move", middle, DragHandle::Move, 50, 20, CropAspect::Free, {150, 120, 200, 100}},
      {"move past the edges", middle, DragHandle::Move, -500, 500, CropAspect::Free, {0, 200, 200, 100}},
      {"move a full crop", {0, 0, 400, 300}, DragHandle::Move, 30, -40, CropAspect::Free, {0, 0, 400, 300}},
      {"move a crop wider than the canvas",
       {-10, 0, 420, 300},
       DragHandle::Move,
       5,
       5,
       CropAspect::Free,
       {0, 0, 420, 300}},
      {"corner", middle, DragHandle::BottomRight, 50, 30, CropAspect::Free, {100, 100, 250, 130}},
      {"corner past the canvas", middle, DragHandle::BottomRight, 500, 500, CropAspect::Free, {100, 100, 300, 200}},
      {"top left", middle, DragHandle::TopLeft, -20, 10, CropAspect::Free, {80, 110, 220, 90}},
      {"top right", middle, DragHandle::TopRight, 20, -10, CropAspect::Free, {100, 90, 220, 110}},
      {"bottom left", middle, DragHandle::BottomLeft, 20, 10, CropAspect::Free, {120, 100, 180, 110}},
      {"past the anchor", middle, DragHandle::TopLeft, 300, 300, CropAspect::Free, {292, 192, 8, 8}},
      {"no room beside the anchor", {0, 0, 5, 5}, DragHandle::TopLeft, 0, 0, CropAspect::Free, {-3, -3, 8, 8}},
      {"square led by width, held by the room below",
       middle,
       DragHandle::BottomRight,
       50,
       10,
       CropAspect::Square,
       {100, 100, 200, 200}},
      {"square led by height", middle, DragHandle::BottomRight, 10, 50, CropAspect::Square, {100, 100, 150, 150}},
      {"widescreen to the right edge",
       middle,
       DragHandle::BottomRight,
       500,
       0,
       CropAspect::Widescreen,
       {100, 100, 300, 168.75}},
      {"widescreen to the left edge",
       middle,
       DragHandle::TopLeft,
       -500,
       0,
       CropAspect::Widescreen,
       {0, 31.25, 300, 168.75}},
      {"standard wanting more than the room beside",
       {300, 0, 50, 50},
       DragHandle::BottomRight,
       0,
       290,
       CropAspect::Standard,
       {300, 0, 100, 75}},
      {"square higher than the room below",
       {0, 250, 40, 40},
       DragHandle::BottomRight,
       200,
       0,
       CropAspect::Square,
       {0, 250, 50, 50}},
      {"a handle no member has drags the bottom-right corner",
       middle,
       DragHandle(9),
       50,
       30,
       CropAspect::Free,
       {100, 100, 250, 130}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The offsets apply to the crop passed in, not to the frame's own. A drag in progress can
    // therefore be computed from its starting crop each time, without adding up rounding or
    // clamping.
    const PhotoFrame dragged = frame.DragCrop(c.Start, c.Handle, c.Dx, c.Dy, c.Aspect);
    EXPECT_EQ(dragged.Crop, c.Expected);
    PhotoFrame rest = dragged;
    // Puts the original crop back, so that the comparison shows that nothing else in the frame was
    // changed.
    rest.Crop = frame.Crop;
    EXPECT_EQ(rest, frame);
  }
}

}  // namespace
}  // namespace pelmorant
