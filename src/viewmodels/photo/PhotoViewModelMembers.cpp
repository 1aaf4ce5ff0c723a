// The members of the photo view model that the canvas and the options panel bind to.
#include "model/core/BindableMembers.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// A colour option as its "#RRGGBB" text.
template <PhotoColor (PhotoViewModel::*Get)() const>
std::string HexOf(const PhotoViewModel& photo) {
  // The getter is a template argument, so HexOf<&P::NumberFill> is an ordinary function that takes
  // the view model and can stand in the table like the lambdas there. It fits only const getters
  // without arguments that return a plain PhotoColor; an optional colour such as ShapeFill needs
  // its own lambda.
  return (photo.*Get)().Hex();
}

}  // namespace

// Builds the table that links each name to the code that reads the member and, for the two-way
// entries, to the setter that writes it. The one-way members have no setter here and change
// through methods of the view model, as Aspect does through SetAspect. The names are the same
// texts that the view model passes to Notify, such as "Angle" and "AngleText" in Preview. They are
// plain strings, so the compiler does not notice a misspelt or renamed one; change both places
// together.
const BindMemberList& PhotoViewModel::BindableMembers() {
  using P = PhotoViewModel;
  // Built once, on the first call, and shared by all view models after that; C++ makes this first
  // initialisation safe even when threads race for it. The entries must therefore not capture a
  // particular view model: the member pointers and the lambdas receive the object they read as an
  // argument. The tool entries work that way, each asking the given object whether one fixed tool
  // is on.
  static const BindMemberList members(
      BindMembers<P>()
          // Pictures and the strip.
          .OneWay("HasPicture", &P::HasPicture)
          .OneTime("Strip", &P::Strip)
          .OneWay("SelectedItem", &P::SelectedItem)
          .OneWay("Status", &P::Status)
          .OneTime("EmptyText", [](const P&) { return P::EmptyText(); })
          // History.
          .OneWay("CanUndo", &P::CanUndo)
          .OneWay("CanRedo", &P::CanRedo)
          .OneWay("HasUnsavedPictures", &P::HasUnsavedPictures)
          // Selection.
          .OneWay("HasSelection", &P::HasSelection)
          .OneWay("HasGroup", &P::HasGroup)
          .OneWay("HasSelectedPastedImage", &P::HasSelectedPastedImage)
          // Saving.
          .OneWay("JpegNote", &P::JpegNote)
          .OneWay("EstimatedSizeText", &P::EstimatedSizeText)
          // Whole-picture edits.
          .OneWay("Aspect", &P::Aspect)
          .OneWay("Angle", &P::Angle)
          .OneWay("AngleText", &P::AngleText)
          .OneWay("BlurStyle", &P::BlurStyle)
          // Zoom.
          .TwoWay("FitScale", &P::FitScale, &P::SetFitScale)
          .TwoWay("DisplayScale", &P::DisplayScale, &P::SetDisplayScale)
          .OneWay("Scale", &P::Scale)
          .OneWay("IsFit", &P::IsFit)
          .OneWay("ZoomText", &P::ZoomText)
          .OneWay("ShowsOverview", &P::ShowsOverview)
          // AI tools and the area brush.
          .OneWay("IsAiBusy", &P::IsAiBusy)
          .OneWay("CanUseAi", &P::CanUseAi)
          .OneWay("AiStatus", &P::AiStatus)
          .OneWay("AiProgress", &P::AiProgress)
          .OneWay("AiError", &P::AiError)
          .OneWay("CanRetryAi", &P::CanRetryAi)
          .TwoWay("BrushSize", &P::BrushSize, &P::SetBrushSize)
          .OneWay("HasAreaMask", &P::HasAreaMask)
          // Tools.
          .OneWay("Tool", &P::Tool)
          .OneWay("IsSelectOn", [](const P& p) { return p.IsToolOn(PhotoTool::None); })
          .OneWay("IsBrushOn", [](const P& p) { return p.IsToolOn(PhotoTool::RemoveArea); })
          .OneWay("IsBlurOn", [](const P& p) { return p.IsToolOn(PhotoTool::Blur); })
          .OneWay("IsNumberOn", [](const P& p) { return p.IsToolOn(PhotoTool::Number); })
          .OneWay("IsCalloutOn", [](const P& p) { return p.IsToolOn(PhotoTool::Callout); })
          .OneWay("IsTextOn", [](const P& p) { return p.IsToolOn(PhotoTool::Text); })
          .OneWay("IsPenOn", [](const P& p) { return p.IsToolOn(PhotoTool::Pen); })
          .OneWay("IsHighlighterOn", [](const P& p) { return p.IsToolOn(PhotoTool::Highlighter); })
          .OneWay("IsArrowOn", [](const P& p) { return p.IsToolOn(PhotoTool::Arrow); })
          .OneWay("IsRectangleOn", [](const P& p) { return p.IsToolOn(PhotoTool::Rectangle); })
          .OneWay("IsEllipseOn", [](const P& p) { return p.IsToolOn(PhotoTool::Ellipse); })
          .OneWay("IsEraserOn", [](const P& p) { return p.IsToolOn(PhotoTool::Eraser); })
          .TwoWay("IsAnnotateOpen", &P::IsAnnotateOpen, &P::SetIsAnnotateOpen)
          .OneWay("IsEyedropperOn", &P::IsEyedropperOn)
          // Numbers and callouts.
          .OneWay("NextNumberText", &P::NextNumberText)
          .OneWay("ShowsNumberOptions", &P::ShowsNumberOptions)
          .OneWay("HasSelectedCallout", &P::HasSelectedCallout)
          .OneWay("ShowsCalloutOptions", &P::ShowsCalloutOptions)
          .OneWay("NumberFill", HexOf<&P::NumberFill>)
          .OneWay("NumberOutline", HexOf<&P::NumberOutline>)
          .TwoWay("NumberSize", &P::NumberSize, &P::SetNumberSize)
          .TwoWay("CalloutSize", &P::CalloutSize, &P::SetCalloutSize)
          .OneWay("SelectedResizesInShape", &P::SelectedResizesInShape)
          .OneWay("CalloutFill", HexOf<&P::CalloutFill>)
          .OneWay("CalloutInk", HexOf<&P::CalloutInk>)
          .OneWay("CalloutShape", &P::CalloutShape)
          // Texts.
          .OneWay("HasSelectedText", &P::HasSelectedText)
          .OneWay("MarkText", &P::MarkText)
          .OneWay("ShowsTextOptions", &P::ShowsTextOptions)
          .OneWay("TextFont", &P::TextFont)
          .TwoWay("TextSize", &P::TextSize, &P::SetTextSize)
          .OneWay("TextInk", HexOf<&P::TextInk>)
          .OneWay("TextFill", HexOf<&P::TextFill>)
          .TwoWay("TextBackground", &P::TextBackground, &P::SetTextBackground)
          .TwoWay("TextBold", &P::TextBold, &P::SetTextBold)
          .TwoWay("TextItalic", &P::TextItalic, &P::SetTextItalic)
          .TwoWay("TextUnderline", &P::TextUnderline, &P::SetTextUnderline)
          .OneWay("TextAlign", &P::TextAlign)
          .OneWay("TextEffect", &P::TextEffect)
          // Drawn marks.
          .OneWay("ShowsShapeOptions", &P::ShowsShapeOptions)
          .OneWay("ShapeInk", HexOf<&P::ShapeInk>)
          .TwoWay("ShapeThickness", &P::ShapeThickness, &P::SetShapeThickness)
          .OneWay("ShowsShapeFill", &P::ShowsShapeFill)
          .OneWay("ShapeFill",
                  [](const P& p) {
                    // Read once into a local, so that the test and the conversion below work on
                    // the same value.
                    const std::optional<PhotoColor> fill = p.ShapeFill();
                    // A shape without a fill stays an empty optional instead of becoming some
                    // colour text, so it can be told apart from each real colour; a pure red fill
                    // gives "#FF0000". The text is wrapped in std::optional because a bare string
                    // and std::nullopt have no common type for the conditional expression.
                    return fill ? std::optional(fill->Hex()) : std::nullopt;
                  })
          .OneWay("ShowsArrowStyle", &P::ShowsArrowStyle)
          .OneWay("ArrowStyle", &P::ArrowStyle)
          .Build());
  // The reference stays valid after the call because the list is static, so callers can hold on to
  // it without a copy.
  return members;
}

}  // namespace pelmorant
