// The tool block of the photo view model: the active tool, the letter keys that switch tools,
// what Escape undoes first, the eyedropper and the recently used colours.
#include <algorithm>

#include "model/photo/PhotoRender.h"
#include "model/text/Utf8.h"
#include "platform/text/CaseFolding.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// The key upper-cased: a to z directly, other characters by the locale-free Unicode mapping;
// a character that upper-cases to more than one stays as it is.
char32_t UpperKey(char32_t key) {
  if (key >= U'a' && key <= U'z') return key - U'a' + U'A';
  if (key < 0x80) return key;
  std::string text;
  AppendUtf8(text, key);
  text = UpperCase(text);
  std::size_t position = 0;
  const char32_t upper = DecodeUtf8(text, position);
  return position == text.size() ? upper : key;
}

}  // namespace

const std::array<PhotoToolChoice, 11>& PhotoViewModel::Tools() {
  static const std::array<PhotoToolChoice, 11> tools = {{{PhotoTool::None, "Select", 'V'},
                                                         {PhotoTool::Text, "Text", 'T'},
                                                         {PhotoTool::Pen, "Pen", 'P'},
                                                         {PhotoTool::Highlighter, "Highlighter", 'H'},
                                                         {PhotoTool::Arrow, "Arrow", 'A'},
                                                         {PhotoTool::Rectangle, "Rectangle", 'R'},
                                                         {PhotoTool::Ellipse, "Ellipse", 'E'},
                                                         {PhotoTool::Blur, "Blur", 'B'},
                                                         {PhotoTool::Number, "Number", 'N'},
                                                         {PhotoTool::Callout, "Callout", 'C'},
                                                         {PhotoTool::Eraser, "Eraser", 'X'}}};
  return tools;
}

PhotoTool PhotoViewModel::Tool() const {
  CheckThread("Tool");
  return tool_;
}

bool PhotoViewModel::IsToolOn(PhotoTool tool) const { return Tool() == tool; }

void PhotoViewModel::SetTool(PhotoTool tool) {
  CommitCalloutText();
  const PhotoTool old = tool_;
  if (!Set(tool_, tool, "Tool")) return;
  CancelEyedropper();
  if (tool != PhotoTool::None && tool != PhotoTool::RemoveArea && !annotateOpen_) {
    annotateOpen_ = true;
    Notify("IsAnnotateOpen");
  }
  if (old == PhotoTool::RemoveArea) ClearAreaMask();
  if (DrawnKindOf(tool)) {
    const PhotoLayer selected = SelectedPastedImage();
    if (selected && selected->Mark && selected->Mark->IsDrawn()) {
      selection_.clear();
      NotifySelection();
    }
  }
  Notify({"IsSelectOn", "IsBrushOn", "IsBlurOn", "IsNumberOn", "IsCalloutOn", "IsTextOn", "IsPenOn", "IsHighlighterOn",
          "IsArrowOn", "IsRectangleOn", "IsEllipseOn", "IsEraserOn"});
  NotifyMarks();
}

bool PhotoViewModel::IsAnnotateOpen() const {
  CheckThread("IsAnnotateOpen");
  return annotateOpen_;
}

void PhotoViewModel::SetIsAnnotateOpen(bool open) { Set(annotateOpen_, open, "IsAnnotateOpen"); }

bool PhotoViewModel::IsEyedropperOn() const {
  CheckThread("IsEyedropperOn");
  return eyedropper_ != nullptr;
}

const std::vector<PhotoColor>& PhotoViewModel::RecentColors() const {
  CheckThread("RecentColors");
  return recentColors_;
}

std::string PhotoViewModel::ToolButtonName(PhotoTool tool) {
  for (const PhotoToolChoice& choice : Tools()) {
    if (choice.Tool == tool) return choice.Name;
  }
  return "Select";
}

std::optional<PhotoTool> PhotoViewModel::ToolForKey(char32_t key) {
  const char32_t upper = UpperKey(key);
  for (const PhotoToolChoice& choice : Tools()) {
    if (static_cast<char32_t>(choice.Key) == upper) return choice.Tool;
  }
  return std::nullopt;
}

bool PhotoViewModel::ToolKeyIsOurs(bool canvasVisible, bool pictureShown, bool modifierDown, bool lettersTaken,
                                   bool dragging, bool repeat) {
  return canvasVisible && pictureShown && !modifierDown && !lettersTaken && !dragging && !repeat;
}

bool PhotoViewModel::PressToolKey(char32_t key) {
  CheckThread("PressToolKey");
  if (!HasPicture()) return false;
  if (UpperKey(key) == U'I') return StartToolEyedropper();
  const std::optional<PhotoTool> tool = ToolForKey(key);
  if (!tool) return false;
  SetTool(*tool);
  return true;
}

bool PhotoViewModel::Escape() {
  CheckThread("Escape");
  if (IsEyedropperOn()) {
    CancelEyedropper();
    return true;
  }
  if (HasAreaMask()) {
    ClearAreaMask();
    return true;
  }
  if (aiError_ && !aiBusy_) {
    SetAiError(std::nullopt);
    return true;
  }
  if (tool_ != PhotoTool::None) {
    SetTool(PhotoTool::None);
    return true;
  }
  if (HasSelection()) {
    ClearPastedSelection();
    return true;
  }
  return false;
}

bool PhotoViewModel::StartToolEyedropper() {
  CheckThread("StartToolEyedropper");
  if (tool_ == PhotoTool::Text) {
    StartEyedropper([this](PhotoColor colour) { SetTextInk(colour); });
  } else if (DrawnKindOf(tool_)) {
    StartEyedropper([this](PhotoColor colour) { SetShapeInk(colour); });
  } else {
    return false;
  }
  return IsEyedropperOn();
}

void PhotoViewModel::StartEyedropper(std::function<void(PhotoColor)> apply) {
  CheckThread("StartEyedropper");
  CancelEyedropper();
  if (!Current()) return;
  eyedropper_ = std::move(apply);
  Notify("IsEyedropperOn");
}

void PhotoViewModel::CancelEyedropper() {
  CheckThread("CancelEyedropper");
  if (!eyedropper_) return;
  eyedropper_ = nullptr;
  Notify("IsEyedropperOn");
}

bool PhotoViewModel::PickColorAt(double x, double y) {
  CheckThread("PickColorAt");
  if (!eyedropper_) return false;
  const std::function<void(PhotoColor)> apply = std::exchange(eyedropper_, nullptr);
  Notify("IsEyedropperOn");
  const PhotoStatePtr current = Current();
  const std::optional<PhotoColor> colour = current ? PhotoRender::ColorAt(*current, x, y) : std::nullopt;
  if (!colour) return false;
  apply(*colour);
  RememberColor(*colour);
  return true;
}

void PhotoViewModel::RememberColor(PhotoColor colour) {
  CheckThread("RememberColor");
  if (std::any_of(Palette.begin(), Palette.end(), [&](const PaletteColor& p) { return p.Color == colour; })) return;
  if (!recentColors_.empty() && recentColors_.front() == colour) return;
  std::erase(recentColors_, colour);
  recentColors_.insert(recentColors_.begin(), colour);
  if (recentColors_.size() > 6) recentColors_.resize(6);
  Notify("RecentColors");
  ToolSettingsMayHaveChanged();
}

void PhotoViewModel::SetColorChoiceOpen(bool open) {
  CheckThread("SetColorChoiceOpen");
  colorChoiceOpen_ = open;
}

}  // namespace pelmorant
