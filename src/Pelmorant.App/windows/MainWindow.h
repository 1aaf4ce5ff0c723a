#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/core/Event.h"
#include "model/core/Observable.h"
#include "model/core/Task.h"
#include "model/ink/InkRect.h"
#include "platform/desktop/DesktopAppearance.h"
#include "viewmodels/main/IndicatorKind.h"

class QIcon;
class QKeyEvent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QTimer;

namespace pelmorant {

class AddOnChooser;
class EditFocusRule;
class EditPreviewFrames;
class EditPreviewView;
class MainViewModel;
class PelmorantEngine;
class PhotoViewModel;
class PreviewPresenter;
class PresentTab;
class MarkupSections;
class TextTab;
class VideoSidePage;
class CameraPanel;
class ClipsPanel;
class ColourRows;
class OverlaysPanel;
class PreviewCanvas;
class PhotoOptionsView;
class PhotoView;
class RecordingTab;
class SettingsPage;
class WindowBindings;
class WindowSkin;
struct ToastNotice;

// The application's one main window (MainWindow.qml, loaded once, a component per section). The
// shell makes it at launch, shows the start-up screens on it, attaches the main view model once
// the engine runs and keeps it for the whole run: closing it only hides it. Its markup's signals
// call the handlers below by their names; elements are found by objectName. UI thread only.
class MainWindow final : public QObject {
  Q_OBJECT
  // The Settings page's handlers.
  Q_PROPERTY(QObject* settings READ SettingsHandlers CONSTANT)
  // The Camera tab's handlers.
  Q_PROPERTY(QObject* camera READ CameraHandlers CONSTANT)
  // The Clips tab's handlers.
  Q_PROPERTY(QObject* clips READ ClipsHandlers CONSTANT)
  // What the camera preview shows.
  Q_PROPERTY(QObject* preview READ PreviewHandlers CONSTANT)
  // The Recording tab's handlers.
  Q_PROPERTY(QObject* recording READ RecordingHandlers CONSTANT)
  // The Present tab's colour rows and handlers.
  Q_PROPERTY(QObject* present READ PresentHandlers CONSTANT)
  // The Present tab's Markup stretches: the guest stage, joining and hosting.
  Q_PROPERTY(QObject* markup READ MarkupHandlers CONSTANT)
  // The Text tab's handlers.
  Q_PROPERTY(QObject* text READ TextHandlers CONSTANT)
  // The Overlays tab's handlers.
  Q_PROPERTY(QObject* overlays READ OverlaysHandlers CONSTANT)
  // The selection box and the drawing on the preview.
  Q_PROPERTY(QObject* canvas READ CanvasHandlers CONSTANT)
  // The colour rows.
  Q_PROPERTY(QObject* colours READ ColourHandlers CONSTANT)
  // The Photo tab's canvas.
  Q_PROPERTY(QObject* photo READ PhotoHandlers CONSTANT)
  // The Photo tab's side panel.
  Q_PROPERTY(QObject* photoOptions READ PhotoOptionsHandlers CONSTANT)
  // The Video tab's side page.
  Q_PROPERTY(QObject* video READ VideoHandlers CONSTANT)
  // The frames over the video preview and their boxes.
  Q_PROPERTY(QObject* editFrames READ EditFramesHandlers CONSTANT)

 public:
  // The toast shows this long unless held, in milliseconds.
  static constexpr int kToastMilliseconds = 4000;
  // The half-second timer that refreshes the recording times.
  static constexpr int kRecordingTimeMilliseconds = 500;

  // Loads the markup into `engine`, in which the caller registered the bindings' module
  // (RegisterBindings); the controls' and the window's own modules are registered here. The
  // window is made hidden. `testMode` marks the title. Throws std::runtime_error when the markup
  // does not load. `desktop` is the desktop's look the skin follows.
  MainWindow(QQmlEngine& engine, bool testMode, std::unique_ptr<DesktopAppearance> desktop = MakePortalAppearance());
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  QQuickWindow& Window() const { return *window_; }
  const std::shared_ptr<MainViewModel>& ViewModel() const { return viewModel_; }
  const std::shared_ptr<AddOnChooser>& Chooser() const { return chooser_; }
  const std::shared_ptr<PelmorantEngine>& Engine() const { return engine_; }
  // The markup's element of that objectName, or null.
  QQuickItem* Element(const QString& name) const;

  // The start-up screens and attaching.
  void ShowStarting();
  void ShowAddOnChooser(std::shared_ptr<AddOnChooser> chooser);
  void ShowStartupError(const std::string& message);
  void Attach(std::shared_ptr<MainViewModel> viewModel, std::shared_ptr<PelmorantEngine> engine);
  // Whether an indicator badge named `name` shows for `indicator`.
  static bool VisibleFor(IndicatorKind indicator, std::string_view name);

  // The window's icon (title bar and task bar).
  void SetStateIcon(const QIcon& icon);
  // Restores a minimised window, shows, raises and activates it.
  void ShowAndActivate();
  // Sets the quitting flag (closing then goes ahead), stops the preview (waiting for its thread)
  // and the timers.
  void PrepareToQuit();
  bool IsQuitting() const { return quitting_; }
  // True lets a quit go on: nothing is unsaved in the photo editor, or the user chose to quit
  // anyway. Asks on the Photo tab; false with an error text while another dialog is open.
  Task<bool> ConfirmQuitWithUnsavedPhotosAsync();
  // Shows the window on the Photo tab and opens the picture file there.
  Task<> OpenInPhotoAsync(std::filesystem::path path);
  // The device pixel ratio of the window's screen.
  double WindowScale() const;

  // The present panel's rectangle in window pixels, raised when it or its presence changes.
  void PublishPresentPanel();
  // An element's rectangle in window coordinates: none unless visible with a size.
  static std::optional<InkRect> Bounds(const QQuickItem* item);

  // The rail's tab shown now ("Clips" .. "Settings").
  QString SelectedTab() const;
  // Shows the window on the Settings page with its System section at the top.
  void OpenSystemSettings();
  SettingsPage& Settings() const { return *settings_; }
  QObject* SettingsHandlers() const;
  QObject* CameraHandlers() const;
  QObject* ClipsHandlers() const;
  QObject* PreviewHandlers() const;
  QObject* RecordingHandlers() const;
  QObject* PresentHandlers() const;
  QObject* MarkupHandlers() const;
  QObject* TextHandlers() const;
  QObject* OverlaysHandlers() const;
  QObject* CanvasHandlers() const;
  QObject* ColourHandlers() const;
  QObject* PhotoHandlers() const;
  QObject* PhotoOptionsHandlers() const;
  QObject* VideoHandlers() const;
  QObject* EditFramesHandlers() const;
  EditPreviewFrames& EditFrames() const { return *editFrames_; }
  PhotoView& Photo() const { return *photo_; }
  PhotoOptionsView& PhotoOptions() const { return *photoOptions_; }
  VideoSidePage& VideoSide() const { return *video_; }
  ClipsPanel& Clips() const { return *clips_; }
  OverlaysPanel& Overlays() const { return *overlays_; }
  PreviewCanvas& Canvas() const { return *canvas_; }
  MarkupSections& Markup() const { return *markup_; }
  ColourRows& Colours() const { return *colours_; }
  PreviewPresenter& Preview() const { return *preview_; }

  // Runs the preview exactly while the window is on screen, not minimised, attached and on a tab
  // that shows the camera, and tells the view model whether the Recording tab is on screen.
  void UpdatePreviewVisibility();

  Event<> QuitRequested;
  Event<> RetryRequested;
  Event<> CameraRetryRequested;
  Event<std::optional<InkRect>> PresentPanelChanged;

  // The markup's handlers.
  Q_INVOKABLE void OnRetryClick();
  Q_INVOKABLE void OnQuitClick();
  Q_INVOKABLE void OnCameraRetryClick();
  Q_INVOKABLE void OnChooserDownloadClick();
  Q_INVOKABLE void OnChooserCancelClick();
  Q_INVOKABLE void OnChooserSkipClick();
  Q_INVOKABLE void OnToastPointerEntered();
  Q_INVOKABLE void OnToastPointerExited();
  Q_INVOKABLE void OnToastActionClick();
  Q_INVOKABLE void OnErrorBarClosed();
  // `byCloseButton`: the bar's own close button closed it (not its binding).
  Q_INVOKABLE void OnCameraHintClosed(bool byCloseButton);
  Q_INVOKABLE void OnSystemNoticeClosed(bool byCloseButton);
  Q_INVOKABLE void OnAddOnDownloadClick();
  Q_INVOKABLE void OnAddOnCancelClick();
  // The rail's selection changed from `previous` (an index, -1 for none) to its current one.
  Q_INVOKABLE void OnPanelChanged(int previous);
  Q_INVOKABLE void OnSidePanelToggleClick();
  Q_INVOKABLE void OnSidePanelShowClick();
  Q_INVOKABLE void OnSwitchClick();
  // The Video tab's toolbar: play or pause, and fit the whole project into the timeline.
  Q_INVOKABLE void OnEditPlayClick();
  Q_INVOKABLE void OnEditFitClick();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;

  void SetVisible(const char* name, bool visible) const;
  void SetText(const char* name, const QString& text) const;
  void ShowArea(const char* area) const;
  // Gives the named element keyboard focus later, after what is queued (a low-priority post).
  void FocusLater(const char* name) const;
  bool Focus(QQuickItem* item) const;
  void OnViewModelChanged(std::string_view name);
  // The video editor's preview element, and giving it the view model's edit engine (when it has one).
  EditPreviewView* EditPreview() const;
  void ShowEditPlayer();
  void OnCloseRequested();
  // Follow the view model's ghost frame and its "show me over the Stand-In".
  void UpdateGhost();
  void UpdateLiveOver();

  // Toasts.
  void ShowToast(const std::shared_ptr<ToastNotice>& toast);
  void HoldToast(bool held);
  bool IsInToast(const QQuickItem* item) const;
  void OnActiveFocusItemChanged();
  void OnToastTimer();
  // Finds the accessible name change of an element for screen readers.
  void AnnounceName(const char* name) const;

  // Tabs.
  void SelectTab(int index);
  void ShowPanel(const QString& tab);
  void ApplySidePanel(const QString& tab);
  void SetSidePanelHidden(bool hidden, const char* focusTarget);
  void FollowRecording();
  // The Photo tab: its canvas and side panel attached to the photo editor, which refreshes
  // whenever it shows.
  void AttachPhoto();
  void ShowPhoto();
  // The photo editor's view model when the program has one (it needs the imaging service), made
  // on first use.
  std::shared_ptr<PhotoViewModel> PhotoEditor() const;
  // The window-wide preview of a key before the focused item: the repeat flag for the canvas and
  // the space bar, which pans the picture; true when it takes the key.
  bool PreviewKey(const QKeyEvent& event);
  // Publishes the present panel once after the geometry changes of this turn of the event loop.
  void SchedulePresentPanel();

  Task<> ChooserDownloadAsync(std::shared_ptr<AddOnChooser> chooser);

  QQuickWindow* window_ = nullptr;
  WindowBindings* bindings_ = nullptr;
  SettingsPage* settings_ = nullptr;
  CameraPanel* camera_ = nullptr;
  ClipsPanel* clips_ = nullptr;
  PreviewPresenter* preview_ = nullptr;
  RecordingTab* recording_ = nullptr;
  PresentTab* present_ = nullptr;
  MarkupSections* markup_ = nullptr;
  TextTab* text_ = nullptr;
  OverlaysPanel* overlays_ = nullptr;
  PreviewCanvas* canvas_ = nullptr;
  ColourRows* colours_ = nullptr;
  PhotoView* photo_ = nullptr;
  PhotoOptionsView* photoOptions_ = nullptr;
  VideoSidePage* video_ = nullptr;
  EditPreviewFrames* editFrames_ = nullptr;
  EditFocusRule* editFocus_ = nullptr;
  std::shared_ptr<MainViewModel> viewModel_;
  std::shared_ptr<PelmorantEngine> engine_;
  std::shared_ptr<AddOnChooser> chooser_;
  SubscriptionToken viewModelToken_ = 0;
  QTimer* recordingTimer_ = nullptr;
  QTimer* toastTimer_ = nullptr;
  std::shared_ptr<ToastNotice> toast_;
  bool toastHeld_ = false;
  bool focusInToast_ = false;
  bool quitting_ = false;
  bool presentPending_ = false;
  std::optional<InkRect> presentPanel_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The desktop's look and the skin that follows it and the view model's appearance.
  std::unique_ptr<DesktopAppearance> desktop_;
  std::unique_ptr<WindowSkin> skin_;
};

}  // namespace pelmorant
