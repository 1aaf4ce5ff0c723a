#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/core/Event.h"
#include "model/core/Executor.h"
#include "model/core/Observable.h"
#include "model/core/ObservableList.h"
#include "model/core/PendingWorkCount.h"
#include "model/core/Task.h"
#include "model/photo/CropAspect.h"
#include "model/photo/IPhotoImaging.h"
#include "model/photo/MarkDrawing.h"
#include "model/photo/PhotoAdjustments.h"
#include "model/photo/PhotoAi.h"
#include "model/photo/PhotoBlur.h"
#include "model/photo/PhotoFrame.h"
#include "model/photo/PhotoHistory.h"
#include "model/photo/PhotoOutput.h"
#include "model/photo/PhotoPoint.h"
#include "model/photo/PhotoRect.h"
#include "model/photo/PhotoState.h"
#include "model/settings/PhotoToolSettings.h"
#include "model/time/DateTimeOffset.h"
#include "model/time/TimeProvider.h"
#include "platform/core/Guid.h"
#include "viewmodels/photo/PhotoStripItem.h"
#include "viewmodels/photo/PhotoTool.h"

namespace pelmorant {

class BindMemberList;

// The photo editor's one view model: every picture the user has open or that lies in the
// Snapshot folder, each open picture's undo history, the strip, and what the canvas and the
// options panel bind to. Its members come in blocks, a source file each: the core (state, strip,
// pending work), the pictures (listing, opening, choosing, pasting), the history (pending edits,
// undo and redo, the quit question), saving, the size estimate, copying, dragging out and
// deleting, the whole-picture edits (crop aspect, turns, straightening, adjustments, blur), the
// zoom with the overview, the tools with their keys and colours, the marks (the editing core,
// numbers and callouts, texts, drawn marks and the eraser), the layers with the selection and
// copied marks, the AI tools with the area brush, and the remembered tool settings.
//
// Every public member belongs to the UI thread (the thread that made it) and throws
// std::logic_error elsewhere. Work in flight keeps the view model alive until it ends; work
// posted back to the UI thread holds it weakly and does nothing once it is gone.
class PhotoViewModel final : public Observable, public std::enable_shared_from_this<PhotoViewModel> {
  struct Passkey {};

 public:
  using MessageCallback = std::function<void(const std::string&)>;
  using ToastCallback = std::function<void(const std::string& text, const std::optional<std::string>& path)>;
  // The Snapshot folder, asked afresh each time it is needed; none when there is none.
  using FolderCallback = std::function<std::optional<std::string>()>;
  using StripList = ObservableList<std::shared_ptr<PhotoStripItem>>;
  using ToolSettingsCallback = std::function<void(const PhotoToolSettings&)>;

  struct PaletteColor {
    std::string_view Name;
    PhotoColor Color;
  };
  // The named colours of every colour row, in order.
  static constexpr std::array<PaletteColor, 6> Palette = {{{"Blue", {0x0A, 0x6C, 0xFF}},
                                                           {"Red", {0xE5, 0x3E, 0x3E}},
                                                           {"Green", {0x2E, 0xA0, 0x43}},
                                                           {"Yellow", {0xFF, 0xD6, 0x0A}},
                                                           {"White", {0xFF, 0xFF, 0xFF}},
                                                           {"Black", {0x1A, 0x1A, 0x1A}}}};
  // The font families of text marks; the first is the default.
  static constexpr std::array<std::string_view, 8> Fonts = {"Segoe UI", "Arial",           "Calibri",       "Consolas",
                                                            "Georgia",  "Times New Roman", "Comic Sans MS", "Impact"};
  // The options panel's tool buttons, in order.
  static const std::array<PhotoToolChoice, 11>& Tools();

  // The ascending zoom factors that zooming in and out steps through.
  static constexpr double ZoomSteps[] = {0.1,  0.125, 1.0 / 6, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 1,
                                         1.25, 1.5,   2,       2.5,  3,       4,   5,       6,    8};

  // Makes the view model on the UI thread (`ui`'s), with nothing open; flattening runs on `pool`.
  static std::shared_ptr<PhotoViewModel> Create(std::shared_ptr<IPhotoImaging> imaging, FolderCallback snapshotFolder,
                                                std::shared_ptr<const TimeProvider> clock,
                                                std::shared_ptr<Dispatcher> ui, std::shared_ptr<IExecutor> pool);
  PhotoViewModel(Passkey, std::shared_ptr<IPhotoImaging> imaging, FolderCallback snapshotFolder,
                 std::shared_ptr<const TimeProvider> clock, std::shared_ptr<Dispatcher> ui,
                 std::shared_ptr<IExecutor> pool);
  ~PhotoViewModel() override;

  static const BindMemberList& BindableMembers();

  // ---- Core ----

  // How failures, notices and log lines leave the view model (each does nothing until set).
  void SetShowError(MessageCallback showError);
  void SetShowToast(ToastCallback showToast);
  void SetLog(MessageCallback log);
  void ShowError(const std::string& message) const;
  void Log(const std::string& line) const;

  // The current picture's history state; null without a current picture or history.
  PhotoStatePtr Committed() const;
  // The pending (previewed) state when there is one, else Committed: what the canvas shows.
  PhotoStatePtr Current() const;
  bool HasPicture() const;
  const std::shared_ptr<StripList>& Strip() const;
  // The first strip item that is open; setting it shows that picture.
  std::shared_ptr<PhotoStripItem> SelectedItem() const;
  void SetSelectedItem(const std::shared_ptr<PhotoStripItem>& item);
  const std::optional<std::string>& Status() const;
  // The hint on the empty canvas.
  static std::string EmptyText();

  // The UI thread's dispatcher and the pool of the view model's work, which its views use too.
  const std::shared_ptr<Dispatcher>& Ui() const { return ui_; }
  const std::shared_ptr<IExecutor>& Pool() const { return pool_; }

  // Starts `task` and counts it as pending work until it ends.
  void Track(Task<> task);
  // Completes once no tracked work is left.
  Task<> PendingWork();

  // Rebuilds the strip and announces the picture-wide properties; after every change of pictures
  // or history.
  void Changed();

  // ---- Pictures ----

  static bool CanOpen(const std::filesystem::path& path);
  // Lists the Snapshot folder (regular files only) into the pictures and rebuilds the strip.
  void Refresh();
  // Starts opening the file (tracked); its full path is used.
  void OpenFileAsync(const std::filesystem::path& path);
  // Opens the file (untracked), completing once it is shown or has failed.
  Task<> OpenFileCoreAsync(const std::filesystem::path& path);
  // True when something was pasted: a layer of the shown picture, else a new unsaved picture.
  Task<bool> PasteAsync();
  // Decodes the picture file and adds it as a layer of the picture shown when it was asked.
  Task<bool> AddPastedImageAsync(std::filesystem::path path);
  // Adds the pixels as a new, selected layer of the picture with that key while it is the shown one.
  bool AddPasted(const std::string& key, PhotoPixels pixels);
  // Replaces the pixels of a layer of Committed as one step; false when it has no such layer.
  bool ReplacePastedImagePixels(const Guid& id, PhotoPixels pixels);

  // ---- Selection store ----

  // The selected layer ids that name a layer of Current, in selection order.
  std::vector<Guid> SelectedIds() const;
  bool HasSelection() const;
  bool HasGroup() const;
  // The layer of the single selection in Current, or null.
  PhotoLayer SelectedPastedImage() const;
  bool HasSelectedPastedImage() const;
  std::optional<PastedPose> SelectedPastedPose() const;
  // The single selected layer when it is a picture (it holds no mark), or null.
  PhotoLayer ToolTarget() const;
  // Announces the selection's properties.
  void NotifySelection();

  // ---- History ----

  // Ends every pending edit and pushes the state onto the current picture's history.
  void Push(PhotoStatePtr state);
  // Commits a pending edit and pushes Committed with its frame changed.
  void Edit(const std::function<PhotoFrame(const PhotoFrame&)>& change);
  // Makes the state the pending one (nothing without Committed).
  void Preview(PhotoStatePtr state);
  // Commits a pending restyle, adjustments or text edit, then drops a drag preview.
  void CancelDrag();
  // True when the state was the last push and it was taken back.
  bool RetractPlacement(const PhotoStatePtr& state);
  // The commit rule: pushes a pending text, restyle or adjustments edit.
  void CommitCalloutText();
  bool Undo();
  bool Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  bool HasUnsavedPictures() const;
  std::string UnsavedPicturesPrompt() const;

  // ---- Saving ----

  const PhotoOutput& Output() const;
  void SetOutput(const PhotoOutput& output);
  std::optional<std::string> JpegNote() const;
  const std::optional<std::string>& EstimatedSizeText() const;
  // Saves the current picture to a new file, never over another; true when saved.
  Task<bool> SaveAsync();
  // Starts (or queues once more) the size estimate.
  void Estimate();
  // "1 KB" (at least) below a megabyte, else "1.0 MB".
  static std::string SizeText(std::int64_t bytes);
  // The first of the path, then its stem with -2, -3 and on, that nothing on the disk has.
  static std::filesystem::path NextFree(const std::filesystem::path& path);
  // True when the file lies directly in the Snapshot folder.
  bool IsInFolder(const std::filesystem::path& path) const;

  // ---- Copying, dragging out, deleting ----

  // Copies the state flattened at the Output size; the clipboard's sequence number after it.
  Task<std::pair<bool, std::uint32_t>> CopyPictureAsync(PhotoStatePtr state);
  // Copies the picture and remembers the selected layers for PasteMarks.
  Task<bool> CopyShortcutAsync();
  // Layers were copied and the clipboard holds nothing newer than that copy.
  bool CopiedMarksAreNewest() const;
  // Pastes the copied layers onto the shown picture, each paste further down and to the right.
  bool PasteMarks();
  // The state flattened at the Output size, made on the pool.
  Task<PhotoPixels> CopyPixelsAsync(PhotoStatePtr state);
  // A new PNG file of the current picture to drag out, or none.
  Task<std::optional<std::filesystem::path>> WriteDragFileAsync();
  void ShowDragOutHint();
  // Where drag folders are made (the private drag root unless a test moves it).
  void SetDragFolder(std::filesystem::path folder);
  static std::string DeletePrompt(const PhotoStripItem& item);
  void Delete(const PhotoStripItem& item);

  // ---- Whole-picture edits ----

  CropAspect Aspect() const;
  void SetAspect(CropAspect aspect);
  void RotateLeft();
  void RotateRight();
  void FlipHorizontal();
  void FlipVertical();
  std::int32_t Angle() const;
  std::string AngleText() const;
  void PreviewAngle(std::int32_t angle);
  void ResetAngle();
  PhotoAdjustments Adjustments() const;
  void PreviewAdjustments(const PhotoAdjustments& adjustments);
  void CommitAdjustments();
  void SetAdjustments(const PhotoAdjustments& adjustments);
  PhotoBlurStyle BlurStyle() const;
  void SetBlurStyle(PhotoBlurStyle style);
  // Blurs the canvas rectangle of the target picture; true when the result was applied.
  Task<bool> BlurCoreAsync(PhotoRect rect);
  // Pushes the state with its base picture replaced; always true.
  bool PushPixels(const PhotoStatePtr& state, PhotoPixels pixels);

  // ---- Zoom and overview ----

  double FitScale() const;
  void SetFitScale(double scale);
  double DisplayScale() const;
  void SetDisplayScale(double scale);
  double Scale() const;
  bool IsFit() const;
  std::string ZoomText() const;
  bool ShowsOverview() const;
  void ZoomBy(std::int32_t steps);
  void ZoomTo(double scale);
  void ZoomToFit();
  void ZoomToPercent(const std::optional<std::string>& text);
  void ZoomToPercentValue(double percent);
  static std::optional<double> ParseZoomPercent(const std::optional<std::string>& text);
  void NotifyZoom();
  static std::pair<double, double> OverviewSize(double width, double height);
  static std::pair<double, double> OverviewSpan(double canvas, double scale, double viewport, double offset,
                                                double margin, double overview);
  static double OverviewCentre(double canvas, double scale, double viewport, double margin, double overview,
                               double pointer, double extra);
  static double ClampScroll(double offset, double content, double viewport, double margin);
  static bool Valid(double a, double b, double c, double d);

  // ---- Selection beyond the store ----

  // Selects the topmost layer of Current at the point, or nothing; true when one is selected.
  bool SelectPastedAt(double x, double y);
  void ClearPastedSelection();
  // Each selected layer's canvas pose when two or more are selected, else none.
  std::vector<PastedPose> GroupPoses() const;
  // With the None tool, adds or removes the topmost layer at the point; false when none is hit.
  bool ToggleSelectionAt(double x, double y);
  // With the None tool, selects the layers inside the rectangle (added to the selection with
  // the flag); equal corners are a click.
  void SelectInMarquee(double x0, double y0, double x1, double y1, bool add);
  // Whether the point hits a layer of the selected group.
  bool GroupAt(double x, double y) const;
  // Previews the single selected layer at the canvas pose (a handle drag).
  void PreviewPasted(const PastedPose& pose);
  // Previews the selected layers moved by the offset since the press.
  void PreviewGroupMove(double dx, double dy);
  void RemoveSelectedPastedImage();
  void BringSelectedToFront();
  void SendSelectedToBack();
  bool Align(PhotoAlign how);
  // Crops the picture to the selected layers (at least 8 pixels a side); false when unchanged.
  bool CropToSelection();
  // The shift that brings the group of bounds into the area, centring a group not smaller than it.
  static std::pair<double, double> IntoArea(std::span<const PhotoRect> bounds, const PhotoRect& area);

  // ---- Tools, tool keys and colours ----

  PhotoTool Tool() const;
  void SetTool(PhotoTool tool);
  // Whether the tool is the active one (IsSelectOn, IsPenOn and the other flags).
  bool IsToolOn(PhotoTool tool) const;
  bool IsAnnotateOpen() const;
  void SetIsAnnotateOpen(bool open);
  bool IsEyedropperOn() const;
  const std::vector<PhotoColor>& RecentColors() const;
  static std::string ToolButtonName(PhotoTool tool);
  static std::optional<PhotoTool> ToolForKey(char32_t key);
  static bool ToolKeyIsOurs(bool canvasVisible, bool pictureShown, bool modifierDown, bool lettersTaken, bool dragging,
                            bool repeat);
  bool PressToolKey(char32_t key);
  // Undoes the first pending thing: eyedropper, painted area, AI error, tool, selection; true when
  // one was undone.
  bool Escape();
  bool StartToolEyedropper();
  void StartEyedropper(std::function<void(PhotoColor)> apply);
  void CancelEyedropper();
  bool PickColorAt(double x, double y);
  void RememberColor(PhotoColor colour);
  // Set by a colour choice while it is open: the tool settings are reported when it ends.
  void SetColorChoiceOpen(bool open);

  // ---- Marks: the editing core, numbers and callouts ----

  void SetMarkRenderer(std::shared_ptr<IPhotoMarkRenderer> renderer);
  Event<> CalloutPlaced;
  std::string NextNumberText() const;
  bool ShowsNumberOptions() const;
  bool HasSelectedCallout() const;
  bool ShowsCalloutOptions() const;
  bool SelectedResizesInShape() const;
  PhotoColor NumberFill() const;
  void SetNumberFill(PhotoColor colour);
  PhotoColor NumberOutline() const;
  void SetNumberOutline(PhotoColor colour);
  double NumberSize() const;
  void SetNumberSize(double size);
  PhotoColor CalloutFill() const;
  void SetCalloutFill(PhotoColor colour);
  PhotoColor CalloutInk() const;
  void SetCalloutInk(PhotoColor colour);
  double CalloutSize() const;
  void SetCalloutSize(double size);
  pelmorant::CalloutShape CalloutShape() const;
  void SetCalloutShape(pelmorant::CalloutShape shape);
  bool PlaceNumberAt(double x, double y);
  bool PlaceCallout(double tailX, double tailY, double x, double y);
  bool SelectMarkAt(double x, double y);
  // Draws the mark and adds it with its anchor on the point, selected, as one step.
  bool Place(const PhotoStatePtr& state, const PhotoMark& mark, double x, double y);
  void PreviewCalloutText(const std::string& text);
  void DropPending();
  void CommitOtherEdits();
  bool Redraw(const PhotoMark& mark);
  bool StepMarkSize(std::int32_t steps);
  // The renderer's drawing, or none (logged, and shown unless quiet) when it cannot draw it.
  std::optional<MarkDrawing> Draw(const PhotoMark& mark, bool quiet);
  PhotoStatePtr Resized(const PhotoStatePtr& state, const Guid& id, const PastedPose& oldPose,
                        const PastedPose& newPose);
  // The state with its marks drawn for a canvas zoomed to the scale.
  PhotoStatePtr SharpAt(const PhotoStatePtr& state, double scale);
  static double AutoNumberSize(const PhotoState& state);
  static double AutoCalloutSize(const PhotoState& state);
  void NotifyMarks();

  // ---- Text marks ----

  Event<> TextPlaced;
  Event<> TextEditStarted;
  bool HasSelectedText() const;
  std::optional<std::string> MarkText() const;
  bool ShowsTextOptions() const;
  std::optional<PhotoMark> SelectedTextItem() const;
  std::string TextFont() const;
  void SetTextFont(const std::string& font);
  double TextSize() const;
  void SetTextSize(double size);
  PhotoColor TextInk() const;
  void SetTextInk(PhotoColor colour);
  PhotoColor TextFill() const;
  void SetTextFill(PhotoColor colour);
  bool TextBackground() const;
  void SetTextBackground(bool on);
  bool TextBold() const;
  void SetTextBold(bool on);
  bool TextItalic() const;
  void SetTextItalic(bool on);
  bool TextUnderline() const;
  void SetTextUnderline(bool on);
  pelmorant::TextAlign TextAlign() const;
  void SetTextAlign(pelmorant::TextAlign align);
  pelmorant::TextEffect TextEffect() const;
  void SetTextEffect(pelmorant::TextEffect effect);
  bool PlaceTextAt(double x, double y);
  bool EditTextAt(double x, double y);
  // Pastes the clipboard's text as a text mark fitted into the crop of the picture with the key.
  Task<bool> PasteTextAsync(std::optional<std::string> key);
  PhotoMark NewText(const PhotoState& state, std::string text) const;
  static double AutoTextSize(double width, double height);

  // ---- Drawn marks and the eraser ----

  std::optional<PhotoMarkKind> ShapeKind() const;
  bool ShowsShapeOptions() const;
  PhotoColor ShapeInk() const;
  void SetShapeInk(PhotoColor colour);
  double ShapeThickness() const;
  void SetShapeThickness(double thickness);
  bool ShowsShapeFill() const;
  std::optional<PhotoColor> ShapeFill() const;
  void SetShapeFill(std::optional<PhotoColor> colour);
  bool ShowsArrowStyle() const;
  pelmorant::ArrowStyle ArrowStyle() const;
  void SetArrowStyle(pelmorant::ArrowStyle style);
  // 0: draw a new shape; 1: move the selected (or newly selected) mark; 2: drag the handle.
  std::int32_t PressWithDrawnMarkTool(double x, double y, bool onHandle);
  bool PlaceShape(const std::vector<PhotoPoint>& points, bool shift);
  static PhotoPoint ConstrainedEnd(PhotoMarkKind kind, PhotoPoint first, PhotoPoint last);
  double ThicknessFor(PhotoMarkKind kind) const;
  static double AutoThickness(PhotoMarkKind kind, double width, double height);
  static std::optional<PhotoMarkKind> DrawnKindOf(PhotoTool tool);
  void EraseAlong(double x0, double y0, double x1, double y1);

  // ---- AI tools and the area brush ----

  // One stroke of the area brush: the brush's diameter when it began and the canvas points
  // painted, in order.
  struct AreaStroke {
    double Size = 0;
    std::vector<PhotoPoint> Points;
  };

  // The AI service; without one the AI tools are unavailable.
  void SetPhotoAi(std::shared_ptr<IPhotoAi> ai);
  bool IsAiBusy() const;
  // A picture is shown, no run is busy and there is an AI service.
  bool CanUseAi() const;
  const std::optional<std::string>& AiStatus() const;
  // The model download's fraction while a download is shown.
  std::optional<double> AiProgress() const;
  const std::optional<std::string>& AiError() const;
  bool CanRetryAi() const;
  // The tool of the last run started, which the retry button runs again.
  PhotoAiTool LastAiTool() const;
  // Downloads, loads and runs the tool's model on the picture (or its selected picture layer)
  // and applies the result as one step while the picture is still the one it was made from.
  Task<> RunAiAsync(PhotoAiTool tool);
  // Disposes and forgets every loaded model.
  void DisposeRemovers();
  // For quitting: no run starts any more; the models go now, or when the busy run ends.
  void ReleaseModels();
  double BrushSize() const;
  // Stores the diameter clamped to 1..1,000.
  void SetBrushSize(double size);
  bool HasAreaMask() const;
  const std::vector<AreaStroke>& AreaStrokes() const;
  // Starts an area brush stroke at the canvas point.
  void PaintAt(double x, double y);
  // Continues the stroke to the canvas point, a dab every quarter of the brush.
  void PaintTo(double x, double y);
  // Forgets the painted mask and its strokes (and a failed area removal's error).
  void ClearAreaMask();
  // Forgets the mask once the picture or the tool target is no longer the one it was painted on.
  void KeepAreaMaskOnlyIfStillValid();

  // ---- Remembered tool settings ----

  void SetToolSettingsChanged(ToolSettingsCallback changed);
  PhotoToolSettings ToolSettings() const;
  void RestoreToolSettings(const std::optional<PhotoToolSettings>& settings);
  void ToolSettingsMayHaveChanged();
  static bool SameSettings(const PhotoToolSettings& a, const PhotoToolSettings& b);
  // The member named exactly by the text, or numbered by it in decimal; else the fallback.
  template <typename E>
  static E EnumOr(const std::optional<std::string>& text, E fallback) {
    if (!text) return fallback;
    for (const auto& [member, name] : EnumMembers<E>::All) {
      if (name == *text) return member;
    }
    const std::optional<std::int32_t> number = DecimalNumber(*text);
    return number && IsEnumMember(static_cast<E>(*number)) ? static_cast<E>(*number) : fallback;
  }

 private:
  // The style of one drawn kind.
  struct DrawStyle {
    PhotoColor Ink;
    std::optional<double> Thickness;
    std::optional<PhotoColor> Fill;
  };
  // A drawing made for a zoomed canvas; none when the mark could not be drawn.
  struct SharpDrawing {
    PhotoMark Mark;
    double Scale = 1;
    std::optional<MarkDrawing> Drawing;
  };

  static std::optional<std::int32_t> DecimalNumber(std::string_view text);
  // The text with each line ending ("\r\n", "\n") as a carriage return, the marks' line break.
  static std::string CarriageReturnLines(std::string_view text);

  struct Picture {
    std::string Key;
    std::optional<std::filesystem::path> Path;
    std::string Name;
    std::optional<PhotoHistory> History;
    std::optional<std::string> Stem;
    std::int64_t Sequence = 0;
    bool Opened = false;
    DateTimeOffset Modified;
  };
  using PicturePtr = std::shared_ptr<Picture>;

  // Core.
  PicturePtr Find(std::string_view key) const;
  PicturePtr CurrentPicture() const;
  PhotoHistory* CurrentHistory() const;
  std::vector<std::shared_ptr<PhotoStripItem>> StripItems() const;
  // Counts the task as pending work; holds the view model only weakly, so that a task that does
  // not keep it alive lets it go.
  static Task<> TrackedAsync(std::weak_ptr<PhotoViewModel> weak, std::shared_ptr<Dispatcher> ui, Task<> task);

  // Pictures.
  Task<> OpenAsync(std::filesystem::path path);
  Task<> SelectAsync(PicturePtr picture);
  Task<bool> LoadAsync(PicturePtr picture);
  void ShowIfStillWanted(const std::string& key);
  void Show(const std::optional<std::string>& key);
  PicturePtr AddPicture(const std::filesystem::path& path);

  // History.
  void ClearPending();
  bool Step(bool undo);

  // Saving and the estimate.
  // Rounds of the estimate until none was asked for meanwhile; holds the view model weakly.
  static Task<> EstimateRunAsync(std::weak_ptr<PhotoViewModel> weak);
  void SetEstimatedSizeText(std::optional<std::string> text);
  void SetStatus(std::string text);

  // Marks.
  double Tolerance() const;
  // The selected layer's mark when it is of the kind, else none.
  std::optional<PhotoMark> SelectedMarkOf(PhotoMarkKind kind) const;
  std::optional<PhotoMark> SelectedMark() const;
  std::optional<PhotoMark> CommittedMark(const Guid& id) const;
  // The option pattern's write: the default stored by `store`, the selected mark of the kind
  // redrawn with `change`.
  void WriteOption(PhotoMarkKind kind, const std::function<void()>& store,
                   const std::function<void(PhotoMark&)>& change);
  // The set size, else the automatic one of Committed's picture, else 24.
  double SizeOr(const std::optional<double>& size, double (*automatic)(const PhotoState&)) const;
  void SelectOnly(const Guid& id);
  void Reorder(bool toFront);
  // Drawn marks.
  DrawStyle& StyleOf(PhotoMarkKind kind);
  const DrawStyle& StyleOf(PhotoMarkKind kind) const;
  void RestyleDrawn(const std::function<void(DrawStyle&)>& style, const std::function<void(PhotoMark&)>& mark);
  // AI tools.
  struct DownloadProgress;
  void SetAiBusy(bool busy);
  void SetAiError(std::optional<std::string> error);
  void SetAiStatus(std::optional<std::string> status);
  void SetAiProgress(std::optional<double> progress);
  // A run's download, load, removal and applying of the result.
  Task<> RunAiStepsAsync(PhotoAiTool tool, std::uint64_t generation, std::optional<Guid> target, PhotoPixels source,
                         std::shared_ptr<const PhotoPixels::Bytes> mask);
  // Applies a result made from the source pixels of the target (none: the base picture) as one
  // step, while the picture is the one it was made from and still holds that source; else shows
  // the too-late text in Status.
  bool ApplyResult(std::uint64_t generation, const std::optional<Guid>& target, const PhotoPixels& source,
                   const PhotoPixels& result, std::string_view tooLate);
  // Area brush: one dab at the canvas point; true when it painted.
  bool Dab(double x, double y);
  void ForgetAreaMask();

  std::shared_ptr<IPhotoImaging> imaging_;
  FolderCallback snapshotFolder_;
  std::shared_ptr<const TimeProvider> clock_;
  std::shared_ptr<Dispatcher> ui_;
  std::shared_ptr<IExecutor> pool_;
  MessageCallback showError_;
  ToastCallback showToast_;
  MessageCallback log_;

  // Pictures in the order they entered the table.
  std::vector<PicturePtr> pictures_;
  std::optional<std::string> currentKey_;
  std::optional<std::string> wantedKey_;
  std::uint64_t generation_ = 0;
  std::int64_t openCounter_ = 0;
  std::shared_ptr<StripList> strip_;
  std::optional<std::string> status_;

  // The pending edit: a state shown but not pushed; with the text flag a typed text, with a
  // target a restyle of that layer or (the all-zero id) an adjustments preview.
  PhotoStatePtr pendingState_;
  bool pendingTextEdit_ = false;
  std::optional<Guid> pendingTarget_;

  // The layer selection, filtered by Current on reading.
  std::vector<Guid> selection_;

  // The layers of the last copy with a selection, with their canvas poses then; the clipboard's
  // sequence number after that copy; how often they were pasted onto the picture of the key.
  struct CopiedLayer {
    PhotoLayer Layer;
    PastedPose Pose;
  };
  std::vector<CopiedLayer> copiedLayers_;
  std::uint32_t copySequence_ = 0;
  std::int64_t pasteCount_ = 0;
  std::optional<std::string> pasteKey_;

  PhotoOutput output_;
  std::optional<std::string> estimatedSizeText_;
  bool estimating_ = false;
  bool estimateAgain_ = false;
  std::filesystem::path dragFolder_;

  CropAspect aspect_ = CropAspect::Free;
  PhotoBlurStyle blurStyle_ = PhotoBlurStyle::Blur;

  std::optional<double> zoom_;
  double fitScale_ = 1.0;
  double displayScale_ = 1.0;

  PhotoTool tool_ = PhotoTool::None;
  bool annotateOpen_ = true;
  std::function<void(PhotoColor)> eyedropper_;
  std::vector<PhotoColor> recentColors_;
  bool colorChoiceOpen_ = false;

  std::shared_ptr<IPhotoMarkRenderer> markRenderer_;
  PhotoColor numberFill_{0x0A, 0x6C, 0xFF};
  PhotoColor numberOutline_{0xFF, 0xFF, 0xFF};
  std::optional<double> numberSize_;
  PhotoColor calloutFill_{0xFF, 0xFF, 0xFF};
  PhotoColor calloutInk_{0x1A, 0x1A, 0x1A};
  std::optional<double> calloutSize_;
  pelmorant::CalloutShape calloutShape_ = pelmorant::CalloutShape::Rounded;
  double sharpScale_ = 1.0;
  std::vector<SharpDrawing> sharpCache_;
  std::size_t sharpBytes_ = 0;

  std::string textFont_{Fonts[0]};
  std::optional<double> textSize_;
  PhotoColor textInk_{0xE5, 0x3E, 0x3E};
  PhotoColor textFill_{0xFF, 0xFF, 0xFF};
  bool textBackground_ = false;
  bool textBold_ = false;
  bool textItalic_ = false;
  bool textUnderline_ = false;
  pelmorant::TextAlign textAlign_ = pelmorant::TextAlign::Left;
  pelmorant::TextEffect textEffect_ = pelmorant::TextEffect::None;

  // Pen, Highlighter, Arrow, Rectangle and Ellipse, in that order.
  std::array<DrawStyle, 5> drawStyles_ = {DrawStyle{{0xE5, 0x3E, 0x3E}, std::nullopt, std::nullopt},
                                          DrawStyle{{0xFF, 0xD6, 0x0A}, std::nullopt, std::nullopt},
                                          DrawStyle{{0xE5, 0x3E, 0x3E}, std::nullopt, std::nullopt},
                                          DrawStyle{{0xE5, 0x3E, 0x3E}, std::nullopt, std::nullopt},
                                          DrawStyle{{0xE5, 0x3E, 0x3E}, std::nullopt, std::nullopt}};
  pelmorant::ArrowStyle arrowStyle_ = pelmorant::ArrowStyle::Straight;

  std::shared_ptr<IPhotoAi> photoAi_;
  bool aiBusy_ = false;
  std::optional<std::string> aiStatus_;
  std::optional<double> aiProgress_;
  std::optional<std::string> aiError_;
  PhotoAiTool lastAiTool_ = PhotoAiTool::RemoveBackground;
  bool closing_ = false;
  std::map<PhotoAiTool, std::shared_ptr<IPhotoRemover>> removers_;

  double brushSize_ = 40;
  std::shared_ptr<PhotoPixels::Bytes> areaMask_;
  PhotoStatePtr maskState_;
  std::optional<Guid> maskTarget_;
  bool hasAreaMask_ = false;
  bool strokeActive_ = false;
  std::vector<AreaStroke> areaStrokes_;

  ToolSettingsCallback toolSettingsChanged_;
  std::optional<PhotoToolSettings> lastToolSettings_;

  PendingWorkCount pending_;
};

}  // namespace pelmorant
