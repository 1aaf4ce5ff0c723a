/*
 * Checks the options panel in both directions: what its elements show for a state of the view
 * model, and what the view model holds after an element was clicked, written or typed into. The
 * tests build on the scene's helpers and attach either an empty view model or one with a small
 * picture. Some set an element's property and then call the view's handler themselves, which tests
 * the handler without the control's own signal. The test of the bound names goes round the view
 * model and writes the property map that the panel binds to.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QMimeData>
#include <QQmlPropertyMap>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "Pelmorant.App/windows/photo/PhotoOptionsViewScene.h"
#include "engine/photo/MarkFonts.h"
#include "support/Files.h"

namespace pelmorant {
namespace {

using testing::RunEventsUntil;

class PhotoOptionsViewTest : public testing::PhotoOptionsViewScene {};

// No view model is attached while the tables are read, so the values come from the fallbacks in
// the panel's bindings.
TEST_F(PhotoOptionsViewTest, BeforeAttachEveryBindingHoldsItsFallback) {
  struct Case {
    const char* Element;
    const char* Property;
    bool Expected;
  };
  // The annotate expander has two rows because it starts hidden and yet expanded: it must be open
  // when the first picture makes it visible.
  const Case cases[] = {
      {"NoPictureHint", "visible", true},        {"PictureOptionsGrid", "visible", false},
      {"DragOutHandle", "visible", false},       {"FirstExpander", "visible", false},
      {"AnnotateExpander", "visible", false},    {"ThirdExpander", "visible", false},
      {"StatusText", "visible", false},          {"CalloutTextBox", "visible", false},
      {"BlurOptionsPanel", "visible", false},    {"NumberOptionsPanel", "visible", false},
      {"CalloutOptionsPanel", "visible", false}, {"TextOptionsPanel", "visible", false},
      {"ShapeOptionsPanel", "visible", false},   {"ArrowStyleBox", "visible", false},
      {"ShapeFillPanel", "visible", false},      {"TextFillRow", "visible", false},
      {"BrushOptionsPanel", "visible", false},   {"JpegNoteText", "visible", false},
      {"EstimatedSizeText", "visible", false},   {"AnnotateExpander", "expanded", true},
      {"BrightnessSlider", "enabled", false},    {"ContrastSlider", "enabled", false},
      {"SaturationSlider", "enabled", false},    {"SharpenSlider", "enabled", false},
      {"GrayscaleSwitch", "enabled", false},     {"ResetAdjustmentsButton", "enabled", false},
      {"CopyButton", "enabled", false},          {"RemoveBackgroundButton", "enabled", false},
      {"ApplyAreaButton", "enabled", false},     {"ClearAreaButton", "enabled", false},
      {"BrushToggle", "enabled", false},         {"BrushToggle", "checked", false},
      {"DragOutSurface", "enabled", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.Element, c.Property).toBool(), c.Expected) << c.Element << "." << c.Property;
  }
  for (const char* toggle :
       {"SelectToggle", "TextToggle", "PenToggle", "HighlighterToggle", "ArrowToggle", "RectangleToggle",
        "EllipseToggle", "BlurToggle", "NumberToggle", "CalloutToggle", "EraserToggle"}) {
    EXPECT_FALSE(Read(toggle, "enabled").toBool()) << toggle;
    EXPECT_FALSE(Read(toggle, "checked").toBool()) << toggle;
  }
  Picture("photo-panel-without-picture");
  // A user's collapse before the first full update reaches nothing.
  Call("AnnotateExpanderHeader", "clicked");
  Attach();
  // The click above came before Attach, so the view model still has its own value, and attaching
  // opens the expander again if the click had closed it.
  EXPECT_TRUE(photo_->IsAnnotateOpen());
  EXPECT_TRUE(Read("AnnotateExpander", "expanded").toBool());
}

// Each of the names the panel binds, with the elements and properties that show it. A change of
// one name reaches its elements and no other element (nor one inside them).
TEST_F(PhotoOptionsViewTest, EachBoundNameUpdatesOnlyItsOwnElements) {
  AttachWithPicture();
  struct Shown {
    const char* Element;
    const char* Property;
  };
  struct Case {
    const char* Name;
    std::vector<Shown> Elements;
    bool Text = false;  // a text member (shown as the text and its visibility), else a flag
  };
  const std::vector<Shown> tools = {{"SelectToggle", "enabled"}, {"TextToggle", "enabled"},  {"PenToggle", "enabled"},
                                    {"EraserToggle", "enabled"}, {"BrushToggle", "enabled"}, {"CopyButton", "enabled"}};
  std::vector<Shown> picture = {{"NoPictureHint", "visible"},          {"PictureOptionsGrid", "visible"},
                                {"DragOutHandle", "visible"},          {"FirstExpander", "visible"},
                                {"AnnotateExpander", "visible"},       {"ThirdExpander", "visible"},
                                {"BrightnessSlider", "enabled"},       {"GrayscaleSwitch", "enabled"},
                                {"ResetAdjustmentsButton", "enabled"}, {"DragOutSurface", "enabled"}};
  // The picture case ends up with 16 entries, ten listed directly and six tool elements, which all
  // hang on HasPicture alone.
  picture.insert(picture.end(), tools.begin(), tools.end());
  const std::vector<Case> cases = {
      {"HasPicture", picture},
      {"Status", {{"StatusText", "visible"}, {"StatusText", "text"}}, true},
      {"IsAnnotateOpen", {{"AnnotateExpander", "expanded"}}},
      {"HasSelectedText", {{"CalloutTextBox", "visible"}}},
      {"IsBlurOn", {{"BlurOptionsPanel", "visible"}, {"BlurToggle", "checked"}}},
      {"ShowsNumberOptions", {{"NumberOptionsPanel", "visible"}}},
      {"ShowsCalloutOptions", {{"CalloutOptionsPanel", "visible"}}},
      {"ShowsTextOptions", {{"TextOptionsPanel", "visible"}}},
      {"ShowsShapeOptions", {{"ShapeOptionsPanel", "visible"}}},
      {"ShowsArrowStyle", {{"ArrowStyleBox", "visible"}}},
      {"ShowsShapeFill", {{"ShapeFillPanel", "visible"}}},
      {"TextBackground", {{"TextFillRow", "visible"}}},
      {"NextNumberText", {{"NextNumberText", "text"}}, true},
      {"IsSelectOn", {{"SelectToggle", "checked"}}},
      {"IsTextOn", {{"TextToggle", "checked"}}},
      {"IsPenOn", {{"PenToggle", "checked"}}},
      {"IsHighlighterOn", {{"HighlighterToggle", "checked"}}},
      {"IsArrowOn", {{"ArrowToggle", "checked"}}},
      {"IsRectangleOn", {{"RectangleToggle", "checked"}}},
      {"IsEllipseOn", {{"EllipseToggle", "checked"}}},
      {"IsNumberOn", {{"NumberToggle", "checked"}}},
      {"IsCalloutOn", {{"CalloutToggle", "checked"}}},
      {"IsEraserOn", {{"EraserToggle", "checked"}}},
      {"CanUseAi", {{"RemoveBackgroundButton", "enabled"}}},
      {"IsBrushOn", {{"BrushOptionsPanel", "visible"}, {"BrushToggle", "checked"}}},
      {"HasAreaMask", {{"ApplyAreaButton", "enabled"}, {"ClearAreaButton", "enabled"}}},
      {"JpegNote", {{"JpegNoteText", "visible"}, {"JpegNoteText", "text"}}, true},
      {"EstimatedSizeText", {{"EstimatedSizeText", "visible"}, {"EstimatedSizeText", "text"}}, true},
  };
  // Guards the table: a case added or dropped has to be matched here on purpose.
  ASSERT_EQ(cases.size(), 28u);
  Call("SaveButtonArrow", "clicked");  // the output options show
  // Writing the map directly allows states the view model would not give, such as every tool being
  // on at once. Only then does each element start from a shown state.
  auto* map = qobject_cast<QQmlPropertyMap*>(view_->Photo());
  ASSERT_NE(map, nullptr);
  // Every name on (a flag true, a text set), so that every element shows.
  for (const Case& c : cases)
    map->insert(QString::fromLatin1(c.Name), c.Text ? QVariant(QStringLiteral("on")) : QVariant(true));
  QCoreApplication::processEvents();
  // Flattens all elements into one list in table order; the comparison below walks the same two
  // loops, so an index means the same element in both snapshots.
  const auto snapshot = [&] {
    std::vector<QVariant> values;
    for (const Case& c : cases) {
      for (const Shown& shown : c.Elements) values.push_back(Read(shown.Element, shown.Property));
    }
    return values;
  };
  const std::vector<QVariant> before = snapshot();
  // Whether the element is one of the case's or lies inside one of them.
  const auto ownedBy = [&](const Case& c, const char* element) {
    // Visible and enabled report the effective state, so an element inside a hidden or disabled
    // one changes although its own binding did not. Walking up the parents finds these cases, and
    // the comparison leaves them out.
    for (const QQuickItem* item = Item(element); item; item = item->parentItem()) {
      for (const Shown& own : c.Elements) {
        if (item == Item(own.Element)) return true;
      }
    }
    return false;
  };
  // One name at a time is turned off and put back at the end of the round, so the single snapshot
  // taken before the loop stays valid for each case.
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.Name);
    map->insert(name, c.Text ? QVariant(QString()) : QVariant(false));
    const std::vector<QVariant> after = snapshot();
    std::size_t index = 0;
    for (const Case& other : cases) {
      for (const Shown& shown : other.Elements) {
        // Compares addresses, which works because both loops go over the same vector by reference.
        const bool own = &other == &c;
        if (own) {
          // Only a difference is asked for, not a fixed value: NoPictureHint turns visible when
          // HasPicture goes off, while the others in that case turn off.
          EXPECT_NE(after[index], before[index]) << c.Name << " " << shown.Element << "." << shown.Property;
        } else if (!ownedBy(c, shown.Element)) {
          EXPECT_EQ(after[index], before[index]) << c.Name << " changed " << shown.Element << "." << shown.Property;
        }
        ++index;
      }
    }
    map->insert(name, c.Text ? QVariant(QStringLiteral("on")) : QVariant(true));
  }
}

// The toggles are clicked, but the tool is read from the view model and the checked states from
// the panel, so the test sees that a toggle mirrors the tool and keeps no state of its own.
TEST_F(PhotoOptionsViewTest, TheToolTogglesShowTheViewModelsToolOnly) {
  AttachWithPicture();
  EXPECT_TRUE(Read("SelectToggle", "checked").toBool());
  // Having no tool is shown as Select, whose toggle is checked while the tool is None.
  EXPECT_EQ(Read("ToolNameText", "text").toString().toStdString(), PhotoViewModel::ToolButtonName(PhotoTool::None));
  Call("BlurToggle", "clicked");
  EXPECT_EQ(photo_->Tool(), PhotoTool::Blur);
  for (const char* toggle : {"SelectToggle", "TextToggle", "PenToggle", "EraserToggle", "BrushToggle"}) {
    EXPECT_FALSE(Read(toggle, "checked").toBool()) << toggle;
  }
  EXPECT_TRUE(Read("BlurToggle", "checked").toBool());
  EXPECT_TRUE(Read("BlurOptionsPanel", "visible").toBool());
  // Clicking the active tool leaves it chosen.
  Call("BlurToggle", "clicked");
  EXPECT_EQ(photo_->Tool(), PhotoTool::Blur);
  EXPECT_TRUE(Read("BlurToggle", "checked").toBool());
  // The area brush has its own toggle; unchecking it goes back to Select.
  Call("BrushToggle", "clicked");
  EXPECT_EQ(photo_->Tool(), PhotoTool::RemoveArea);
  EXPECT_TRUE(Read("BrushToggle", "checked").toBool());
  EXPECT_FALSE(Read("BlurToggle", "checked").toBool());
  EXPECT_TRUE(Read("BrushOptionsPanel", "visible").toBool());
  Call("BrushToggle", "clicked");
  // The second click turns the brush off and gives None, not the blur tool that was active before
  // the brush.
  EXPECT_EQ(photo_->Tool(), PhotoTool::None);
  Call("PenToggle", "clicked");
  Picture("photo-panel-pen");
  // The toggles' keys only describe them.
  EXPECT_EQ(Read("PenToggle", "tip").toString(), "Pen (P)");
  EXPECT_EQ(Read("EraserToggle", "tip").toString(), "Eraser (X): drag over marks to remove them whole");
}

// No picture is opened, so the expander is hidden; its header signal is emitted directly and does
// not need it to be visible.
TEST_F(PhotoOptionsViewTest, TheAnnotateExpanderFollowsAndWritesIsAnnotateOpen) {
  Attach();
  Call("AnnotateExpanderHeader", "clicked");
  EXPECT_FALSE(photo_->IsAnnotateOpen());
  photo_->SetIsAnnotateOpen(true);
  EXPECT_TRUE(Read("AnnotateExpander", "expanded").toBool());
  // The user's flips and the view model's keep taking turns.
  Call("AnnotateExpanderHeader", "clicked");
  EXPECT_FALSE(photo_->IsAnnotateOpen());
  EXPECT_FALSE(Read("AnnotateExpander", "expanded").toBool());
  photo_->SetIsAnnotateOpen(true);
  // This second change from the view model shows that the clicks left the binding alone. A plain
  // QML assignment to a bound property would have removed the binding, and the expander would no
  // longer follow.
  EXPECT_TRUE(Read("AnnotateExpander", "expanded").toBool());
}

TEST_F(PhotoOptionsViewTest, TheEyedropperStartedByItsKeyRingsTheRowOfTheTool) {
  AttachWithPicture();
  struct Case {
    PhotoTool Tool;
    const char* Ringed;
    const char* Other;
  };
  // Text has an ink row of its own, while Pen and Rectangle share the shape row; each case also
  // checks that the other row is not ringed.
  const Case cases[] = {{PhotoTool::Text, "TextInkRow", "ShapeInkRow"},
                        {PhotoTool::Pen, "ShapeInkRow", "TextInkRow"},
                        {PhotoTool::Rectangle, "ShapeInkRow", "TextInkRow"}};
  for (const Case& c : cases) {
    photo_->SetTool(c.Tool);
    ASSERT_TRUE(photo_->StartToolEyedropper());
    EXPECT_TRUE(Read(c.Ringed, "isEyedropperOn").toBool()) << c.Ringed;
    EXPECT_FALSE(Read(c.Other, "isEyedropperOn").toBool()) << c.Other;
    // Ends the eyedropper before the next round, so each case starts with no row ringed.
    photo_->CancelEyedropper();
    EXPECT_FALSE(Read(c.Ringed, "isEyedropperOn").toBool()) << c.Ringed;
  }
}

TEST_F(PhotoOptionsViewTest, CancellingLivePicksInTheShapeFillRowPutsBackNoFill) {
  AttachWithPicture();
  photo_->SetTool(PhotoTool::Rectangle);
  // Starting without a fill makes the cancel meaningful: it has to bring back the absence of a
  // colour, not some earlier colour.
  ASSERT_FALSE(photo_->ShapeFill().has_value());
  // The number under which the view's picker handlers know the shape fill row.
  constexpr int kShapeFillRow = 7;
  view_->OnColorPicking(kShapeFillRow, QColor(255, 0, 0, 10));  // the alpha is dropped
  EXPECT_EQ(photo_->ShapeFill(), (PhotoColor{255, 0, 0}));
  view_->OnColorPicking(kShapeFillRow, QColor(0, 0, 255));
  EXPECT_EQ(Read("ShapeFillRow", "color").value<QColor>(), QColor(0, 0, 255));
  view_->OnPickerClosed(kShapeFillRow, true);
  // Two colours were previewed, red and then blue. Cancelling returns to the state before the
  // first of them, so red must not come back either.
  EXPECT_FALSE(photo_->ShapeFill().has_value());
  // No fill reaches the row as a null value, which differs from any real colour, black included.
  EXPECT_TRUE(Read("ShapeFillRow", "color").isNull());
  // Closed without cancelling, the last pick stays and is remembered.
  view_->OnColorPicking(kShapeFillRow, QColor(0, 255, 0));
  view_->OnPickerClosed(kShapeFillRow, false);
  EXPECT_EQ(photo_->ShapeFill(), (PhotoColor{0, 255, 0}));
  ASSERT_FALSE(photo_->RecentColors().empty());
  // The list has the newest colour first and is shared: a colour picked in the fill row shows up
  // in the ink row.
  EXPECT_EQ(Read("ShapeInkRow", "recent").toList().front().value<QColor>(), QColor(0, 255, 0));
}

TEST_F(PhotoOptionsViewTest, TheScaleBoxStoresItsValueWithinTheModesRange) {
  AttachWithPicture();
  struct Case {
    int Mode;
    double Typed;
    std::int32_t Percent;
    std::int32_t MaxWidth;
  };
  // Mode 0 is percent: 0 is raised to 1, 250 is cut to 100 and 50 is kept. Mode 1 is the width: 0
  // is raised to 1, and halves go to the even number, so 2.5 gives 2 and 3.5 gives 4. The cases
  // share one view model, so the percent stays at 50 from the third row on, and the width is
  // untouched until the fourth.
  const Case cases[] = {{0, 0, 1, 1920}, {0, 250, 100, 1920}, {0, 50, 50, 1920},
                        {1, 0, 50, 1},   {1, 2.5, 50, 2},     {1, 3.5, 50, 4}};
  for (const Case& c : cases) {
    Write("ScaleModeButtons", "selectedIndex", c.Mode);
    // Lifts the box's own limit so that 250 arrives unchanged and the limit checked is the one in
    // the handler.
    Write("ScaleBox", "maximum", std::numeric_limits<double>::infinity());
    Write("ScaleBox", "value", c.Typed);
    view_->OnScaleValueChanged(c.Typed);
    EXPECT_EQ(photo_->Output().Percent, c.Percent) << c.Mode << " " << c.Typed;
    EXPECT_EQ(photo_->Output().MaxWidth, c.MaxWidth) << c.Mode << " " << c.Typed;
  }
}

TEST_F(PhotoOptionsViewTest, SwitchingTheScaleModeShowsTheRememberedValueAndItsRange) {
  AttachWithPicture();
  // Percent and width are stored side by side and ByWidth tells which one counts, so both can be
  // set to unusual values before the mode is switched.
  PhotoOutput output = photo_->Output();
  output.Percent = 40;
  output.MaxWidth = 800;
  photo_->SetOutput(output);
  Write("ScaleModeButtons", "selectedIndex", 1);
  view_->OnOptionChanged(true);
  EXPECT_TRUE(photo_->Output().ByWidth);
  // 800 lies above the percent mode's maximum of 100, so the box shows it only if value and range
  // have both changed over.
  EXPECT_EQ(Read("ScaleBox", "value").toDouble(), 800);
  EXPECT_EQ(Read("ScaleBox", "maximum").toDouble(), 100000);
  EXPECT_EQ(Read("ScaleBox", "header").toString(), "Max width (pixels)");
  Write("ScaleModeButtons", "selectedIndex", 0);
  view_->OnOptionChanged(true);
  EXPECT_FALSE(photo_->Output().ByWidth);
  // The earlier 40 is back, so the time spent in width mode did not overwrite the percent.
  EXPECT_EQ(Read("ScaleBox", "value").toDouble(), 40);
  EXPECT_EQ(Read("ScaleBox", "maximum").toDouble(), 100);
  EXPECT_EQ(Read("ScaleBox", "header").toString(), "Scale (%)");
}

TEST_F(PhotoOptionsViewTest, AnEmptyScaleBoxKeepsTheStoredValueThroughAFormatChange) {
  AttachWithPicture();
  PhotoOutput output = photo_->Output();
  output.Percent = 60;
  photo_->SetOutput(output);
  Call("SaveButtonArrow", "clicked");  // the output options
  // Not-a-number is how the box reports that it is empty; it can be neither limited nor rounded,
  // so the handler has to leave the stored value alone.
  Write("ScaleBox", "value", std::nan(""));
  view_->OnScaleValueChanged(std::nan(""));
  EXPECT_EQ(photo_->Output().Percent, 60);
  // Changing the format stores the output options again while the scale box is still empty; the
  // percent must come from the stored 60 and not from the box.
  Write("FormatBox", "currentIndex", 1);
  EXPECT_EQ(photo_->Output().Format, PhotoFormat::Jpeg);
  EXPECT_EQ(photo_->Output().Percent, 60);
  // JPEG and WebP show the quality; PNG collapses it.
  EXPECT_TRUE(Read("QualitySlider", "visible").toBool());
  Write("FormatBox", "currentIndex", 2);
  EXPECT_TRUE(Read("QualitySlider", "visible").toBool());
  Write("FormatBox", "currentIndex", 0);
  EXPECT_FALSE(Read("QualitySlider", "visible").toBool());
  EXPECT_EQ(photo_->Output().Percent, 60);
  Write("FormatBox", "currentIndex", 1);
  // Lets the work set off by the format change end before the picture is taken.
  Settle();
  Picture("photo-panel-save-options");
}

// While one encode is held back, further quality changes must not queue up one by one. The encode
// for 50 is the first; 60, 70 and 80 arrive during it and may cost one more between them, which
// makes two at most.
TEST_F(PhotoOptionsViewTest, QualityChangesDuringAHeldEstimateEncodeAtMostTwice) {
  AttachWithPicture();
  Write("FormatBox", "currentIndex", 1);
  // Switching to JPEG starts an estimate of its own, which must be over before the encodes are
  // counted.
  Settle();
  const int before = imaging_->Encodes();
  imaging_->HoldNextEncode();
  Write("QualitySlider", "value", 50);
  // The held encode has to be running before the next changes come. Otherwise they could be merged
  // before any encode began, and the limit would say nothing about changes that arrive during one.
  ASSERT_TRUE(RunEventsUntil([&] { return imaging_->Encodes() == before + 1; }));
  Write("QualitySlider", "value", 60);
  Write("QualitySlider", "value", 70);
  Write("QualitySlider", "value", 80);
  // Lets the held encode go on; without this Settle would wait for work that cannot end.
  imaging_->Release();
  Settle();
  EXPECT_EQ(photo_->Output().Quality, 80);
  EXPECT_LE(imaging_->Encodes() - before, 2);
}

TEST_F(PhotoOptionsViewTest, AdjustmentSlidersPreviewAndCommitOneStepOnRelease) {
  AttachWithPicture();
  // States are compared by pointer, so equality means the same committed state and not just equal
  // values.
  const PhotoStatePtr before = photo_->Committed();
  Write("BrightnessSlider", "value", 20.5);
  Write("BrightnessSlider", "value", 30.5);
  // 30.5 becomes 30, where rounding halves up would give 31.
  EXPECT_EQ(photo_->Adjustments().Brightness, 30);  // halves to even
  EXPECT_EQ(photo_->Committed(), before);
  view_->OnAdjustmentReleased();
  EXPECT_NE(photo_->Committed(), before);
  EXPECT_EQ(photo_->Committed()->Adjustments.Brightness, 30);
  // One undo returns to the very state from before the drag, although the slider took two values
  // on the way: only the release makes a step.
  EXPECT_TRUE(photo_->Undo());
  EXPECT_EQ(photo_->Committed(), before);
  EXPECT_EQ(Read("BrightnessSlider", "value").toDouble(), 0);
}

// The view model separates lines with a carriage return and the text box with a line feed. Typing
// a, Shift+Enter and b is therefore stored as "a\rb" and shown as "a\nb".
TEST_F(PhotoOptionsViewTest, TheTextBoxShowsLineBreaksAndCommitsOnEnter) {
  // The picture is larger than the default 40 x 30, so that the point (100, 100) lies inside it.
  AttachWithPicture(400, 300);
  photo_->SetTool(PhotoTool::Text);
  ASSERT_TRUE(photo_->PlaceTextAt(100, 100));
  // Placing a text moves the focus to the text box without a click; the keys below would otherwise
  // go elsewhere.
  ASSERT_TRUE(RunEventsUntil([&] { return Item("CalloutTextBox")->hasActiveFocus(); }));
  Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  Key(Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
  Key(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
  EXPECT_EQ(photo_->MarkText(), "a\rb");
  Picture("photo-panel-text-selected");
  EXPECT_EQ(Read("CalloutTextBox", "text").toString(), "a\nb");
  EXPECT_NE(photo_->Current(), photo_->Committed());  // typed, not yet committed
  // Enter without Shift commits the typed text, after which the current state and the committed
  // one are the same.
  Key(Qt::Key_Return);
  EXPECT_EQ(Read("CalloutTextBox", "text").toString(), "a\nb");  // Enter adds no line
  EXPECT_EQ(photo_->Current(), photo_->Committed());
  EXPECT_EQ(photo_->MarkText(), "a\rb");
}

TEST_F(PhotoOptionsViewTest, EachFontEntryIsDrawnInThePaintersFamily) {
  const QStringList names = PhotoOptionsView::Fonts();
  const QStringList families = PhotoOptionsView::FontFamilies();
  // Names and families are parallel lists matched by index, in which the same position must mean
  // the same font.
  ASSERT_EQ(names.size(), static_cast<qsizetype>(PhotoViewModel::Fonts.size()));
  for (qsizetype i = 0; i < names.size(); ++i) {
    EXPECT_EQ(families[i].toStdString(), MarkFontFor(names[i].toStdString()).Family) << names[i].toStdString();
  }
  EXPECT_EQ(Read("TextFontBox", "count").toInt(), names.size());
}

TEST_F(PhotoOptionsViewTest, ADragWithoutAPictureStartsNothing) {
  Attach();
  view_->OnDragOutStarting();
  Settle();
  EXPECT_TRUE(drags_.empty());
  // The scene only names the drag folder and does not create it, so its absence shows that no file
  // was written on the way.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Drag"));
}

// Runs the drag once with the button held and once after it was let go, and compares the number of
// recorded drags.
TEST_F(PhotoOptionsViewTest, ADragCarriesTheFileItsBytesAndTheMarkerInANewDragFolder) {
  AttachWithPicture();
  QQuickItem* surface = Item("DragOutSurface");
  ASSERT_NE(surface, nullptr);
  window_->grabWindow();  // lays the panel out with the picture's options shown
  // The drag starts only while the button is held.
  const QPointF at = surface->mapToScene(QPointF(surface->width() / 2, surface->height() / 2));
  QMouseEvent down(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  // The press goes to the window and is delivered like a real one, so the surface's pressed state
  // is genuine and not written by the test.
  QCoreApplication::sendEvent(window_.get(), &down);
  ASSERT_TRUE(surface->property("pressed").toBool());
  view_->OnDragOutStarting();
  // The drag starts only once the picture file has been written, which happens after the handler
  // returned.
  ASSERT_TRUE(RunEventsUntil([&] { return !drags_.empty(); }));
  const QMimeData& data = *drags_.front();
  ASSERT_EQ(data.urls().size(), 1);
  const std::filesystem::path file = data.urls().front().toLocalFile().toStdString();
  // The file lies two levels below the drag folder, in a folder of its own, so its name need not
  // make way for an earlier drag.
  EXPECT_EQ(file.parent_path().parent_path(), folder_ / "Drag");
  EXPECT_EQ(file.extension(), ".png");
  // The mime data also carries the encoded picture itself, as many bytes as the file has, for
  // targets that do not take files.
  EXPECT_EQ(data.data(QStringLiteral("image/png")).size(), static_cast<qsizetype>(std::filesystem::file_size(file)));
  // The marker tells the editor its own drag: the canvas refuses a drop that has it, as the drop
  // tests of the photo view check.
  EXPECT_EQ(data.data(QString::fromLatin1(PhotoOptionsView::kDragMarker)), "1");
  QMouseEvent up(QEvent::MouseButtonRelease, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QCoreApplication::sendEvent(window_.get(), &up);
  // With the button let go before the file is written, nothing is dragged.
  view_->OnDragOutStarting();
  // Waits until the second export is over, so that a drag starting late would be counted too.
  Settle();
  EXPECT_EQ(drags_.size(), 1u);
}

}  // namespace
}  // namespace pelmorant
