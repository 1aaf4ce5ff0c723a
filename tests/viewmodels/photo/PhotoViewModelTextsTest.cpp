/*
 * Checks how text gets onto a picture and changes there: placed by a press, opened again for
 * editing, restyled, or pasted from the clipboard. The view model keeps the current tool, the
 * selection and the text defaults between calls, so the order of calls within a test matters.
 * Results are read from the top layer's mark and pose, the layer and step counts, and the two
 * recorded events.
 */
#include "viewmodels/photo/PhotoMarksTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelTextsTest : public testing::PhotoMarksTestKit {
 protected:
  void SetUp() override {
    // The size matters below: its centre is (200, 150), and pasted text is fitted to its width of
    // 400.
    OpenPicture(400, 300);
    placed_ = photo_->TextPlaced.Subscribe([this] { events_.push_back("TextPlaced"); });
    started_ = photo_->TextEditStarted.Subscribe([this] { events_.push_back("TextEditStarted"); });
  }

  bool PasteText(std::string text) {
    // Cleared first, so nothing from an earlier paste can be picked up instead of the text.
    clipboard_.Clear();
    clipboard_.OfferText(std::move(text));
    return Run(photo_->PasteAsync());
  }

  // Event names in the order raised.
  std::vector<std::string> events_;
  SubscriptionToken placed_;
  SubscriptionToken started_;
};

TEST_F(PhotoViewModelTextsTest, ATextIsPlacedWithTheDefaultsAndAPressBesideItEndsItsEditing) {
  EXPECT_EQ(photo_->TextSize(), 16);
  photo_->SetTextSize(2);
  // Sizes below 8 are raised to 8.
  EXPECT_EQ(photo_->TextSize(), 8);
  photo_->SetTextSize(30);
  photo_->SetTextBold(true);
  photo_->SetTextBackground(true);
  photo_->SetTool(PhotoTool::Text);
  ASSERT_TRUE(photo_->PlaceTextAt(50, 40));
  EXPECT_EQ(events_, std::vector<std::string>{"TextPlaced"});
  const PhotoMark mark = TopMark();
  EXPECT_EQ(mark.Text, "Text");
  EXPECT_EQ(mark.FontSize, 30);
  EXPECT_TRUE(mark.Bold);
  // Turning the background on shows up as NoFill being false.
  EXPECT_FALSE(mark.NoFill);
  EXPECT_EQ(mark.FontFamily, "Segoe UI");
  // The text box's top-left corner lands on the press.
  const PastedPose pose = *photo_->Current()->PoseOf(Top()->Id);
  // The pose gives the box's centre, so half the width back from X is the left edge.
  EXPECT_NEAR(pose.X - pose.Width / 2, 50, 1);
  EXPECT_NEAR(pose.Y - pose.Height / 2, 40, 1);

  // The placed text is still being edited, so this press only ends that and drops the selection;
  // the same press again places a second text.
  EXPECT_FALSE(photo_->PlaceTextAt(300, 250));
  EXPECT_FALSE(photo_->HasSelection());
  EXPECT_EQ(Layers(), 1u);
  EXPECT_TRUE(photo_->PlaceTextAt(300, 250));
  EXPECT_EQ(Layers(), 2u);
}

TEST_F(PhotoViewModelTextsTest, ADoubleTapOpensATextMarkForEditing) {
  photo_->SetTool(PhotoTool::Callout);
  ASSERT_TRUE(photo_->PlaceCallout(20, 50, 80, 50));
  photo_->SetTool(PhotoTool::Text);
  ASSERT_TRUE(photo_->PlaceTextAt(150, 150));
  const PhotoPoint placeholder = CentreOf(Top());
  // The first press ends the editing of the placeholder, the second places the new text.
  ASSERT_FALSE(photo_->PlaceTextAt(250, 50));
  ASSERT_TRUE(photo_->PlaceTextAt(250, 50));
  photo_->PreviewCalloutText("Hello");
  photo_->CommitCalloutText();
  const PhotoPoint hello = CentreOf(Top());
  events_.clear();

  photo_->SetTool(PhotoTool::None);
  // This point is on the callout, which gets selected but not opened as text.
  EXPECT_FALSE(photo_->EditTextAt(80, 50));
  EXPECT_TRUE(photo_->HasSelectedCallout());
  EXPECT_TRUE(photo_->EditTextAt(placeholder.X, placeholder.Y));
  EXPECT_TRUE(photo_->EditTextAt(hello.X, hello.Y));
  // The untouched placeholder raises TextPlaced again, while the text changed to "Hello" raises
  // TextEditStarted.
  EXPECT_EQ(events_, (std::vector<std::string>{"TextPlaced", "TextEditStarted"}));
  photo_->SetTool(PhotoTool::Pen);
  EXPECT_FALSE(photo_->EditTextAt(hello.X, hello.Y));
}

TEST_F(PhotoViewModelTextsTest, TextOptionsWithACalloutSelectedOnlyChangeTheDefault) {
  photo_->SetTool(PhotoTool::Callout);
  ASSERT_TRUE(photo_->PlaceCallout(20, 50, 80, 50));
  const PhotoMark callout = TopMark();
  photo_->SetTextBold(true);
  photo_->SetTextAlign(TextAlign::Right);
  EXPECT_EQ(TopMark(), callout);
  // The same state object in both places means no uncommitted preview is pending.
  EXPECT_EQ(photo_->Current(), photo_->Committed());
  EXPECT_TRUE(photo_->TextBold());
  photo_->SetTool(PhotoTool::Text);
  // With a callout selected, no text is being edited, so one press is enough to place.
  ASSERT_TRUE(photo_->PlaceTextAt(200, 200));
  EXPECT_TRUE(TopMark().Bold);
  EXPECT_EQ(TopMark().Align, TextAlign::Right);
  // With the text selected the options restyle it as one step.
  const int steps = Steps();
  // The three changes stay a preview until CommitCalloutText turns them into a single step.
  photo_->SetTextItalic(true);
  photo_->SetTextEffect(TextEffect::Outline);
  photo_->SetTextFont("Georgia");
  photo_->CommitCalloutText();
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_TRUE(TopMark().Italic);
  EXPECT_EQ(TopMark().Effect, TextEffect::Outline);
  EXPECT_EQ(TopMark().FontFamily, "Georgia");
}

TEST_F(PhotoViewModelTextsTest, PastedTextIsTrimmedCentredAndOneStep) {
  const int steps = Steps();
  ASSERT_TRUE(PasteText("  two\r\nlines  "));
  // The outer spaces go, and the \r\n pair becomes a single \r.
  EXPECT_EQ(TopMark().Text, "two\rlines");
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_TRUE(photo_->HasSelectedPastedImage());
  // Pasted text is selected but, unlike a placed one, not announced for editing.
  EXPECT_TRUE(events_.empty());
  const PhotoPoint centre = CentreOf(Top());
  EXPECT_NEAR(centre.X, 200, 1);
  EXPECT_NEAR(centre.Y, 150, 1);
}

TEST_F(PhotoViewModelTextsTest, ALongPastedTextShrinksToFitOrToEight) {
  photo_->SetTextSize(100);
  ASSERT_TRUE(PasteText("A paragraph long enough to be wider than the picture"));
  // Kept in a variable because the second paste puts another layer on top.
  const PhotoLayer fitted = Top();
  EXPECT_LT(fitted->Mark->FontSize, 100);
  EXPECT_GT(fitted->Mark->FontSize, 8);
  EXPECT_LE(fitted->Pixels.Width(), 400);
  EXPECT_TRUE(errors_.empty());

  // 200 lines in a height of 300 would leave 1.5 pixels a line, so no allowed size fits.
  std::string endless;
  for (int i = 0; i < 200; ++i) endless += "line\n";
  ASSERT_TRUE(PasteText(endless));
  EXPECT_EQ(TopMark().FontSize, 8);
  // At the smallest size the text is kept even though it runs over the picture's height.
  EXPECT_GT(Top()->Pixels.Height(), 300);
  // The tries too large to draw were quiet.
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PhotoViewModelTextsTest, PastingNothingOrWithoutAPictureSaysWhatIsMissing) {
  // Blank text is trimmed to nothing and gives the same message as an empty clipboard.
  EXPECT_FALSE(PasteText(" \t\r\n "));
  EXPECT_EQ(errors_, std::vector<std::string>{"There is no picture or text on the clipboard to paste."});
  errors_.clear();
  clipboard_.Clear();
  EXPECT_FALSE(Run(photo_->PasteTextAsync(std::nullopt)));
  EXPECT_EQ(errors_, std::vector<std::string>{"There is no picture or text on the clipboard to paste."});
  errors_.clear();
  clipboard_.OfferText("words");
  // With nullopt the text has no picture to go to, even though SetUp opened one. The empty
  // clipboard above is reported before that.
  EXPECT_FALSE(Run(photo_->PasteTextAsync(std::nullopt)));
  EXPECT_EQ(errors_, std::vector<std::string>{"Open a picture first, then paste the text onto it."});
  EXPECT_EQ(Layers(), 0u);
}

}  // namespace
}  // namespace pelmorant
