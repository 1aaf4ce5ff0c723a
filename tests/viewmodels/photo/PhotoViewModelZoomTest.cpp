#include "viewmodels/photo/PhotoViewModelTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelZoomTest : public testing::PhotoViewModelTestKit {
 protected:
  void SetUp() override { Open(Picture(folder_ / "a.png")); }
};

TEST_F(PhotoViewModelZoomTest, ZoomStepsFromTheFitScale) {
  struct Case {
    double Fit;
    std::optional<double> Start;
    std::int32_t Steps;
    double Scale;
  };
  const Case cases[] = {
      {0.4, std::nullopt, 1, 0.5}, {0.4, std::nullopt, -1, 1.0 / 3}, {1, 5, 3, 8},      {0.05, std::nullopt, -1, 0.05},
      {20, std::nullopt, 0, 8},    {1, std::nullopt, -2, 2.0 / 3},   {1, 0.1, -1, 0.1},
  };
  for (const Case& c : cases) {
    photo_->ZoomToFit();
    photo_->SetFitScale(c.Fit);
    if (c.Start) photo_->ZoomTo(*c.Start);
    photo_->ZoomBy(c.Steps);
    EXPECT_DOUBLE_EQ(photo_->Scale(), c.Scale) << c.Fit << " " << c.Steps;
  }
  photo_->ZoomToFit();
  photo_->SetFitScale(0.05);
  photo_->ZoomTo(0.01);
  EXPECT_DOUBLE_EQ(photo_->Scale(), 0.05);
  EXPECT_FALSE(photo_->ShowsOverview());
  photo_->ZoomTo(1);
  EXPECT_TRUE(photo_->ShowsOverview());
}

TEST_F(PhotoViewModelZoomTest, TypedPercentagesFollowTheDisplayScale) {
  photo_->SetDisplayScale(1.5);
  photo_->ZoomToPercentValue(100);
  EXPECT_NEAR(photo_->Scale(), 2.0 / 3, 1e-12);
  EXPECT_EQ(photo_->ZoomText(), "100%");
  notices_.clear();
  photo_->ZoomToPercent(" 100 % ");
  EXPECT_TRUE(notices_.empty());
  photo_->ZoomToPercent("150");
  EXPECT_EQ(photo_->ZoomText(), "150%");

  // A switch of picture fits again.
  Open(Picture(folder_ / "b.png"));
  EXPECT_TRUE(photo_->IsFit());
}

TEST_F(PhotoViewModelZoomTest, PercentTextsParseOnlyAsPlainPositiveNumbers) {
  const std::pair<std::optional<std::string>, std::optional<double>> cases[] = {{"150", 150},
                                                                                {" 150 % ", 150},
                                                                                {"12.5%", 12.5},
                                                                                {"0", std::nullopt},
                                                                                {"-50", std::nullopt},
                                                                                {"1e3", std::nullopt},
                                                                                {"1,000", std::nullopt},
                                                                                {"abc", std::nullopt},
                                                                                {std::nullopt, std::nullopt},
                                                                                {"1.2.3", std::nullopt},
                                                                                {"%", std::nullopt}};
  for (const auto& [text, percent] : cases) {
    EXPECT_EQ(PhotoViewModel::ParseZoomPercent(text), percent) << text.value_or("(none)");
  }
}

TEST_F(PhotoViewModelZoomTest, TheOverviewFitsItsSquareAndKeepsTheViewInside) {
  EXPECT_EQ(PhotoViewModel::OverviewSize(4000, 1000), (std::pair<double, double>{160, 40}));
  EXPECT_EQ(PhotoViewModel::OverviewSize(4000, 100), (std::pair<double, double>{160, 24}));
  EXPECT_EQ(PhotoViewModel::OverviewSize(0, 10), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(PhotoViewModel::ClampScroll(-5, 1000, 400, 24), 0);
  EXPECT_EQ(PhotoViewModel::ClampScroll(900, 1000, 400, 24), 648);
  // A 1000-unit canvas at scale 1 in a 400 viewport, scrolled to its end: the box ends at the far end.
  EXPECT_EQ(PhotoViewModel::OverviewSpan(1000, 1, 400, 624, 24, 250), (std::pair<double, double>{150, 100}));
  EXPECT_EQ(PhotoViewModel::OverviewSpan(1000, 1, 1, 0, 24, 250), (std::pair<double, double>{0, 8}));
  EXPECT_EQ(PhotoViewModel::OverviewSpan(0, 1, 400, 0, 24, 100), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(PhotoViewModel::OverviewCentre(1000, 1, 400, 24, 100, 50, 0), 324);
}

}  // namespace
}  // namespace pelmorant
