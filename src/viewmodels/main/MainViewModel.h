#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/camera/LiveSourceStatus.h"
#include "engine/clips/BaseSourceSwitch.h"
#include "model/addons/AddOn.h"
#include "model/background/BackgroundMode.h"
#include "model/camera/CameraSetting.h"
#include "model/clips/ClipInfo.h"
#include "model/core/AsyncEvent.h"
#include "model/core/AsyncGate.h"
#include "model/core/BindValue.h"
#include "model/core/CallbackList.h"
#include "model/core/DragHandle.h"
#include "model/core/EngineMessage.h"
#include "model/core/Event.h"
#include "model/core/Executor.h"
#include "model/core/Observable.h"
#include "model/core/ObservableList.h"
#include "model/core/PendingWorkCount.h"
#include "model/core/PixelRect.h"
#include "model/core/PixelSize.h"
#include "model/core/Result.h"
#include "model/core/StartedOperation.h"
#include "model/core/Task.h"
#include "model/drawing/OverlayDrawing.h"
#include "model/edit/FootageProbe.h"
#include "model/edit/Project.h"
#include "model/edit/SeekPlan.h"
#include "model/ink/InkWheel.h"
#include "model/ink/ScreenInkCommand.h"
#include "model/ink/ScreenInkMode.h"
#include "model/markup/MarkupChange.h"
#include "model/markup/MarkupGuest.h"
#include "model/overlays/Overlay.h"
#include "model/photo/IPhotoImaging.h"
#include "model/photo/MarkDrawing.h"
#include "model/photo/PhotoAi.h"
#include "model/settings/AppearanceSettings.h"
#include "model/settings/BubbleSettings.h"
#include "model/settings/HotkeySettings.h"
#include "model/settings/RewriteSettings.h"
#include "model/settings/ScreenInkSettings.h"
#include "model/rewrite/RewriteBlock.h"
#include "model/settings/CameraSettingChoice.h"
#include "model/time/TimeProvider.h"
#include "viewmodels/edit/EditClock.h"
#include "viewmodels/edit/EditDropTarget.h"
#include "viewmodels/edit/EditOverlayItem.h"
#include "model/edit/VideoShrink.h"
#include "viewmodels/edit/EditState.h"
#include "viewmodels/main/CameraSettingItem.h"
#include "viewmodels/main/ClipItemViewModel.h"
#include "viewmodels/main/HotkeyRow.h"
#include "viewmodels/main/IndicatorKind.h"
#include "viewmodels/main/MarkupState.h"
#include "viewmodels/main/PersonaRestore.h"
#include "viewmodels/main/PetActionItem.h"
#include "viewmodels/main/PetChoice.h"
#include "viewmodels/main/PenColorChoice.h"
#include "viewmodels/main/SavedTextRow.h"
#include "viewmodels/main/ScreenRecordingState.h"
#include "viewmodels/main/ShortcutRow.h"
#include "viewmodels/main/ToastNotice.h"
#include "viewmodels/overlays/OverlayItemViewModel.h"
#include "viewmodels/overlays/OverlayRectItem.h"
#include "viewmodels/preferences/AppPreferences.h"
#include "viewmodels/screen/ScreenCaptureStart.h"
#include "viewmodels/services/IPelmorantEngine.h"
#include "viewmodels/services/IStartupRegistration.h"

namespace pelmorant {

class AddOns;
class BindMemberList;
class CameraSetup;
class CapturePickerViewModel;
class IUpdater;
class SystemCheckRow;
class PelmorantEngine;
class PhotoViewModel;

// Where the update of the program stands in this run.
enum class UpdateState : std::int32_t { None = 0, Checking = 1, Downloading = 2, Ready = 3, Failed = 4 };

// The outcome of registering the switch hotkey: its readable combination, or why it failed.
struct SwitchHotkeyResult {
  std::string Text;
  std::optional<std::string> Error;
};

// The main window's view model. It follows the engine on the UI thread, shows what meeting apps
// see, runs the Clip operations off the UI thread, shows errors and toasts, and saves each choice
// in "app.json" at once. Its members come in blocks, a source file each: the core, the
// initialisation, the AI add-ons, the Stand-In Clips with the switch and the output indicator,
// the Live Sources, the background, the framing and mirror, the camera's own settings, the
// Snapshot, the Persona, and the settings and status (rail, appearance, start at login, system
// notice, updates, camera hint). The video editor's block keeps its code and state in
// viewmodels/edit.
//
// Every public member but PostToUi belongs to the UI thread (the thread that made the view
// model) and throws std::logic_error elsewhere. The engine's event handlers hold the view model
// weakly and only post to the UI thread, where the posted work does nothing once the view model
// is gone; an operation in flight keeps it alive until it ends.
class MainViewModel final : public Observable, public std::enable_shared_from_this<MainViewModel> {
  struct Passkey {};

 public:
  using LogCallback = std::function<void(const std::string&)>;
  using FailureCallback = std::function<void(std::exception_ptr)>;
  using ClipList = ObservableList<std::shared_ptr<ClipItemViewModel>>;
  using OverlayList = ObservableList<std::shared_ptr<OverlayItemViewModel>>;
  using OverlayChange = std::function<Overlay(const Overlay&)>;
  // The photo AI service that downloads a model only once the "ai" add-on is installed.
  class RuntimeFirst;
  using NameList = ObservableList<std::string>;
  using CameraSettingList = ObservableList<std::shared_ptr<CameraSettingItem>>;
  // Setting name -> the user's choice, of one camera.
  using CameraChoices = std::map<std::string, CameraSettingChoice>;
  using HotkeyList = ObservableList<std::shared_ptr<HotkeyRow>>;
  using ShortcutList = ObservableList<std::shared_ptr<ShortcutRow>>;
  using SavedTextList = ObservableList<std::shared_ptr<SavedTextRow>>;
  using PenColorList = ObservableList<std::shared_ptr<PenColorChoice>>;

  // Makes the view model on the UI thread (`ui`'s) and subscribes it to the engine's events.
  // Blocking calls run on `pool`. Touches no file.
  static std::shared_ptr<MainViewModel> Create(std::shared_ptr<IPelmorantEngine> engine,
                                               std::shared_ptr<IStartupRegistration> startup,
                                               std::filesystem::path dataFolder, std::filesystem::path programFolder,
                                               std::shared_ptr<const TimeProvider> clock,
                                               std::shared_ptr<Dispatcher> ui, std::shared_ptr<IExecutor> pool);
  MainViewModel(Passkey, std::shared_ptr<IPelmorantEngine> engine, std::shared_ptr<IStartupRegistration> startup,
                std::filesystem::path dataFolder, std::filesystem::path programFolder,
                std::shared_ptr<const TimeProvider> clock, std::shared_ptr<Dispatcher> ui,
                std::shared_ptr<IExecutor> pool);
  ~MainViewModel() override;

  static const BindMemberList& BindableMembers();

  // The video editor's clock text of a time (see pelmorant::EditClock).
  static std::string EditClock(TimeSpan time) { return pelmorant::EditClock(time); }

  // ---- Core ----

  // The error bar's text; none hides the bar.
  const std::optional<std::string>& ErrorMessage() const;
  void SetErrorMessage(std::optional<std::string> text);
  bool HasError() const;
  void ShowError(std::string text);

  // Writes one line to the log the shell sets (nothing until it does).
  void Log(const std::string& line) const;
  void SetLog(LogCallback log);
  // Where a tracked operation's unhandled failure goes (the shell's handler of failures in the
  // background); logged until the shell sets it.
  void SetUnobservedFailure(FailureCallback handler);

  // The loaded preferences; none before InitializeAsync and when "app.json" could not be read.
  const std::optional<AppPreferences>& Preferences() const;
  // Keeps `next` and writes "app.json" at once; a failed write goes to the error bar and the
  // new values stay. Writes nothing while Preferences is none, so an unread file is never
  // replaced.
  void SavePreferences(AppPreferences next);

  // Starts `task` and counts it as pending work until it ends.
  void Track(Task<> task);
  // Completes once no tracked operation is left.
  Task<> PendingWork();

  // Makes a new notice (announced even for the same text); returns true.
  bool ShowToast(std::string text, std::optional<std::string> path = std::nullopt);
  const std::shared_ptr<ToastNotice>& Toast() const;
  // Hides the notice (its time is up).
  void ClearToast();

  // Logs "<what> failed unexpectedly: <description>" and shows "<what> failed: <message>".
  void ReportUnexpected(std::string_view what, const std::exception_ptr& error);
  // The engine's Error event, on the UI thread.
  void OnEngineError(const EngineMessage& message);

  // Runs `work` later on the UI thread, unless the view model is gone by then. Any thread.
  void PostToUi(std::function<void(MainViewModel&)> work) const;
  // The UI thread's dispatcher, on which row downloads report.
  Dispatcher& Ui() const { return *ui_; }

  // The engine's switch state and Live Source status as last read, and the text of the last
  // Live Source message while the Live Source is not Ok.
  SwitchState State() const;
  LiveSourceStatus LiveStatus() const;
  const std::optional<std::string>& LiveSourceProblem() const;

  // ---- AI add-ons ----

  // The add-ons of the background effects, and of face tracking.
  static const std::vector<std::string>& BackgroundAddOns();
  static const std::vector<std::string>& FaceAddOns();
  // The add-on service; none: AI features never prompt.
  void SetAddOns(std::shared_ptr<pelmorant::AddOns> addOns);
  // The add-on service (its download prompt is the main window's add-on strip), or none.
  const std::shared_ptr<pelmorant::AddOns>& AddOnService() const;
  // The ids of `ids`, in order, whose add-on the service lists as not installed.
  std::vector<std::string> MissingAddOns(const std::vector<std::string>& ids) const;
  // True when the feature may go on: what is missing (only asked for while `unavailableText`
  // says the feature cannot run) is installed through the add-on prompt first.
  Task<bool> EnsureAiAsync(std::optional<std::string> unavailableText, std::string feature,
                           std::vector<std::string> ids, std::int64_t extraBytes);
  void NotifyAiChanged();
  // Re-installs add-ons of another version; updated face models go to the engine.
  Task<> UpdateAddOnsAsync();
  // The engine's reason why face sensing cannot run; none while the face add-ons are missing.
  std::optional<std::string> FaceSensingUnavailable() const;

  // ---- Initialisation ----

  // Reads the Clips and the preferences and brings every block into its working state.
  Task<> InitializeAsync();

  // ---- Stand-In Clips ----

  const std::shared_ptr<ClipList>& Clips() const;
  const std::shared_ptr<ClipItemViewModel>& SelectedClip() const;
  // Selects that Clip in the engine while Live and no Clip operation runs; otherwise the list
  // is told to show the current selection again.
  void SetSelectedClip(std::shared_ptr<ClipItemViewModel> row);
  std::optional<std::string> ClipSelectionCaption() const;

  bool IsRecording() const;
  std::string RecordButtonText() const;
  std::string RecordButtonAccessibleName() const;
  std::optional<std::string> RecordingText() const;
  bool ClipsBusy() const;
  bool CanEditClips() const;

  void RefreshClips();
  Task<> SelectClipAsync(std::shared_ptr<ClipItemViewModel> row);
  Task<> ImportClipAsync(std::filesystem::path path);
  // Renames at once; true when it worked.
  bool RenameClip(const ClipItemViewModel& row, const std::string& newName);
  Task<> DeleteClipAsync(std::shared_ptr<ClipItemViewModel> row);
  Task<> RecordOrStopAsync();
  void RecordingUpdated();
  // The main window calls it every 0.5 s.
  void RefreshRecordingTime();

  // ---- Switch and output indicator ----

  IndicatorKind Indicator() const;
  const std::string& IndicatorText() const;
  const std::string& IndicatorDetail() const;
  std::string IndicatorAnnouncement() const;
  std::string TrayTooltip() const;

  bool SwitchGoesToStandIn() const;
  std::string SwitchButtonText() const;
  std::optional<std::string> SwitchUnavailableReason() const;
  bool CanSwitch() const;
  std::string TraySwitchText() const;
  void Switch();
  void StateUpdated();

  const std::string& HotkeyText() const;
  void SetHotkey(const SwitchHotkeyResult& result);

  bool StandInBorder() const;
  void SetStandInBorder(bool on);
  bool ShowStandInBorder() const;
  bool ClipsPanelOpen() const;
  void SetClipsPanelOpen(bool open);
  bool ShowMeDuringStandIn() const;
  void SetShowMeDuringStandIn(bool on);
  bool ShowLiveOverClip() const;

  // The selected Clip's first frame (NV12, 1920x1080) while the Clips tab is open on Live.
  const BindBytes& GhostFrame() const;
  std::optional<std::string> GhostCaption() const;
  std::string PreviewAccessibleName() const;
  void GhostUpdated();

  std::optional<std::string> StatusChipRecordingText() const;
  std::string StatusChipText() const;
  void StatusChipUpdated();

  // ---- Live Sources ----

  const std::shared_ptr<NameList>& LiveSources() const;
  const std::string& SelectedLiveSource() const;
  // The picker's choice: changes the camera unless a Clip recording runs.
  void SetSelectedLiveSource(std::string name);
  bool CanChangeLiveSource() const;
  std::optional<std::string> LiveSourceCaption() const;
  std::optional<std::string> LiveSourceSharingCaption() const;
  Task<> RefreshLiveSourcesAsync();
  // Changes the camera, one change at a time, and saves the choice when it worked.
  Task<> ChangeLiveSourceAsync(std::string name);

  // ---- Background ----

  void InitializeBackground();
  // The applied BackgroundMode.
  std::int32_t BackgroundIndex() const;
  void SetBackgroundIndex(std::int32_t index);
  std::optional<std::string> BackgroundImageName() const;
  bool ShowsBackgroundPicture() const;
  bool ShowsBlurStrength() const;
  std::int32_t BlurStrength() const;
  void SetBlurStrength(double strength);
  std::optional<std::string> BackgroundUnavailable() const;
  bool CanChangeBackground() const;
  bool CanChangeBlurStrength() const;
  std::optional<std::string> BackgroundNote() const;
  Task<> ChangeBackgroundAsync(BackgroundMode mode, std::optional<std::filesystem::path> picturePath);
  Task<Result<>> SetBackgroundAsync(BackgroundMode mode, std::optional<std::filesystem::path> picturePath, bool save);
  Task<> RestoreBackgroundAsync(BackgroundMode mode);
  void ReportModelProblem();
  void BackgroundUpdated();

  // ---- Framing and mirror ----

  bool MirrorCamera() const;
  void SetMirrorCamera(bool on);
  double DigitalZoom() const;
  void SetDigitalZoom(double zoom);
  // "Digital zoom: 2.5×".
  std::string DigitalZoomHeader() const;
  bool KeepFaceCentered() const;
  // The switch: turning on first offers the face add-ons when they are missing.
  void SetKeepFaceCentered(bool on);
  bool CanKeepFaceCentered() const;
  bool CanChangeFraming() const { return true; }
  std::optional<std::string> FramingNote() const { return std::nullopt; }
  bool WatchesFace() const;
  Task<> KeepFaceAfterAiAsync();
  void FramingUpdated();

  // ---- Camera settings ----

  const std::shared_ptr<CameraSettingList>& CameraSettings() const;
  bool HasCameraSettings() const;
  bool CanResetCameraSettings() const;
  void RefreshCameraSettings();
  void RefreshCameraSettingsIfStatusChanged();
  void ShowCameraSettings(std::vector<CameraSetting> settings);
  std::optional<CameraSetting> CurrentCameraSetting(const std::string& name);
  // Applies the change to the camera and remembers it: the setting as it is now.
  CameraSetting ChangeCameraSetting(const CameraSetting& setting, double value, bool automatic);
  // Puts back the camera's values from before the user's first change.
  void ResetCameraSettings();
  void SaveCameraChoices(CameraChoices choices);

  // ---- Overlays ----

  const std::shared_ptr<OverlayList>& Overlays() const;
  const std::shared_ptr<OverlayItemViewModel>& SelectedOverlay() const;
  // The list's selection; announces SelectedOverlay (the window calls LoadEditor after it).
  void SetSelectedOverlay(std::shared_ptr<OverlayItemViewModel> row);
  // The engine's overlay of the selected row, or none.
  std::optional<Overlay> SelectedOverlayModel() const;
  bool HasSelectedOverlay() const;
  bool IsTextOverlaySelected() const;
  std::optional<PixelRect> SelectedOverlayRect() const;
  // The same rectangle for the window's selection box; null without one.
  std::shared_ptr<OverlayRectItem> SelectedOverlayBox() const;
  // "X 10, Y 20, 300 × 100", or "".
  std::string SelectedOverlayPosition() const;

  // The editor's fields. A typed value changes the selected overlay through the engine, which
  // may clamp or refuse it; the editor then shows what the engine kept.
  const std::string& EditText() const;
  void SetEditText(std::string value);
  double EditFontSize() const;
  void SetEditFontSize(double value);
  const std::string& EditColor() const;
  void SetEditColor(std::string value);
  // Percent.
  double EditOpacity() const;
  void SetEditOpacity(double value);
  double EditX() const;
  void SetEditX(double value);
  double EditY() const;
  void SetEditY(double value);
  double EditWidth() const;
  void SetEditWidth(double value);
  double EditHeight() const;
  void SetEditHeight(double value);

  // Rebuilds the list from the engine, selecting `select` (else the selected row's overlay).
  void RefreshOverlays(std::optional<std::string> select = std::nullopt);
  // The rows' show switch: true when the engine kept the change.
  bool SetOverlayVisible(const std::string& id, bool visible);
  void AddTextOverlay();
  Task<> AddImageOverlayAsync(std::filesystem::path path);
  void DeleteSelectedOverlay();
  // Moves the selection 1 pixel (10 with `large`) per step; false without a selection.
  bool NudgeSelectedOverlay(std::int32_t dx, std::int32_t dy, bool large);
  // A drag of the selection box or a corner, in preview units from where it began. Moves apply
  // at once, resizes at most every 33 ms; nothing is saved until EndDrag.
  void BeginDrag();
  void DragSelectedOverlay(DragHandle handle, double dx, double dy, double previewWidth, double previewHeight);
  void EndDrag();
  void ApplyRect(const PixelRect& rect, bool save);
  // Sets EditColor to a swatch, keeping the current colour's alpha when it is not opaque.
  void ChooseEditColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // Changes the selected overlay through the engine; the editor then reloads.
  void Apply(const OverlayChange& change, bool save);
  void LoadEditor();
  // A face-following pet moved.
  void OnPetsFollowed();

  // ---- Pets ----

  // The starters in the program folder's "pets", else those the pets add-on lists; read afresh
  // each time (the window reads it when the add-pet menu opens).
  std::vector<PetChoice> StarterPets() const;
  // The "pets" add-on of the add-on service, or none.
  std::optional<AddOn> PetsAddOn() const;
  // Installs the starter (downloading the pets add-on first when the program has no such pet)
  // and adds it at (100, 100) as the new selection.
  Task<> AddStarterPetAsync(std::string name);
  // The selected overlay's pet actions, the first four with their hotkey texts.
  std::vector<PetActionItem> SelectedPetActions() const;
  bool IsPetSelected() const;
  // An action button; a refusal goes to the error bar.
  void CommandSelectedPet(const std::string& actionName);
  // The pet hotkeys 1 to 4: the n-th action of the selected shown pet, else of the last shown
  // pet; the outcome is not shown.
  void CommandPetByNumber(std::int32_t n);
  // The selected pet's switches: turning one on first offers the face add-ons when missing.
  bool SelectedPetFollowsFace() const;
  void SetSelectedPetFollowsFace(bool on);
  bool SelectedPetReactsToFace() const;
  void SetSelectedPetReactsToFace(bool on);
  bool SelectedPetClimbs() const;
  void SetSelectedPetClimbs(bool on);
  bool CanToggleFollowFace() const;
  bool CanToggleReactToFace() const;
  bool CanToggleClimbs() const;
  // Why face sensing cannot run, or "".
  std::string FaceSensingNote() const;
  // Why the selected pet cannot climb, or "".
  std::string PetClimbNote() const;
  // "Smile → wave, open mouth → jump", or "This pet has no reactions.".
  std::string SelectedPetReactions() const;

  // ---- Drawing overlays ----

  // The imaging service that encodes drawings; none refuses strokes.
  void SetPhotoImaging(std::shared_ptr<IPhotoImaging> imaging);
  bool IsDrawingOverlay() const;
  std::int32_t DrawColorIndex() const;
  void SetDrawColorIndex(std::int32_t index);
  std::int32_t DrawPenWidth() const;
  void SetDrawPenWidth(double width);
  bool CanUndoOverlayStroke() const;
  // Continues the selected overlay's drawing, else starts a new one.
  void StartOverlayDrawing();
  // Draw pressed again, Escape or Done: no drawing is current.
  void EndOverlayDrawing();
  // One pen stroke or eraser path in preview units.
  Task<> AddOverlayStrokeAsync(std::vector<PreviewPoint> points, double previewWidth, double previewHeight);
  Task<> EraseOverlayStrokesAsync(std::vector<PreviewPoint> points, double previewWidth, double previewHeight);
  Task<> UndoOverlayStrokeAsync();
  Task<> ClearOverlayDrawingAsync();
  // The data folder's "Drawings", absolute.
  std::filesystem::path DrawingsFolder() const;
  // The path is a file directly in DrawingsFolder.
  bool IsOwnDrawing(const std::optional<std::string>& path) const;

  // ---- Settings and status ----

  // The sections of the Settings tab, in order.
  static const std::vector<std::string>& SettingsPages();
  // The program's version text.
  static std::string Version();

  // The navigation rail: each change is saved at once; nothing without preferences.
  std::string SelectedRailTab() const;
  void SetSelectedRailTab(std::string tab);
  bool RailCompact() const;
  void SetRailCompact(bool on);
  bool SidePanelHidden() const;
  void SetSidePanelHidden(bool hidden);

  const AppearanceSettings& Appearance() const;
  std::int32_t AppearanceStyleIndex() const;
  void SetAppearanceStyleIndex(std::int32_t index);
  std::int32_t AppearanceModeIndex() const;
  void SetAppearanceModeIndex(std::int32_t index);
  void InitializeAppearance();
  // Takes and saves a valid, different appearance and announces `propertyName` and "Appearance".
  void ChangeAppearance(const AppearanceSettings& next, std::string_view propertyName);

  // Start at login: the switch shows the registration's real state after every change.
  bool StartWithWindows() const;
  void SetStartWithWindows(bool on);
  std::optional<std::string> StartWithWindowsCaption() const;
  const std::optional<std::string>& StartupNotice() const;
  std::string StartAtLoginText() const;
  std::string KeepRunningNote() const;

  // The system check's rows, which the shell sets before InitializeAsync.
  void SetSystemRows(std::vector<std::shared_ptr<SystemCheckRow>> rows);
  const std::vector<std::shared_ptr<SystemCheckRow>>& SystemRows() const;
  std::string SystemCheckCaption() const;
  // The rows that do not run fully, unless dismissed in this run or seen with the same text.
  std::optional<std::string> SystemNotice() const;
  bool HasSystemNotice() const;
  void DismissSystemNotice();
  void RefreshSystemRows();

  // Updates: none disables the checks.
  void SetUpdater(std::shared_ptr<IUpdater> updater);
  pelmorant::UpdateState UpdateState() const;
  bool IsUpdateReady() const;
  std::optional<std::string> UpdateNotice() const;
  std::optional<std::string> UpdateTrayText() const;
  // Starts a check and download unless one runs, an update is ready or there is no updater;
  // completes when the current check (if any) ends. Never fails.
  Task<> CheckForUpdatesAsync();
  void SetUpdateState(pelmorant::UpdateState state);
  // The user asked to restart now and apply the ready update; the shell handles it.
  Event<> RestartToUpdateRequested;
  void RequestRestartToUpdate();

  // The camera hint: how to pick Pelmorant in a meeting app.
  void SetCamera(std::shared_ptr<CameraSetup> camera);
  // The camera installation state (the camera notice's), or none.
  const std::shared_ptr<CameraSetup>& Camera() const;
  std::string CameraHint() const;
  bool ShowsCameraHint() const;
  void DismissCameraHint();

  // ---- Persona ----

  // The Persona service (none here) and the start-up decision; the shell sets them once.
  void SetPersona(std::shared_ptr<IPersona> service, PersonaRestore decision);
  bool PersonaOffered() const;
  // The switch: always off; turning it on is refused and announced back.
  bool UsePersona() const;
  void SetUsePersona(bool on);
  bool CanTogglePersona() const;
  std::optional<std::string> PersonaUnavailableReason() const;
  std::optional<std::string> PersonaPhotoName() const;
  bool CanChoosePersonaPhoto() const;
  std::optional<std::string> PersonaStatus() const { return std::nullopt; }
  bool CanResetPose() const;
  void InitializePersona();
  // Keeps and saves the photo the user picked (neither opened nor checked); nothing while a Clip
  // recording runs.
  Task<> ChoosePersonaPhotoAsync(std::string path);
  // Saves the photo with the Persona off, so that no later start finds it on.
  void SavePersona();
  void PersonaUpdated();

  // ---- Hotkeys page ----

  // One row per action, in the enumeration's order.
  const std::shared_ptr<HotkeyList>& Hotkeys() const;
  // The combinations in force (empty settings: every action at its default).
  const HotkeySettings& CurrentHotkeys() const;
  bool IsCapturingHotkey() const;
  // Takes the saved combinations, cleaned, and shows them.
  void InitializeHotkeys();
  // The user's new combination for `action` (the empty hotkey: none): why it was refused, or
  // none when it is in force (saved and announced through HotkeysChanged when it changed). The
  // refusal stays in the row's Status.
  std::optional<std::string> SetHotkey(HotkeyAction action, Hotkey hotkey);
  // Every action back to its default, every refusal cleared.
  void ResetAllHotkeys();
  // How the registration of the action's hotkey went. A combination another program holds, just
  // chosen by the user, is also said in the error bar until a later registration works.
  void SetHotkeyStatus(HotkeyAction action, const HotkeyStatus& status);
  // The page's capture of a combination for one row; the fixed actions never capture.
  void BeginHotkeyCapture(HotkeyAction action);
  void EndHotkeyCapture();
  // A key pressed or released on the page while a row captures: `key` a virtual-key code,
  // `modifiers` the bits held (Ctrl 2, Alt 1, Shift 4). True when the page should take the key.
  bool HotkeyCaptureKeyDown(std::int32_t key, std::int32_t modifiers);
  bool HotkeyCaptureKeyUp(std::int32_t key, std::int32_t modifiers);
  // Keeps, saves and shows `settings`, then raises HotkeysChanged.
  void ChangeHotkeys(HotkeySettings settings);
  void RefreshHotkeyRows();

  static std::string HotkeyTitle(HotkeyAction action);
  // The group heading above the first row of a group.
  static std::optional<std::string> HotkeyHeader(HotkeyAction action);
  // The modifier bit a virtual key sets (left and right Shift, Ctrl and Alt too); 0 for others.
  static std::int32_t ModifierOf(std::int32_t key);
  static std::string ModifiersOnlyReason(HotkeyAction action);
  // Why `hotkey` does not suit `action`.
  static std::string InvalidHotkeyReason(HotkeyAction action, Hotkey hotkey);

  Event<HotkeySettings> HotkeysChanged;
  // The first row began capturing; the capture ended.
  Event<> HotkeyCaptureStarted;
  Event<> HotkeyCaptureEnded;

  // The hotkeys beside the Present tools and the text tools, kept in step with the combinations.
  const std::shared_ptr<ShortcutList>& PresentShortcuts() const;
  const std::shared_ptr<ShortcutList>& TextShortcuts() const;

  // ---- Present hotkeys ----

  // Asks the screen-ink wiring to run a command (a Snapshot, a text grab); nothing without it.
  Event<ScreenInkCommand> ScreenInkRequested;
  // The tool tips of the photo editor's Snapshot and grab-text buttons, with their hotkeys.
  std::string SnapshotButtonToolTip() const;
  std::string GrabTextButtonToolTip() const;
  // Announces the texts that show hotkeys, after the hotkeys changed, then refreshes the slots'
  // hotkeys and the shortcut rows.
  void NotifyPresentHotkeys();
  // Brings the keys and caption of every shortcut row up to date.
  void RefreshShortcuts();
  std::string DrawHotkeyText() const;
  std::string WhiteboardHotkeyText() const;
  std::string ClickWaveHotkeyText() const;
  std::string CaptureTextHotkeyText() const;
  std::string WriteTextHotkeyText() const;
  std::string FadingDrawHotkeyText() const;
  std::string FadeHotkeyText() const;
  // The combination of the Fade hotkey; empty without one.
  std::string FadeHotkeyCombo() const;
  std::string WheelHotkeyText() const;
  // The Present tools' rows of Draw, Whiteboard and Click wave.
  const std::shared_ptr<ShortcutRow>& DrawShortcut() const;
  const std::shared_ptr<ShortcutRow>& WhiteboardShortcut() const;
  const std::shared_ptr<ShortcutRow>& ClickWaveShortcut() const;

  // ---- Screen Ink ----

  // The pen, fading, whiteboard, wave and text choices, always valid.
  const ScreenInkSettings& ScreenInk() const;
  // Takes the stored choices (valid) or the defaults and announces them.
  void InitializeScreenInk();
  // Each setter replaces one member and goes through ChangeScreenInk; the doubles through Whole.
  std::int32_t PenColorIndex() const;
  void SetPenColorIndex(std::int32_t index);
  std::int32_t WaveColorIndex() const;
  void SetWaveColorIndex(std::int32_t index);
  double PenWidth() const;
  void SetPenWidth(double width);
  double FadeSeconds() const;
  void SetFadeSeconds(double seconds);
  double WhiteboardPercent() const;
  void SetWhiteboardPercent(double percent);
  double TextSize() const;
  void SetTextSize(double size);
  bool Fade() const;
  void SetFade(bool fade);
  // Takes `settings` when they differ, are valid and the pen colour is no guest's: saves them and
  // announces `propertyName` and "ScreenInk". A refused change posts a notice of `propertyName`
  // so the control reads the old value back. Whether it was taken.
  bool ChangeScreenInk(const ScreenInkSettings& settings, std::string_view propertyName);
  // Wheel notches from a Screen Ink window: the colour wheel steps the pen past the guests'
  // colours; the size wheel changes the text size by 4 a notch while typing, else the pen width.
  void StepScreenInk(InkWheel wheel, std::int32_t steps, bool typing);
  // The combined mode of the Screen Ink windows, as they report it.
  ScreenInkMode CurrentScreenInkMode() const;
  void SetScreenInkMode(ScreenInkMode mode);
  std::string DrawButtonText() const;
  std::string WhiteboardButtonText() const;
  // The twelve pen colours, in palette order, with whether a guest uses each.
  const std::shared_ptr<PenColorList>& PenColors() const;
  // The colours the guests of the running Markup Session draw in.
  std::vector<InkColor> GuestColors() const;
  // `color` moved by `steps` past the guests' colours.
  InkColor StepPastGuests(InkColor color, std::int32_t steps) const;
  // A slider's double as a whole number, halves away from zero; NaN, the infinities and
  // magnitudes from 2,147,483,647 give -1, which no setting takes.
  static std::int32_t Whole(double value);

  // ---- Markup hosting ----

  using MarkupGuestList = MarkupHostState::GuestRows;
  using MarkupNoticeList = MarkupHostState::NoticeRows;
  // What the host chose to share, and whether hosting goes on.
  struct MarkupPick {
    std::optional<CaptureCandidate> Target;
    bool GoOn = false;
  };

  // The relay client and the pictures service the shell makes at start; without a relay no
  // session starts, without pictures service a session runs without pictures.
  void SetMarkupServices(std::shared_ptr<IMarkupRelay> relay, std::shared_ptr<IMarkupPictures> pictures);
  bool CanStartMarkup() const;
  bool IsMarkupOn() const;
  const std::string& MarkupStatus() const;
  // The Join Code and the join link once the relay opened the room, else "".
  std::string MarkupCode() const;
  std::string MarkupLink() const;
  const std::shared_ptr<MarkupGuestList>& MarkupGuests() const;
  const std::shared_ptr<MarkupNoticeList>& MarkupNotices() const;
  // The first guest waiting to be let in, or none.
  std::shared_ptr<MarkupGuestRow> MarkupRequest() const;
  // The host session, while one runs.
  MarkupSession* HostSession();
  // The display or window being shared, or none.
  const std::optional<CaptureCandidate>& MarkupTarget() const;

  // Lets the host choose what to share, then connects to the relay as host.
  Task<> StartMarkupAsync();
  // Ends the session and tells the guests ("end" goes out before the connection closes).
  void StopMarkup();
  void AllowGuest(std::int32_t id);
  void DenyGuest(std::int32_t id);
  void RemoveGuest(std::int32_t id);
  void SetGuestCanDraw(std::int32_t id, bool canDraw);
  void ClearGuest(std::int32_t id);
  void ClearAllMarkup();
  void CloseMarkupNotice(std::int32_t id);
  // The shell calls it every 250 ms while a session runs.
  void ExpireMarkupRequests();
  // Sends everything the session has queued.
  void SendMarkup();
  // Sends the messages that mirror the host's own ink, once guests can join.
  void SendHostInk(const std::vector<std::string>& messages);
  // The host's pen colour changed: the session and the guests learn it.
  void MarkupPenChanged();

  // Raised on the UI thread for the Screen Ink set: the guests' strokes, texts and pointers, and
  // their one-off moments (empty ones when a session ends); whether the host's own ink is mirrored
  // to the guests (restarting it on true); the shared target chosen or dropped.
  Event<GuestList<GuestStroke>> GuestMarkupChanged;
  Event<GuestOverlay> GuestOverlayChanged;
  Event<GuestMoments> GuestMomentsArrived;
  Event<bool> HostInkMirrorChanged;
  Event<std::optional<CaptureCandidate>> MarkupTargetChanged;

  // ---- Markup guest ----

  using GuestColourList = MarkupGuestState::ColourRows;
  // The 33 ms tick's come-back interval.
  static constexpr std::int64_t kComeBackInterval = 10'000'000;

  const std::string& MarkupJoinCode() const;
  // Stored trimmed and in upper case (the same in every locale).
  void SetMarkupJoinCode(std::string code);
  const std::string& MarkupGuestName() const;
  void SetMarkupGuestName(std::string name);
  bool CanJoinMarkup() const;
  std::string GuestStatus() const;
  bool IsGuestJoining() const;
  bool IsGuestIn() const;
  bool IsGuestReconnecting() const;
  bool ShowsGuestCancel() const;
  bool ShowsJoinBox() const;
  bool CanGuestDraw() const;
  bool IsGuestEnded() const;
  bool IsGuestViewShown() const;
  // The host picture's width over its height; 16/9 before the first "aspect".
  double GuestAspect() const;
  // What the guest stage draws now (what has faded is dropped).
  pelmorant::GuestScene GuestScene();
  const BindBytes& GuestPicture() const;
  // 0 pen, 1 text, 2 click wave.
  std::int32_t GuestToolIndex() const;
  void SetGuestToolIndex(std::int32_t index);
  double GuestPenWidth() const;
  // Clamped to 2..20 and rounded to a whole number, halves to even.
  void SetGuestPenWidth(double width);
  bool GuestFade() const;
  void SetGuestFade(bool fade);
  bool IsGuestFullScreen() const;
  const std::shared_ptr<GuestColourList>& GuestColours() const;
  // The guest side, while there is one.
  const MarkupGuestSide* GuestSide() const;

  // Joins the session of MarkupJoinCode as MarkupGuestName.
  Task<> JoinMarkupAsync();
  // The Leave and Cancel buttons: forgets the guest side and its picture and drops the connection.
  void LeaveMarkup();
  void ChooseGuestColour(std::int32_t index);
  void ClearMyMarkup();
  void ToggleGuestFullScreen();
  // Pointer input in fractions of the shared picture. GuestPress is true when the window shall
  // open a text box there.
  bool GuestPress(double x, double y);
  void GuestMove(double x, double y);
  void GuestRelease();
  void GuestType(double x, double y, const std::string& text);
  void GuestPointerLeft();
  // Every 33 ms while the guest is in or reconnecting: flushing, animation and coming back.
  void GuestTick();
  // The stage showed (or failed to show) the newest picture: its "got" goes out once.
  void GuestPictureShown();

  // ---- Saved texts and the Text tab ----

  // The ten slots, numbers 1 to 10 in order, made once.
  const std::shared_ptr<SavedTextList>& SavedTexts() const;
  // Some slot is not shown yet.
  bool CanAddText() const;
  // Shows the first hidden slot and gives it; none when all ten are shown.
  std::shared_ptr<SavedTextRow> AddText();
  // Takes the saved texts from the preferences and shows the slots that hold text.
  void InitializeTexts();
  // The text of slot `number` (1 to 10) with every line ending as LF; none for another number or
  // an empty slot (logged).
  std::optional<std::string> TakeText(std::int32_t number);
  // The next text in turn and its slot; the slot after it becomes next. None when no text is left
  // (logged).
  struct TakenText {
    std::int32_t Number = 0;
    std::string Text;
  };
  std::optional<TakenText> TakeNextText();
  // The paste of slot `number`, taken as the next text, failed: it is next again.
  void NextTextNotPasted(std::int32_t number);
  // Marks the next slot and announces "NextTextStatus".
  void RefreshNextText();
  // Begins again at Text 1 (the Restart button).
  void RestartTexts();
  std::string NextTextStatus() const;
  // Each slot's hotkey text, then "NextTextHotkeyText".
  void RefreshTextHotkeys();
  std::string RewriteHotkeyText() const;
  std::string NextTextHotkeyText() const;
  // The Text tab's rows of the rewrite and copy-text hotkeys (its shortcut list, in that order).
  const std::shared_ptr<ShortcutRow>& RewriteShortcut() const;
  const std::shared_ptr<ShortcutRow>& GrabTextShortcut() const;
  // The rewrite presets of the preferences, valid (the built-in ones without preferences).
  RewriteSettings Rewrite() const;
  // Saves the valid form of `settings`; false without loaded preferences.
  bool SaveRewrite(const RewriteSettings& settings);
  // What the Text tab says about the text model; empty until the shell says why a rewrite is
  // blocked.
  std::string RewriteModelText() const;
  bool RewriteNeedsModel() const;
  // Announces "RewriteModelText" and "RewriteNeedsModel" (each time the Text tab shows).
  void RefreshTextTab();
  // The shell's answers: why a rewrite cannot run now, and the name of the text model it uses.
  void SetRewriteBlocked(std::function<RewriteBlock()> blocked);
  void SetTextModelName(std::function<std::optional<std::string>()> name);
  // The Text tab asks for Rewrite with AI without a selection.
  Event<> RewriteRequested;

  // ---- Photo ----

  // The photo editor's view model, made by NewPhoto on first use.
  const std::shared_ptr<PhotoViewModel>& Photo();
  // Makes, wires and keeps the photo editor's view model; std::logic_error without the imaging
  // service (SetPhotoImaging).
  const std::shared_ptr<PhotoViewModel>& NewPhoto();
  // Whether the photo editor's view model was made.
  bool HasPhoto() const;
  // Whether it can be: the imaging service was given.
  bool CanMakePhoto() const;
  // The painter of the photo editor's marks; without one no mark can be drawn.
  void SetPhotoMarkRenderer(std::shared_ptr<IPhotoMarkRenderer> renderer);
  // The photo AI service given at start; the photo editor reaches it through RuntimeFirst, and
  // without one its AI tools are unavailable.
  void SetPhotoAi(std::shared_ptr<IPhotoAi> ai);
  // Writes the photo editor's tool settings into the preferences ("app.json") at once.
  void SavePhotoToolSettings();

  // ---- Snapshot ----

  // The folder a Snapshot goes to when the preferences name none; the shell sets it.
  void SetDefaultSnapshotFolder(std::optional<std::string> folder);
  // The preferences' Snapshot folder, else the default; none without either.
  std::optional<std::string> SnapshotFolder() const;
  // Keeps a new Snapshot folder in the preferences and lists it in the photo editor; ignored when
  // blank, unchanged or while the preferences are not loaded.
  void SetSnapshotFolder(const std::string& folder);
  // Saves the picture as a new PNG in the Snapshot folder, copies it and says so in a toast: the
  // saved file's path, or none when nothing was saved.
  Task<std::optional<std::string>> SaveSnapshotAsync(PhotoPixels pixels);
  // What shows files in the file manager; SetScreenCapture sets it to the capture service.
  void SetFileReveal(std::shared_ptr<IFileReveal> reveal);
  // Shows the toast's file in the file manager; nothing without a file or a way to show it.
  void RunToastAction();

  // ---- Bubble ----

  // Whether the Bubble shows; never stored, so it is closed at every start.
  bool BubbleOpen() const;
  void SetBubbleOpen(bool open);
  // The Bubble's settings as they are now (announced as "Bubble").
  const BubbleSettings& Bubble() const;
  std::int32_t BubbleShapeIndex() const;
  // Ignores a number that names no shape.
  void SetBubbleShapeIndex(std::int32_t index);
  std::int32_t BubbleCropIndex() const;
  // Follow face first offers the face add-ons when they are missing; a refused choice stores
  // nothing and the control is told to show the crop again.
  void SetBubbleCropIndex(std::int32_t index);
  bool BubbleMirror() const;
  void SetBubbleMirror(bool on);
  bool BubbleSnapToCorner() const;
  void SetBubbleSnapToCorner(bool on);
  // "Sharing · 2 guests" while a Markup Session runs, else empty (no badge).
  std::string BubbleMarkupBadge() const;
  // The badge of a session with these guests (none: no session): its admitted guests counted.
  static std::string BubbleBadgeText(const std::optional<std::vector<MarkupGuest>>& sessionGuests);
  bool CanBubbleFollowFace() const;
  // Why the Bubble cannot follow the face, beside the crop choice; none when it can.
  std::optional<std::string> BubbleCropNote() const;
  bool BubbleWatchesFace() const;
  // The Bubble window's reports: a zoom or pan, a settled position, a wheel resize.
  void SetBubbleView(double zoom, double panX, double panY);
  void MoveBubble(std::int32_t x, std::int32_t y);
  void ResizeBubble(std::int32_t size);
  // Takes the saved settings (InitializeAsync calls it after loading the preferences).
  void InitializeBubble();
  // The one way the settings change: saves and announces "Bubble", then `propertyName`.
  void ChangeBubble(BubbleSettings settings, std::optional<std::string_view> propertyName);
  Task<> FollowFaceAfterAiAsync();
  // ---- Video editor: projects and footage ----

  using EditProjectList = EditState::ProjectRows;
  using EditFootageList = EditState::FootageRows;
  // A timeline edit: the new project, or the message that refuses it.
  using EditFunction = std::function<Result<Project>(const Project&)>;
  // What reading a file as footage gave: exactly one of a probe and a reason it is refused.
  struct EditFootageRead {
    std::optional<FootageProbe> Probe;
    std::optional<std::string> Reason;
  };

  // The file types offered when footage is picked: videos, then sound files.
  static const std::vector<std::string>& FootageExtensions();
  // The video editor's engine; none: no footage is added or located and no thumbnail is read.
  void SetEditEngine(std::shared_ptr<IEditEngine> engine);
  const std::shared_ptr<IEditEngine>& VideoEditEngine() const;

  // The open project, or none.
  std::optional<Project> OpenProject() const;
  // The open project's row; setting another project's row opens it, none or the open row does
  // nothing.
  std::shared_ptr<EditProjectItem> OpenEditProject() const;
  void SetOpenEditProject(const std::shared_ptr<EditProjectItem>& row);
  std::string EditEmptyText() const;
  bool CanAddEditFootage() const;
  const std::shared_ptr<EditProjectList>& EditProjects() const;
  const std::shared_ptr<EditFootageList>& EditFootage() const;

  // Loads the project files (once, after the preferences) and reopens the saved project.
  void InitializeEdit();
  // While the Video tab shows: opens the project saved last, or makes "Untitled", when none is open.
  void EnsureEditProjectOpen();
  // Whether the Video tab shows.
  void SetEditShown(bool shown);
  bool NewEditProject(std::string_view name);
  // A new project named "Untitled", else "Untitled 2", 3, ... (the first name no project has).
  bool NewEditProject();
  bool RenameEditProject(const EditProjectItem& row, std::string_view name);
  static std::string EditProjectDeletePrompt(const EditProjectItem& row);
  void DeleteEditProject(const EditProjectItem& row);
  // Saves the changed project and shows it; every change of a project goes through here.
  bool ChangeEditProject(Project project);
  void OpenEditProjectById(std::optional<std::string> id);
  void RefreshEditProjects();

  // Adds the files to the open project as footage (each read and probed; refusals shown
  // together at the end), and with `place` puts them at the end of the timeline as one step.
  Task<> AddEditFootageAsync(std::vector<std::string> paths, bool place);
  // Points the footage of the row at another file of its kind.
  Task<bool> LocateEditFootageAsync(EditFootageItem row, std::string path);
  std::string EditFootageRemovePrompt(const EditFootageItem& row) const;
  static std::string EditFootageRemoveText(std::string_view name, std::size_t segments);
  bool RemoveEditFootage(const EditFootageItem& row);
  void RefreshEditFootage();
  Task<> ReadEditThumbnailAsync(std::shared_ptr<IEditEngine> engine, Footage footage);
  Task<EditFootageRead> ReadEditFootageAsync(std::shared_ptr<IEditEngine> engine, std::string path);
  bool IsEditFootageOf(std::string_view projectId, std::string_view path) const;
  // "1:02:03" from an hour on, else "1:15".
  static std::string LengthText(TimeSpan length);

  // The one way a timeline command changes the open project: runs the edit, saves, records the
  // undo step.
  bool ChangeEditTimeline(const EditFunction& edit);
  void OnEditTimelineChanged(Project before, Project after);
  // The project's undo and redo stacks.
  const EditStepHistory::Stacks& EditHistoryOf(const std::string& projectId);

  // ---- Video editor: timeline commands, selection and undo ----

  using EditTrackList = EditState::TrackRows;

  // The open project's timeline length (zero without one) and whether it has a segment.
  TimeSpan EditLength() const;
  bool EditShowsPreview() const;
  bool CanSplitEdit() const;
  bool CanJoinEdit() const;
  bool CanDeleteEdit() const;
  bool CanLinkEdit() const;
  bool CanUnlinkEdit() const;
  bool CanFitEdit() const;
  // The volume in percent of the first selected sound segment, or none.
  std::optional<std::int32_t> EditSegmentVolume() const;
  // The one selected picture on an upper track, or none.
  std::shared_ptr<EditOverlayItem> EditSelectedOverlay() const;
  // The rows the timeline control draws: video tracks from the highest down, then audio tracks.
  const std::shared_ptr<EditTrackList>& EditTracks() const;
  // Raised whenever the rows were rebuilt, for the timeline control to redraw.
  Event<>& EditSelectedSegmentsChanged();
  bool IsEditSelected(std::string_view segmentId) const;

  // Drag previews and the commands they lead to; times snap to edges and the playhead within
  // `tolerance`.
  TimeSpan TrimTo(const Project& project, std::string_view segmentId, TimeSpan time, TimeSpan tolerance) const;
  EditDropTarget EditTrimTarget(std::string_view segmentId, TrimEdge edge, TimeSpan time, TimeSpan tolerance) const;
  bool TrimEditSegment(std::string_view segmentId, TrimEdge edge, TimeSpan time, TimeSpan tolerance);
  TimeSpan MoveStart(const Project& project, std::string_view segmentId, TimeSpan time, TimeSpan tolerance) const;
  EditDropTarget EditMoveTarget(std::string_view segmentId, std::string_view trackId, TimeSpan time,
                                TimeSpan tolerance) const;
  bool MoveEditSegment(std::string_view segmentId, std::string_view trackId, TimeSpan time, TimeSpan tolerance);
  TimeSpan PlaceStart(const Project& project, const Footage& footage, TimeSpan time, TimeSpan tolerance) const;
  EditDropTarget EditPlaceTarget(const EditFootageItem& row, const std::optional<std::string>& trackId, TimeSpan time,
                                 TimeSpan tolerance) const;
  bool PlaceEditFootageAt(const EditFootageItem& row, const std::optional<std::string>& trackId, TimeSpan time,
                          TimeSpan tolerance);
  bool PlaceEditFootage(const EditFootageItem& row);
  // The toolbar's commands: the announcement after a success, none when nothing changed.
  std::optional<std::string> SplitEditAtPlayhead();
  std::optional<std::string> DeleteEditSelection();
  std::optional<std::string> JoinEditSelection();
  std::optional<std::string> LinkEditSelection();
  std::optional<std::string> UnlinkEditSelection();
  bool AddEditTrack(TrackKind kind);
  // The question before removing a track with segments; none when none would go.
  static std::optional<std::string> EditTrackRemovePrompt(const EditTrackItem& row);
  bool RemoveEditTrack(const EditTrackItem& row);
  bool MuteEditTrack(const EditTrackItem& row, bool muted);
  bool SetEditSegmentVolume(std::int32_t percent);
  bool MoveEditOverlay(PixelRect rect);
  bool SetEditOverlayOpacity(double percent);
  void SelectEditSegment(const std::optional<std::string>& segmentId);
  void ToggleEditSegment(const std::string& segmentId);
  // Up and Down on the timeline (extend with Shift): the row now selected, or none.
  std::optional<EditSegmentItem> SelectNextEditSegment(int direction, bool extend);
  // Left and Right: by frames of the screen-recording rate, or by seconds.
  void NudgeEditPlayhead(int steps, bool bySeconds);
  // Undo (true) or redo (false) on the open project.
  bool StepEdit(bool undo);
  void RefreshEditTimeline();
  void NotifyEditToolbar();
  // "1 Segment", else the count and " Segments".
  static std::string Segments(std::size_t count);

  // ---- Video editor: preview, playback and timeline view ----

  TimeSpan EditPlayhead() const;
  bool EditPlaying() const;
  std::string EditPlayButtonText() const;
  bool CanPlayEdit() const;
  std::string EditTimeText() const;
  void ToggleEditPlayback();
  // Moves the playhead (held to the timeline) and asks the preview for the picture there.
  void SeekEditPreview(TimeSpan time);
  void RefreshEditPreview();
  // The engine's playback report, on the UI thread.
  void OnEditPlayback(TimeSpan position, bool playing);
  TimeSpan ClampToEditLength(TimeSpan time) const;
  void SetEditPlaying(bool playing);
  void SetEditPlayhead(TimeSpan time);
  // Both none, or the same id and the very same four lists.
  static bool SameEditTimeline(const std::optional<Project>& a, const std::optional<Project>& b);
  SeekPlan EditSeeksFor(TimeSpan time) const;
  Task<> LoadEditPreviewAsync(std::shared_ptr<IEditEngine> engine, std::optional<Project> project);
  Task<> RunEditSeeksAsync(std::shared_ptr<IEditEngine> engine);
  Task<> PlayAfterSeeksAsync(std::shared_ptr<IEditEngine> engine, std::shared_ptr<StartedOperation> seeks);
  // The length that shows the whole edit with 10 % to spare, at least 10 s.
  TimeSpan EditFitLength() const;
  EditTimeRange EditTimelineShown() const;
  double EditTimeToX(TimeSpan time, double width) const;
  TimeSpan EditXToTime(double x, double width) const;
  TimeSpan EditTimeUnder(double x, double width) const;
  void ZoomEditTimeline(double factor, double x, double width);
  void ScrollEditTimeline(double dx, double width);
  void FitEditTimeline();
  void ShowEditTime(TimeSpan time);
  void SetEditZoom(TimeSpan length, TimeSpan start);
  TimeSpan ClampEditStart(TimeSpan start, TimeSpan length) const;

  // ---- Video editor: export ----

  using EditFileMove = std::function<void(const std::filesystem::path&, const std::filesystem::path&)>;
  // How finished media jobs rename their ".part" file; MoveNoReplace of the platform unless set.
  void SetEditFileMove(EditFileMove move);

  bool EditExporting() const;
  double EditExportProgress() const;
  std::optional<std::string> EditExportStatus() const;
  std::optional<std::string> EditExportedFile() const;
  std::optional<std::int64_t> EditExportEstimateBytes() const;
  std::optional<std::string> EditExportEstimateText() const;
  bool CanExportEdit() const;
  bool ShrinkEditExport() const;
  void SetShrinkEditExport(bool value);
  std::int32_t ShrinkResolutionIndex() const;
  void SetShrinkResolutionIndex(std::int32_t value);
  std::int32_t ShrinkQualityIndex() const;
  void SetShrinkQualityIndex(std::int32_t value);
  double ShrinkFitUnderMb() const;
  void SetShrinkFitUnderMb(double value);
  pelmorant::ShrinkOptions ShrinkOptions() const;

  // Starts exporting the open project into the recordings folder.
  bool ExportEdit();
  void CancelEditExport();
  void OpenEditExportFolder();
  void NotifyEditExportEstimate();
  bool ShowEditExportProgress(double fraction);
  // The project name as a file name: characters no file name may hold become "-", white space
  // trimmed, full stops and spaces trimmed from the end; "Video export" when nothing is left.
  static std::string EditExportStem(std::string_view name);
  // Deletes a job's file; a failure is logged and otherwise ignored.
  void TryDelete(const std::filesystem::path& path);
  // "Exporting " + name + "… " + the whole percent + "%".
  static std::string JobProgressText(std::string_view verb, std::string_view name, double fraction);

  // ---- Video editor: shrinking videos ----

  // The video shrinker; none disables shrinking.
  void SetVideoShrinker(std::shared_ptr<IVideoShrinker> shrinker);
  bool Shrinking() const;
  double ShrinkProgress() const;
  std::optional<std::string> ShrinkStatus() const;
  std::optional<std::string> ShrunkFile() const;
  bool CanShrinkVideo() const;
  // Starts making a smaller copy of the file beside it.
  bool ShrinkVideo(const std::string& path);
  void CancelShrink();
  void OpenShrunkFolder();
  bool ShowShrinkProgress(double fraction);

  // ---- Video editor: blur area ----

  // The video blurrer; none disables the Blur area tool.
  void SetVideoBlurrer(std::shared_ptr<IVideoBlurrer> blurrer);
  // The one selected segment on a video track, when its footage is a video of the project.
  std::optional<Segment> EditBlurTarget() const;
  bool CanBlurEditArea() const;
  bool EditBlurAreaOn() const;
  // The rectangle drawn in frame pixels while the tool is on; the main window sets it.
  std::optional<PixelRect> EditBlurRect() const;
  void SetEditBlurRect(std::optional<PixelRect> rect);
  bool CanApplyEditBlur() const;
  // The frame the window maps the preview's pixels to: the open project's, else 1280 x 720.
  PixelSize EditBlurFrame() const;
  bool EditBlurring() const;
  double EditBlurProgress() const;
  std::optional<std::string> EditBlurStatus() const;
  bool StartEditBlurArea();
  void CancelEditBlurArea();
  void CancelEditBlur();
  // Blurs the drawn area of the target's footage into a copy that replaces it (one undo step);
  // whether it did.
  Task<bool> ApplyEditBlurAsync();
  // Where a blurred copy is written: the folder, and the empty part file made in it.
  struct EditBlurPlace {
    std::filesystem::path Folder;
    std::filesystem::path PartFile;
  };
  // The source's folder, else the data folder's "Blurred", whichever takes the part file first;
  // none (with the message shown) when neither does.
  std::optional<EditBlurPlace> BlurTarget(const std::filesystem::path& source);
  // Ends the tool when the selection no longer makes its segment the target (not while blurring).
  void RefreshEditBlur();
  void NotifyEditBlur();
  bool ShowEditBlurProgress(double fraction);

  // ---- Video editor: silences ----

  // The sound-level reader; none disables removing silences.
  void SetSoundLevels(std::shared_ptr<ISoundLevels> levels);
  bool CanRemoveEditSilences() const;
  bool EditFindingSilences() const;
  void SetEditFindingSilences(bool finding);
  bool EditHasSilences() const;
  std::string EditSilenceButtonText() const;
  bool CanRunEditSilences() const;
  // Deletes the marked silences, or finds and marks them: the announcement, or none.
  Task<std::optional<std::string>> RemoveEditSilencesAsync();
  // The marked silences, those at one time on several tracks counted once.
  static std::size_t SilenceCount(const Project& project);
  // "1 silence", else the count and " silences".
  static std::string Silences(std::size_t count);

  // At quit: cancels the shrink, the export, the blur and the silence search, awaits them, then
  // disposes the edit engine (a failure only logged).
  Task<> ShutDownEditAsync();

  // ---- Screen recording ----

  // The capture service (none disables screen recording) and the function that takes the
  // remembered target's picture (none shows no picture). The shell sets them once, before
  // InitializeAsync.
  void SetScreenCapture(std::shared_ptr<IScreenCapture> service, ScreenTargetPictureFunction targetPicture);

  bool CanRecordScreen() const;
  // True from the start until the stopped recording is finished.
  bool IsScreenRecording() const;
  std::string ScreenRecordButtonText() const;
  bool CanChangeScreenRecordingOptions() const;
  bool CanChangeScreenRecordingTarget() const;
  bool CanEditLastScreenRecording() const;
  std::optional<std::string> ScreenRecordingsFolder() const;
  bool IsScreenRecordingsFolderChosen() const;
  std::string ScreenRecordingTargetName() const;
  std::string ScreenRecordingTargetDetail() const;
  const std::shared_ptr<ScreenPicture>& ScreenRecordingTargetPicture() const;

  // The options; a change while recording is refused and the control shows the stored value again.
  bool RecordMicrophone() const;
  void SetRecordMicrophone(bool on);
  bool RecordSystemSound() const;
  void SetRecordSystemSound(bool on);
  std::int32_t ScreenQualityIndex() const;
  void SetScreenQualityIndex(std::int32_t index);
  std::int32_t ScreenFrameRateIndex() const;
  void SetScreenFrameRateIndex(std::int32_t index);
  bool ShowAudioLevelWhileRecording() const;
  void SetShowAudioLevelWhileRecording(bool on);
  const std::shared_ptr<ScreenRecordingState::NameList>& MicrophoneNames() const;
  std::int32_t MicrophoneIndex() const;
  void SetMicrophoneIndex(std::int32_t index);
  const std::optional<std::string>& MicrophoneNote() const;
  double MicrophoneLevel() const;
  bool IsMicrophoneDenied() const;
  // The window closes the denied notice before it records without the microphone.
  void SetMicrophoneDenied(bool denied);
  bool WithSound() const;
  bool NoMicrophoneFound() const;
  std::optional<std::string> ChosenMicrophoneId() const;
  std::optional<std::string> ScreenRecordingSizeEstimate() const;
  bool IsRecordingAudioLevelVisible() const;

  const std::optional<std::string>& ScreenRecordingStatus() const;
  const std::optional<std::string>& ScreenRecordingNotice() const;
  const std::optional<std::string>& ScreenRecordingsFolderNotice() const;
  const std::string& ScreenRecordingHotkeyText() const;
  const std::optional<std::string>& LastScreenRecording() const;
  const std::shared_ptr<ScreenRecordingState::RecentList>& RecentScreenRecordings() const;
  bool HasRecentScreenRecordings() const;
  std::optional<std::string> RecentScreenRecordingsNote() const;

  // Record (the picker, then the start) or Stop (finished off the UI thread; presses meanwhile
  // are ignored).
  Task<> StartOrStopScreenRecordingAsync(bool withoutMicrophone = false);
  Task<> ChangeScreenRecordingTargetAsync();
  // Stops a running recording without showing the file; no recording starts afterwards. The
  // saved file's path, or none.
  Task<std::optional<std::string>> StopScreenRecordingForQuit();
  // The main window calls it every 0.5 s.
  void RefreshScreenRecordingTime();
  void SetRecordingPanelOpen(bool open);
  void RefreshMicrophones();
  void RefreshRecentScreenRecordings();
  // None returns to the default folder.
  void ChooseScreenRecordingsFolder(std::optional<std::string> folder);
  // The chosen folder when it exists and can be written to, else the default folder (with a notice).
  std::optional<std::string> UsableScreenRecordingsFolder();
  void OpenScreenRecordingsFolder();
  void OpenMicrophonePrivacySettings();
  void OpenRecentScreenRecording(const RecentScreenRecordingItem& item);
  void RevealRecentScreenRecording(const RecentScreenRecordingItem& item);
  Task<bool> EditLastScreenRecordingInVideoAsync();
  Task<bool> EditInVideoAsync(std::string path);
  void SetScreenRecordingHotkey(const std::string& description, const std::optional<std::string>& problem);
  // "1:02:05" from an hour on, else "1:05".
  static std::string FormatElapsed(std::int64_t ticks);

 private:
  PelmorantEngine& Engine() const { return engine_->Engine(); }
  void Subscribe();
  void ReadEngineState();
  Task<> TrackedAsync(Task<> task);
  void SetClipsBusy(bool busy);
  // Runs `operation` (an error text or none) on the pool with the Clip controls disabled, shows
  // its outcome and refreshes the list.
  Task<> RunClipOperationAsync(std::string what, std::function<std::optional<std::string>()> operation);
  // Saves the preference `member` = `value` when the preferences are loaded and it differs.
  template <typename T>
  void SavePreference(T AppPreferences::*member, T value) {
    if (!preferences_ || (*preferences_).*member == value) return;
    AppPreferences next = *preferences_;
    next.*member = std::move(value);
    SavePreferences(std::move(next));
  }
  // Stores a Stand-In option; a change is saved as the preference `member` and shown.
  void SetSavedOption(bool& field, bool on, std::string_view name, bool AppPreferences::*member);

  // The outcome of the work `start` starts, back on the UI thread; an exception is logged as
  // "<what> failed unexpectedly: <description>" and becomes the failure "<what> failed: <message>".
  Task<Result<>> OutcomeOnUiAsync(std::string what, std::function<Task<Result<>>()> start);

  // Live Sources; the caller holds the Live Source gate.
  Task<Result<>> ChangeSourceAsync(std::string name);

  // A rail choice saved as the preference `member` and announced as `name`.
  void SetRailFlag(bool AppPreferences::*member, bool on, std::string_view name);
  // Settings: the first run turns start at login on; updates check in the background.
  void ConfigureStartAtLogin();
  Task<> CheckForUpdatesCoreAsync(std::shared_ptr<IUpdater> updater);

  // Framing: stores the switch and follows it with the zoom and the framing.
  void StoreKeepFaceCentered(bool on);

  // Camera settings: the current camera's saved choices, or null.
  std::shared_ptr<const CameraChoices> SavedCameraChoices() const;

  // Overlays.
  template <typename T>
  void Edit(T& field, T value, const OverlayChange& change);
  // A text overlay's box fitted to its text (at most 4096 x 4096); other overlays unchanged.
  static Overlay Refit(const Overlay& overlay);
  // Shows the host's error, or selects the overlay it added.
  Task<> SelectAddedAsync(Task<Result<Overlay>> adding);

  // Pets.
  bool SelectedPetFlag(bool Overlay::*flag) const;
  void SetSelectedPetFlag(bool Overlay::*flag, bool on, std::string_view property);
  Task<> TurnOnAsync(OverlayChange change, std::string property);
  bool IsShownPet(const Overlay& overlay);

  // Drawing overlays.
  struct DrawingState;
  void NotifyDrawing();
  std::optional<Overlay> Follow(DrawingState& state);
  bool StillOurs(const std::string& id, const std::optional<std::string>& path);
  void DeleteDrawingFile(const std::optional<std::string>& path);
  void ForgetDrawing(const Overlay& overlay);
  Task<> RenderDrawingAsync(std::shared_ptr<DrawingState> state);
  Task<> RenderLockedAsync(std::shared_ptr<DrawingState> state, std::optional<std::filesystem::path>& newPath);

  // Hotkeys page: the rows, made once by the constructor.
  void MakeHotkeyRows();
  // Saved texts: the ten slots, made once by Create; the one to paste next.
  void MakeSavedTextRows();
  void OnTextEdited();
  std::optional<std::size_t> NextTextIndex() const;
  // The caption of a text-tool shortcut row.
  std::string ShortcutCaption(HotkeyAction action) const;
  const std::shared_ptr<ShortcutRow>& PresentShortcut(HotkeyAction action) const;
  void MakePenColors();
  // ChangeScreenInk with one whole-number member set to Whole(value).
  bool ChangeWholeScreenInk(std::int32_t ScreenInkSettings::*member, double value, std::string_view propertyName);
  HotkeyRow& RowOf(HotkeyAction action) const;

  // Video editor.
  std::filesystem::path EditProjectsFolder() const;
  Project* FindEditProject(std::string_view id);
  const Project* FindEditProject(std::string_view id) const;
  bool SelectionAllows(Result<Project> (*edit)(const Project&, std::span<const std::string>)) const;
  std::vector<Segment> SelectedEditSounds() const;
  Task<> ExportEditAsync(std::shared_ptr<IEditEngine> engine, Project project, std::filesystem::path folder,
                         std::string stem, std::filesystem::path partFile,
                         std::optional<pelmorant::ShrinkOptions> shrink, std::stop_token cancellation);
  Task<> ShrinkAsync(std::shared_ptr<IVideoShrinker> shrinker, std::filesystem::path source,
                     std::filesystem::path partFile, pelmorant::ShrinkOptions options, std::stop_token cancellation);
  Task<> FindEditSilencesAsync(std::shared_ptr<ISoundLevels> levels, std::vector<Footage> footage,
                               std::string projectId, std::stop_token cancellation,
                               std::shared_ptr<std::optional<std::string>> announced);
  // The steps every media job shares: its start, its progress, and its end on the UI thread.
  // A job's progress sink: each fraction posted to `show` on the UI thread while the view model
  // lives.
  FractionProgress PostedProgress(bool (MainViewModel::*show)(double));
  void StartEditJob(EditJobState& job, const EditJobNames& names, std::string progressName);
  bool ShowEditJobProgress(EditJobState& job, const EditJobNames& names, double fraction);
  // A job's failure: its part file deleted when the encoder had finished, else logged when left
  // behind; the status or message it ends with.
  struct EditJobEnd {
    std::optional<std::string> ResultFile;
    std::optional<std::string> Status;
    std::optional<std::string> Message;
  };
  EditJobEnd FailedEditJob(const EditJobNames& names, const std::exception_ptr& failure, bool encoded,
                           const std::filesystem::path& partFile, const std::stop_token& cancellation,
                           std::string_view leftBehind, const std::string& failedLog);
  // Moves the finished part file to a free name; the result file and the status, or the message
  // that keeps the part file.
  EditJobEnd PlacedEditJob(const EditJobNames& names, const std::filesystem::path& partFile,
                           const std::function<std::filesystem::path(int)>& nameFor,
                           const std::function<std::string(const std::filesystem::path&)>& statusFor);
  void FinishEditJob(EditJobState& job, const EditJobNames& names, EditJobEnd end);
  Task<bool> BlurEditAsync(std::shared_ptr<IVideoBlurrer> blurrer, std::shared_ptr<IEditEngine> engine,
                           Project project, Footage footage, PixelRect area, std::filesystem::path folder,
                           std::filesystem::path partFile, std::stop_token cancellation);
  // Puts the probed copy in place of the footage when the open project still shows it on a video
  // track; else the message in `end`.
  bool UseBlurredCopy(std::string_view projectId, const Footage& footage, const std::filesystem::path& copy,
                      const FootageProbe& probe, EditJobEnd& end);

  // Markup hosting.
  Task<MarkupPick> PickMarkupTargetAsync(std::shared_ptr<const Attempt> attempt);
  MarkupSession& MarkupNow();
  void ReceiveMarkup(const std::string& text);
  void ApplyMarkup(MarkupSession& session, MarkupChange changes);
  // A host command's change: sends, then applies the guests, markup, overlay, moments and notices.
  void SentAndApplied(bool changed);
  void SendRoster();
  void PicturesForNewcomer();
  void RefreshMarkupGuests();
  void RefreshMarkupNotices();
  void RefreshPenColors();
  void NotifyMarkup();
  void EndMarkup(std::string status, std::optional<std::vector<std::int32_t>> clearedIds = std::nullopt);
  void EndMarkupTarget();
  // A callback for the relay's thread that runs `work` on the UI thread while the view model lives.
  template <typename... Args, typename Work>
  std::function<void(Args...)> PostingToUi(Work work) const {
    return [ui = ui_, weak = weak_from_this(), work = std::move(work)](Args... args) {
      ui->Post([weak, work, ... args = std::move(args)]() mutable {
        if (const auto self = std::const_pointer_cast<MainViewModel>(weak.lock())) work(*self, std::move(args)...);
      });
    };
  }

  // Markup guest.
  Task<> ComeBackAsync(std::string session);
  // Awaits one guest connection of `attempt` and keeps it while the attempt is still current.
  Task<> ConnectGuestAsync(std::shared_ptr<const Attempt> attempt, Task<MarkupConnectionResult> connecting);
  MarkupTextReceived GuestTextHandler(const std::shared_ptr<const Attempt>& attempt) const;
  MarkupPictureReceived GuestPictureHandler(const std::shared_ptr<const Attempt>& attempt) const;
  MarkupGuestClosed GuestClosedHandler(const std::shared_ptr<const Attempt>& attempt) const;
  void GuestPictureArrived(std::vector<std::uint8_t> bytes);
  void GuestClosed(std::int32_t code);
  void TryToComeBack();
  void DropGuestConnection();
  void SendGuest();
  void RefreshGuest();
  void SetGuestFullScreen(bool full);

  // Screen recording.
  void InitializeScreenRecording();
  Task<std::optional<ScreenCaptureStart>> PickAndStartAsync(std::shared_ptr<IScreenCapture> service,
                                                            ScreenRecordingChoice choice);
  Task<std::optional<CaptureCandidate>> PickCandidateAsync(std::shared_ptr<IScreenCapture> service,
                                                           std::string confirmText,
                                                           std::vector<CaptureCandidate>& candidates);
  Task<> BeginScreenRecordingAsync(bool withoutMicrophone);
  void Adopt(std::shared_ptr<IScreenRecording> recording, bool withMicrophone);
  // Stops off the UI thread, then finishes; `prefix` starts the status (and the error's reason).
  Task<Result<std::string>> StopAndFinishAsync(std::shared_ptr<IScreenRecording> recording,
                                               std::optional<std::string> prefix, bool reveal);
  void Finish(const std::shared_ptr<IScreenRecording>& recording, const Result<std::string>& stopped,
              const std::optional<std::string>& message, bool reveal);
  void ScreenRecordingUpdated();
  void UpdateMeter();
  void RefreshScreenTargetPicture();
  void ScreenTargetChanged();
  void RememberScreenTarget(const std::optional<ScreenTarget>& target);
  static std::optional<ScreenTarget> Rememberable(const CaptureCandidate& candidate,
                                                  const std::vector<CaptureCandidate>& candidates);
  ScreenRecordingChoice ScreenRecordingChoiceNow(bool withoutMicrophone);
  bool ChangeScreenSettings(const ScreenRecordingSettings& next, std::optional<std::string_view> property);
  // Announces `property` later, so that a two-way control shows the stored value again.
  void SnapBack(std::string_view property);
  void SetScreenStatus(std::optional<std::string> status);
  void SaveScreenSettings();
  void NotifyScreenRecordingsFolder();
  bool StillThere(const RecentScreenRecordingItem& item);

  // Fixed at construction.
  const std::shared_ptr<IPelmorantEngine> engine_;
  const std::shared_ptr<IStartupRegistration> startup_;
  const std::filesystem::path dataFolder_;
  const std::filesystem::path programFolder_;
  const std::shared_ptr<const TimeProvider> clock_;
  const std::shared_ptr<Dispatcher> ui_;
  const std::shared_ptr<IExecutor> pool_;
  const std::shared_ptr<ClipList> clips_ = std::make_shared<ClipList>();

  SubscriptionToken stateToken_ = 0, liveStatusToken_ = 0, errorToken_ = 0, petsFollowedToken_ = 0;

  // Core.
  LogCallback log_;
  FailureCallback unobservedFailure_;
  std::optional<AppPreferences> preferences_;
  std::optional<std::string> errorMessage_;
  std::shared_ptr<ToastNotice> toast_;
  PendingWorkCount pending_;
  SwitchState state_ = SwitchState::Live;
  LiveSourceStatus liveStatus_ = LiveSourceStatus::Starting;
  std::optional<std::string> liveSourceProblem_;
  std::shared_ptr<pelmorant::AddOns> addOns_;

  // Live Sources.
  const std::shared_ptr<NameList> liveSources_ = std::make_shared<NameList>();
  std::string selectedLiveSource_;
  AsyncGate liveSourceGate_;

  // Background.
  BackgroundMode backgroundIndex_ = BackgroundMode::Off;
  std::optional<std::string> backgroundImage_;
  bool choosingPicture_ = false;
  bool choosingPictureNotice_ = false;
  std::int32_t blurStrength_ = 100;
  bool changingBackground_ = false;

  // Framing and mirror.
  bool mirrorCamera_ = false;
  double digitalZoom_ = 1.0;
  bool keepFaceCentered_ = false;

  // Camera settings, and the Live Source status they were last read at.
  const std::shared_ptr<CameraSettingList> cameraSettings_ = std::make_shared<CameraSettingList>();
  std::optional<LiveSourceStatus> cameraSettingsStatus_;

  // Stand-In Clips.
  std::shared_ptr<ClipItemViewModel> selectedClip_;
  bool isRecording_ = false;
  std::int64_t recordingStartUtc_ = 0;
  bool clipsBusy_ = false;

  // Switch and indicator, as StateUpdated found them.
  IndicatorKind indicator_ = IndicatorKind::Live;
  std::string indicatorText_;
  std::string indicatorDetail_;
  std::optional<ClipInfo> standInClip_;
  std::string hotkeyText_;
  bool standInBorder_ = false;
  bool clipsPanelOpen_ = true;
  bool showMeDuringStandIn_ = false;
  BindBytes ghostFrame_;
  std::optional<std::string> ghostClipId_;

  // Overlays.
  const std::shared_ptr<OverlayList> overlays_ = std::make_shared<OverlayList>();
  std::shared_ptr<OverlayItemViewModel> selectedOverlay_;
  std::string editText_;
  double editFontSize_ = 0;
  std::string editColor_;
  double editOpacity_ = 0;
  double editX_ = 0, editY_ = 0, editWidth_ = 0, editHeight_ = 0;
  bool loadingEditor_ = false;
  bool dragging_ = false;
  std::optional<std::string> heldPetId_;
  PixelRect dragStart_;
  std::optional<PixelRect> pendingRect_;
  std::optional<std::int64_t> lastResizeUtc_;

  // Drawing overlays.
  std::shared_ptr<IPhotoImaging> imaging_;
  std::shared_ptr<DrawingState> currentDrawing_;
  std::map<std::string, std::shared_ptr<DrawingState>> drawings_;
  AsyncGate drawingGate_;
  std::int32_t drawColorIndex_ = 0;
  std::int32_t drawPenWidth_ = 6;

  // Settings and status.
  AppearanceSettings appearance_;
  bool startWithWindows_ = false;
  std::optional<std::string> startupNotice_;
  std::vector<std::shared_ptr<SystemCheckRow>> systemRows_;
  bool systemNoticeDismissed_ = false;
  std::shared_ptr<IUpdater> updater_;
  pelmorant::UpdateState updateState_ = pelmorant::UpdateState::None;
  std::optional<std::string> updateVersion_;
  // Set when the running check ends; none while no check runs.
  std::shared_ptr<AsyncEvent> updateCheck_;
  std::shared_ptr<CameraSetup> camera_;
  SubscriptionToken cameraToken_ = 0;
  bool cameraHintDismissed_ = false;

  // Persona.
  std::shared_ptr<IPersona> personaService_;
  PersonaRestore personaDecision_;
  std::optional<std::string> personaPhoto_;

  // Snapshot.
  std::optional<std::string> defaultSnapshotFolder_;
  std::shared_ptr<IFileReveal> fileReveal_;

  // Photo.
  std::shared_ptr<PhotoViewModel> photo_;
  std::shared_ptr<IPhotoMarkRenderer> markRenderer_;
  std::shared_ptr<IPhotoAi> photoAi_;

  // Hotkeys page.
  HotkeySettings hotkeys_;
  const std::shared_ptr<HotkeyList> hotkeyRows_ = std::make_shared<HotkeyList>();
  const std::shared_ptr<ShortcutList> presentShortcuts_ = std::make_shared<ShortcutList>();
  const std::shared_ptr<ShortcutList> textShortcuts_ = std::make_shared<ShortcutList>();
  std::optional<HotkeyAction> capturing_;
  // The action the user set last, until its registration is reported.
  std::optional<HotkeyAction> setByUser_;
  // The last conflict this block put into the error bar.
  std::optional<std::string> hotkeyConflict_;

  // Screen Ink.
  ScreenInkSettings screenInk_;
  ScreenInkMode screenInkMode_ = ScreenInkMode::Off;
  const std::shared_ptr<PenColorList> penColors_ = std::make_shared<PenColorList>();

  // Markup hosting and guest.
  MarkupHostState markupHost_;
  MarkupGuestState markupGuest_;

  // Saved texts: the slots, and the index from which the next text is looked for (0 to 10).
  const std::shared_ptr<SavedTextList> savedTexts_ = std::make_shared<SavedTextList>();
  std::size_t nextText_ = 0;
  std::function<RewriteBlock()> rewriteBlocked_;
  std::function<std::optional<std::string>()> textModelName_;

  // Screen recording.
  ScreenRecordingState screen_;

  // Bubble. While the saved crop is Follow face but face sensing could not run at start, the
  // working crop is Center and every save still writes Follow face.
  bool bubbleOpen_ = false;
  BubbleSettings bubble_;
  bool followFacePending_ = false;

  // Video editor.
  EditState edit_;
};

}  // namespace pelmorant
