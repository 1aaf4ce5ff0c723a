/*
 * Builds the main window from its markup and joins the panel handlers, the view model and the
 * engine to it. The constructor makes the handlers, loads the markup and finds elements by object
 * name. The start-up screens and the add-on chooser work without a view model; Attach supplies it
 * and shows the main content. From then on OnViewModelChanged passes model changes to the
 * elements, and tab changes go through OnPanelChanged to ShowPanel and the model. Closing hides
 * the window until PrepareToQuit sets quitting_, which lets the close through.
 */
#include "Pelmorant.App/windows/MainWindow.h"

#include <QAccessible>
#include <QIcon>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "Pelmorant.App/bindings/WindowBindings.h"
#include "Pelmorant.App/controls/AppDialog.h"
#include "Pelmorant.App/controls/CameraPicture.h"
#include "Pelmorant.App/controls/EditPreviewView.h"
#include "Pelmorant.App/controls/EditTimelineView.h"
#include "Pelmorant.App/controls/PreviewPresenter.h"
#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/controls/WindowSkin.h"
#include "Pelmorant.App/windows/CameraPanel.h"
#include "Pelmorant.App/windows/FindElement.h"
#include "Pelmorant.App/windows/ClipsPanel.h"
#include "Pelmorant.App/windows/ColourRows.h"
#include "Pelmorant.App/windows/EditFocusRule.h"
#include "Pelmorant.App/windows/EditPreviewFrames.h"
#include "Pelmorant.App/windows/OverlaysPanel.h"
#include "Pelmorant.App/windows/PreviewCanvas.h"
#include "Pelmorant.App/windows/PresentTab.h"
#include "Pelmorant.App/windows/MarkupSections.h"
#include "Pelmorant.App/windows/RecordingTab.h"
#include "Pelmorant.App/windows/RegisterWindows.h"
#include "Pelmorant.App/windows/SettingsPage.h"
#include "Pelmorant.App/windows/TextTab.h"
#include "Pelmorant.App/windows/photo/PhotoOptionsView.h"
#include "Pelmorant.App/windows/VideoSidePage.h"
#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "model/core/BindValue.h"
#include "model/ink/ScreenInk.h"
#include "platform/desktop/DesktopAppearance.h"
#include "viewmodels/addons/AddOnChooser.h"
#include "viewmodels/addons/AddOns.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/main/RailTabs.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// ShowStartupError looks for this text at the start of the failure message. If the message is
// reworded and this is not, the hint below is no longer shown.
constexpr char kVirtualCameraFailure[] = "Could not create the Pelmorant virtual camera";
constexpr char kVirtualCameraHint[] =
    "Another Pelmorant (or a developer tool such as pelmorant-camera-host) may already be running the camera. Quit "
    "it, then Retry.";

// A size in logical pixels times the scale, truncated to a whole number of device pixels: NaN
// gives 0, values past the 32-bit range its largest value.
int DevicePixels(int logical, double scale) {
  const double product = logical * scale;
  if (std::isnan(product) || product <= 0) return 0;
  // Tested before the cast, because converting a double outside int's range is undefined
  // behaviour.
  if (product >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<int>(product);
}

// The logical size Qt needs to give the window that many device pixels.
QSize LogicalFor(int width, int height, double scale) {
  // A scale of zero, below zero or NaN counts as 1. At 1.25 a height of 670 is 837.5 device
  // pixels, cut to 837, and 837 / 1.25 = 669.6 rounds back to 670.
  const double safe = scale > 0 ? scale : 1.0;
  return QSize(static_cast<int>(std::lround(DevicePixels(width, safe) / safe)),
               static_cast<int>(std::lround(DevicePixels(height, safe) / safe)));
}

// The rail's index of `tab`.
int TabIndex(std::string_view tab) {
  const std::vector<std::string>& tabs = RailTabs::All();
  // An unknown name gives the number of tabs, one past the last index, which SelectedTab reads as
  // no tab.
  return static_cast<int>(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
}

// The first item below `item` that keyboard navigation stops at and that can take focus now.
QQuickItem* FirstFocusable(QQuickItem* item) {
  for (QQuickItem* child : item->childItems()) {
    // Skips the child's whole subtree, since in Qt Quick the items below a hidden or disabled one
    // are hidden or disabled too.
    if (!child->isVisible() || !child->isEnabled()) continue;
    if (child->activeFocusOnTab()) return child;
    if (QQuickItem* found = FirstFocusable(child)) return found;
  }
  return nullptr;
}

// The elements whose geometry decides the present panel: the main content, the Present main
// area with its two panels, the Present side panel with its card and the Markup full-screen
// layer.
constexpr const char* kPresentPanelElements[] = {"MainContent",         "PresentArea",      "PresentTools",
                                                 "PresentBoard",        "PresentSidePanel", "PresentSideCard",
                                                 "GuestFullScreenLayer"};

}  // namespace

// The order of the steps matters. Types are registered before the component loads, and the
// handlers exist before it because the markup receives this object as `main` and can ask for them
// while it is created. Whatever looks up an element comes after window_ is set.
MainWindow::MainWindow(QQmlEngine& engine, bool testMode, std::unique_ptr<DesktopAppearance> desktop)
    : desktop_(std::move(desktop)) {
  RegisterWindows();
  RegisterControls(engine);
  bindings_ = new WindowBindings(this);
  settings_ = new SettingsPage(this);
  camera_ = new CameraPanel(this);
  clips_ = new ClipsPanel(this);
  // The preview thread's failures reach the view model's log on the UI thread.
  preview_ = new PreviewPresenter(
      [this](const std::string& line) {
        QMetaObject::invokeMethod(
            this,
            [this, line] {
              // Lines that arrive before Attach has set the view model are dropped.
              if (viewModel_) viewModel_->Log(line);
            },
            Qt::QueuedConnection);
      },
      this);
  recording_ = new RecordingTab(this, [this] { SelectTab(TabIndex("Video")); });
  present_ = new PresentTab(this);
  // Nothing is found while the markup loads: its first layout already reports sizes.
  markup_ = new MarkupSections(
      this, [this](const char* name) { return window_ ? Element(QString::fromLatin1(name)) : nullptr; });
  text_ = new TextTab(this, [this] { OpenSystemSettings(); });
  overlays_ = new OverlaysPanel(this, [this] { Focus(Element(QStringLiteral("PreviewFrame"))); });
  canvas_ = new PreviewCanvas(
      this, [this] { return QSizeF(preview_->FrameWidth(), preview_->FrameHeight()); },
      [this] { return overlays_->StopDrawingOnEscape(); });
  colours_ = new ColourRows(this);
  // The canvas gets the frame's size through the callback given above, so a changed frame has it
  // work out the selection box again.
  connect(preview_, &PreviewPresenter::frameChanged, canvas_, &PreviewCanvas::UpdateSelectionBox);
  photo_ = new PhotoView(this);
  photoOptions_ = new PhotoOptionsView(this, [this](const char* what, std::exception_ptr error) {
    if (viewModel_) viewModel_->ReportUnexpected(what, error);
  });
  video_ = new VideoSidePage(this);
  editFrames_ = new EditPreviewFrames(this);
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Pelmorant/Windows/MainWindow.qml")));
  const QString title = testMode ? QStringLiteral("Pelmorant (test mode)") : QStringLiteral("Pelmorant");
  QStringList tabs;
  for (const std::string& tab : RailTabs::All()) tabs.push_back(QString::fromStdString(tab));
  // Given as initial properties, not set afterwards, so that the markup's bindings find them when
  // they are first evaluated.
  QObject* made = component.createWithInitialProperties({{"bindings", QVariant::fromValue<QObject*>(bindings_)},
                                                         {"main", QVariant::fromValue<QObject*>(this)},
                                                         {"title", title},
                                                         {"tabs", tabs}});
  window_ = qobject_cast<QQuickWindow*>(made);
  if (!window_) {
    // The component may have made an object that is not a window; it would leak without this. When
    // nothing was made, deleting null does nothing.
    delete made;
    throw std::runtime_error("The main window could not be made: " + component.errorString().toStdString());
  }
  settings_->SetWindow(*window_);
  camera_->SetWindow(*window_);
  clips_->SetWindow(*window_);
  overlays_->SetWindow(*window_);
  video_->SetWindow(*window_);
  editFocus_ = new EditFocusRule(*window_, Element(QStringLiteral("VideoArea")), Element(QStringLiteral("EditTimelineView")),
                                 [this](const std::string& line) {
                                   if (viewModel_) viewModel_->Log(line);
                                 });
  const auto picture = [this](const char* name) {
    return qobject_cast<CameraPicture*>(Element(QString::fromLatin1(name)));
  };
  preview_->SetFeedPicture(picture("OutputPicture"));
  preview_->SetGhostPicture(picture("GhostPicture"));
  preview_->SetLivePicture(picture("LiveOverPicture"));
  // Before the window's own filter: the window previews keys first, then the canvas.
  photo_->SetRoot(Element(QStringLiteral("PhotoArea")));
  if (QQuickItem* panel = Element(QStringLiteral("PhotoSidePanel"))) photoOptions_->SetView(*panel);
  // There is no view model yet, so this shows the first tab's panels without recording a choice.
  // Attach selects the stored tab later.
  SelectTab(0);
  SetText("TitleText", title);
  skin_ = std::make_unique<WindowSkin>(engine, *desktop_);
  skin_->SetFrameWindow(window_);
  skin_->ApplyAppearance({});

  const double scale = WindowScale();
  window_->resize(LogicalFor(1280, 800, scale));
  window_->setMinimumSize(LogicalFor(900, 670, scale));

  // Qt calls the filter installed last first, so this one sees the window's events ahead of
  // filters put on the window earlier.
  window_->installEventFilter(this);
  connect(window_, &QQuickWindow::activeFocusItemChanged, this, &MainWindow::OnActiveFocusItemChanged);
  connect(window_, &QWindow::activeChanged, this, [this] {
    if (window_->isActive()) bindings_->WindowActivated();
    // Runs on losing activation as well as gaining it, so the pan cursor is set again from the
    // space state in both cases.
    photo_->ShowPanCursor(photo_->SpaceDown());
  });
  // Both signals are needed: UpdatePreviewVisibility depends on whether the window is visible and
  // on whether it is minimized, and either can change without the other.
  connect(window_, &QWindow::visibilityChanged, this, &MainWindow::UpdatePreviewVisibility);
  connect(window_, &QWindow::windowStateChanged, this, &MainWindow::UpdatePreviewVisibility);
  for (const char* name : kPresentPanelElements) {
    QQuickItem* item = Element(QString::fromLatin1(name));
    if (!item) continue;
    // Up to 35 connections, five signals on each of seven elements. One layout pass can fire many
    // of them; SchedulePresentPanel merges those into one update.
    for (const auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                              &QQuickItem::heightChanged, &QQuickItem::visibleChanged}) {
      connect(item, signal, this, &MainWindow::SchedulePresentPanel);
    }
  }

  recordingTimer_ = new QTimer(this);
  recordingTimer_->setObjectName(QStringLiteral("RecordingTimer"));
  recordingTimer_->setInterval(kRecordingTimeMilliseconds);
  connect(recordingTimer_, &QTimer::timeout, this, [this] {
    // A tick may come before Attach or after quitting has begun; both are ignored. FollowRecording
    // starts and stops this timer.
    if (quitting_ || !viewModel_) return;
    viewModel_->RefreshRecordingTime();
    viewModel_->RefreshScreenRecordingTime();
  });
  toastTimer_ = new QTimer(this);
  toastTimer_->setObjectName(QStringLiteral("ToastTimer"));
  toastTimer_->setSingleShot(true);
  connect(toastTimer_, &QTimer::timeout, this, &MainWindow::OnToastTimer);
}

MainWindow::~MainWindow() {
  // First: the preview thread posts to this window.
  preview_->Stop();
  // The subscribed handler captures this window, so it is removed before the members it uses are
  // destroyed.
  if (viewModel_) viewModel_->UnsubscribePropertyChanged(viewModelToken_);
  // Deleting the window can still send events and emit signals. Both routes are cut first so that
  // none runs code on this partly destroyed object.
  window_->removeEventFilter(this);
  disconnect(window_, nullptr, this, nullptr);
  // The canvas watches the window: it goes before it.
  delete photo_;
  // The window was made without a parent, so it is deleted by hand here.
  delete window_;
}

// Searches the tree anew on each call, so no pointer is kept to an item the markup may replace. It
// needs window_; a caller that can run while the markup loads must test that first, as the lookup
// given to MarkupSections does.
QQuickItem* MainWindow::Element(const QString& name) const { return FindElement(window_->contentItem(), name); }

void MainWindow::SetVisible(const char* name, bool visible) const {
  if (QQuickItem* item = Element(QString::fromLatin1(name))) item->setVisible(visible);
}

void MainWindow::SetText(const char* name, const QString& text) const {
  if (QQuickItem* item = Element(QString::fromLatin1(name))) item->setProperty("text", text);
}

// Shows the named area and hides the other two. A name outside this list would hide all three. The
// names are compared by content, as equal literals need not share an address.
void MainWindow::ShowArea(const char* area) const {
  for (const char* name : {"MainContent", "ChooserArea", "StartupPanel"}) SetVisible(name, qstrcmp(name, area) == 0);
}

// Returns whether the item really has the focus afterwards, so callers can try another element
// when it does not. A null, hidden or disabled item is refused, so an element must be made visible
// before this is called.
bool MainWindow::Focus(QQuickItem* item) const {
  if (!item || !item->isVisible() || !item->isEnabled()) return false;
  item->forceActiveFocus(Qt::OtherFocusReason);
  return item->hasActiveFocus();
}

// Queued so that the code running now can finish showing the element, since Focus refuses hidden
// ones. The pointer to the name is kept, not its text, so it must outlive the call: pass a string
// literal.
void MainWindow::FocusLater(const char* name) const {
  QMetaObject::invokeMethod(
      const_cast<MainWindow*>(this), [this, name] { Focus(Element(QString::fromLatin1(name))); }, Qt::QueuedConnection);
}

double MainWindow::WindowScale() const { return window_->devicePixelRatio(); }

bool MainWindow::VisibleFor(IndicatorKind indicator, std::string_view name) {
  // A value without a name becomes the empty string, so it matches no element that has a name.
  return EnumName(indicator).value_or(std::string_view()) == name;
}

void MainWindow::SetStateIcon(const QIcon& icon) { window_->setIcon(icon); }

void MainWindow::ShowAndActivate() {
  // A minimized window has to leave that state first; raising it and asking for activation would
  // not bring it back by themselves.
  if (window_->windowStates() & Qt::WindowMinimized) {
    window_->showNormal();
  } else {
    window_->show();
  }
  window_->raise();
  window_->requestActivate();
  UpdatePreviewVisibility();
}

void MainWindow::PrepareToQuit() {
  // Set before anything is stopped: from here FollowRecording and ShowToast do nothing, so a late
  // change cannot restart their timers, and eventFilter no longer turns a close into a hide.
  quitting_ = true;
  preview_->Stop();
  // The video preview lets go of the edit engine before the engine closes.
  if (auto* view = EditPreview()) view->SetEngine(nullptr);
  recordingTimer_->stop();
  toastTimer_->stop();
  if (viewModel_) viewModel_->SetRecordingPanelOpen(false);
}

// True means that quitting may go on. Without a photo editor, or with nothing unsaved, it answers
// at once and shows nothing. Otherwise the Photo tab is brought up first, so the pictures in
// question are on screen behind the dialog.
Task<bool> MainWindow::ConfirmQuitWithUnsavedPhotosAsync() {
  const std::shared_ptr<PhotoViewModel> photo = PhotoEditor();
  if (!photo || !photo->HasUnsavedPictures()) co_return true;
  // A copy held by the coroutine, so that reporting an error after the wait does not depend on
  // this window's member.
  const std::shared_ptr<MainViewModel> viewModel = viewModel_;
  ShowAndActivate();
  SelectTab(TabIndex("Photo"));
  const std::unique_ptr<AppDialog> dialog =
      AppDialog::Create(*window_, photo->Ui(), "Quit with unsaved pictures?", photo->UnsavedPicturesPrompt(), "Quit",
                        AppDialogButton::Close, "Keep editing");
  AppDialogButton closedBy = AppDialogButton::None;
  bool refused = false;
  try {
    Task<AppDialogButton> showing = dialog->ShowAsync();
    closedBy = co_await std::move(showing);
  } catch (const std::logic_error&) {
    refused = true;
  }
  if (refused) {
    viewModel->ShowError("Close the open dialog first, then Quit again: Photo has unsaved pictures.");
    co_return false;
  }
  // The Quit button alone confirms. Keep editing, or closing the dialog in another way, gives
  // false.
  co_return closedBy == AppDialogButton::Primary;
}

// Does nothing when there is no photo editor. The tab is shown before the file is opened, and the
// task ends when the editor's pending work does. The path is taken by value so that the coroutine
// owns its text after the caller has moved on.
Task<> MainWindow::OpenInPhotoAsync(std::filesystem::path path) {
  const std::shared_ptr<PhotoViewModel> photo = PhotoEditor();
  if (!photo) co_return;
  ShowAndActivate();
  SelectTab(TabIndex("Photo"));
  photo->OpenFileAsync(path);
  Task<> opening = photo->PendingWork();
  co_await std::move(opening);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return QObject::eventFilter(watched, event);
  // Returning true keeps the event from the window and ignore() marks the close as refused, so the
  // window is hidden and stays usable. After PrepareToQuit the event passes and the window closes
  // normally.
  if (event->type() == QEvent::Close && !quitting_) {
    event->ignore();
    OnCloseRequested();
    return true;
  }
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
      PreviewKey(*static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// Keys in a popup (a menu, a dialog) are its own.
bool MainWindow::PreviewKey(const QKeyEvent& event) {
  if (PhotoView::FocusInPopup(*window_)) return false;
  const bool down = event.type() == QEvent::KeyPress;
  // Noted for each key press outside popups, not just for space, so it comes before the test of
  // the key.
  if (down) photo_->SetKeyRepeat(event.isAutoRepeat());
  if (event.key() != Qt::Key_Space) return false;
  // A held key sends repeated events; counting them would look like space being pressed again and
  // again.
  if (!event.isAutoRepeat()) photo_->NoteSpace(down);
  // Asked after NoteSpace, so the answer takes this press or release into account. True makes
  // eventFilter swallow the key, so a focused button does not react to it as well.
  const bool ours = photo_->SpaceIsOurs();
  photo_->ShowPanCursor(down);
  return ours;
}

void MainWindow::OnCloseRequested() {
  // The chooser is dismissed before the window goes, since its question can no longer be answered
  // there. The window is hidden, not deleted, so ShowAndActivate can show it again.
  if (chooser_) chooser_->Dismiss();
  window_->hide();
  UpdatePreviewVisibility();
}

// ---- Start-up screens ----

void MainWindow::ShowStarting() {
  // Also undoes what ShowStartupError left behind: the ring runs again, the message is emptied and
  // Retry is hidden. That makes it fit to call for a second attempt.
  ShowArea("StartupPanel");
  if (QQuickItem* ring = Element(QStringLiteral("ProgressRing"))) {
    ring->setProperty("running", true);
    ring->setVisible(true);
  }
  SetText("StartupTitle", QStringLiteral("Starting Pelmorant…"));
  SetText("StartupMessage", QString());
  SetVisible("RetryButton", false);
  SetText("RetryButton", QStringLiteral("Retry"));
}

// Changes the start-up panel in place without calling ShowArea, so ShowStarting must have shown
// that panel first.
void MainWindow::ShowStartupError(const std::string& message) {
  if (QQuickItem* ring = Element(QStringLiteral("ProgressRing"))) {
    ring->setProperty("running", false);
    ring->setVisible(false);
  }
  SetText("StartupTitle", QStringLiteral("Pelmorant could not start"));
  SetText("RetryButton", QStringLiteral("Retry"));
  const bool cameraHeld = message.starts_with(kVirtualCameraFailure);
  // When the camera is the cause, the hint comes first, then a blank line and the original
  // message. Other messages are shown as they are.
  SetText("StartupMessage",
          QString::fromStdString(cameraHeld ? std::string(kVirtualCameraHint) + "\n\n" + message : message));
  // Made visible before Focus is called, which would refuse a hidden button.
  SetVisible("RetryButton", true);
  Focus(Element(QStringLiteral("RetryButton")));
}

void MainWindow::OnRetryClick() { RetryRequested.Raise(); }

void MainWindow::OnQuitClick() { QuitRequested.Raise(); }

void MainWindow::OnCameraRetryClick() { CameraRetryRequested.Raise(); }

void MainWindow::ShowAddOnChooser(std::shared_ptr<AddOnChooser> chooser) {
  chooser_ = std::move(chooser);
  bindings_->SetChooser(std::get<BindObject>(ToBindValue(chooser_)));
  bindings_->Update();
  ShowArea("ChooserArea");
  // Queued so that the list can make its rows before one is looked for. Skip gets the focus when
  // the list is missing or has nothing that can take it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        QQuickItem* list = Element(QStringLiteral("ChooserList"));
        if (!list || !Focus(FirstFocusable(list))) Focus(Element(QStringLiteral("SkipButton")));
      },
      Qt::QueuedConnection);
}

void MainWindow::OnChooserDownloadClick() {
  if (!chooser_) return;
  // The click handler does not wait for the download; an exception that leaves the task is
  // discarded here.
  StartDetached(ChooserDownloadAsync(chooser_), [](std::exception_ptr) {});
}

Task<> MainWindow::ChooserDownloadAsync(std::shared_ptr<AddOnChooser> chooser) {
  // The window may be destroyed during the download. This weak pointer tells the coroutine so
  // without touching `this`; the chooser itself is kept alive by the parameter.
  const std::weak_ptr<bool> alive = alive_;
  Task<> download = chooser->DownloadAsync();
  FocusLater("CancelButton");
  co_await std::move(download);
  // The order counts: once the window is gone, nothing below may use `this`. A finished chooser
  // needs no focus, as its question is settled.
  if (alive.expired() || chooser->IsFinished()) co_return;
  QMetaObject::invokeMethod(
      this,
      [this, chooser] {
        const std::optional<std::string>& message = chooser->Message();
        // The focus goes to the message when there is one that can take it, then to Download if
        // another try is possible, else to Skip.
        if (message && !message->empty() && Focus(Element(QStringLiteral("ChooserMessage")))) return;
        Focus(Element(chooser->CanDownload() ? QStringLiteral("DownloadButton") : QStringLiteral("SkipButton")));
      },
      Qt::QueuedConnection);
}

void MainWindow::OnChooserCancelClick() {
  if (chooser_ && chooser_->IsDownloading()) chooser_->Cancel();
}

void MainWindow::OnChooserSkipClick() {
  // The opposite guard to Cancel's: during a download Cancel acts and Skip does nothing, otherwise
  // the reverse.
  if (chooser_ && !chooser_->IsDownloading()) chooser_->Finish(true);
}

// Needs a view model that is not null, as it is used at once. The handlers are attached before
// bindings_->Update, and the restoring of the tab, the preview state and the focus come last
// because they read the model and need the main content visible.
void MainWindow::Attach(std::shared_ptr<MainViewModel> viewModel, std::shared_ptr<PelmorantEngine> engine) {
  viewModel_ = std::move(viewModel);
  engine_ = std::move(engine);
  viewModelToken_ = viewModel_->SubscribePropertyChanged(
      [this](Observable&, const PropertyChangedEventArgs& args) { OnViewModelChanged(args.PropertyName); });
  bindings_->SetViewModel(std::get<BindObject>(ToBindValue(viewModel_)));
  // The pages' handlers first: the rows that the update makes ask them about themselves.
  settings_->Attach(viewModel_);
  camera_->Attach(viewModel_);
  clips_->Attach(viewModel_);
  preview_->Attach(engine_);
  recording_->Attach(viewModel_);
  present_->Attach(viewModel_);
  markup_->AttachMarkupGuest(viewModel_);
  text_->Attach(viewModel_);
  overlays_->Attach(viewModel_);
  colours_->Attach(viewModel_);
  canvas_->Attach(viewModel_);
  ShowEditPlayer();
  if (auto* timeline = qobject_cast<EditTimelineView*>(Element(QStringLiteral("EditTimelineView")))) {
    timeline->Attach(viewModel_);
  }
  video_->Attach(viewModel_);
  editFrames_->Attach(viewModel_);
  bindings_->Update();
  AttachPhoto();
  skin_->ApplyAppearance(viewModel_->Appearance());
  ShowArea("MainContent");
  const std::vector<std::string>& tabs = RailTabs::All();
  const auto restored = std::find(tabs.begin(), tabs.end(), viewModel_->SelectedRailTab());
  // A stored name that matches no tab falls back to the first one.
  SelectTab(restored == tabs.end() ? 0 : static_cast<int>(restored - tabs.begin()));
  // SelectTab stops at ShowPanel when the index has not changed, for example when the stored tab
  // is the first one and already selected. OnPanelChanged does not run then, so the clips state
  // and, below, the preview are set here.
  viewModel_->SetClipsPanelOpen(SelectedTab() == QLatin1String("Clips"));
  UpdateGhost();
  UpdateLiveOver();
  UpdatePreviewVisibility();
  // A recording may already be running, and no change would announce it.
  FollowRecording();
  Focus(Element(QStringLiteral("SwitchButton")));
}

EditPreviewView* MainWindow::EditPreview() const {
  return qobject_cast<EditPreviewView*>(Element(QStringLiteral("EditPreviewView")));
}

void MainWindow::ShowEditPlayer() {
  auto* view = EditPreview();
  // Without an engine the view is left as it is. PrepareToQuit takes the engine away again.
  if (view && viewModel_->VideoEditEngine()) view->SetEngine(viewModel_->VideoEditEngine());
}

// Three handlers see each name first, then the window acts on the ones it knows. The names are
// plain text: one changed in the view model and not here stops its update without an error.
void MainWindow::OnViewModelChanged(std::string_view name) {
  overlays_->OnViewModelChanged(name);
  colours_->OnViewModelChanged(name);
  editFrames_->OnViewModelChanged(name);
  if (name == "SelectedOverlayRect") {
    canvas_->UpdateSelectionBox();
  } else if (name == "Toast") {
    ShowToast(viewModel_->Toast());
  } else if (name == "IsRecording" || name == "IsScreenRecording") {
    FollowRecording();
  } else if (name == "IndicatorAnnouncement") {
    AnnounceName("Indicator");
  } else if (name == "Appearance") {
    skin_->ApplyAppearance(viewModel_->Appearance());
  } else if (name == "GhostFrame") {
    UpdateGhost();
  } else if (name == "ShowLiveOverClip") {
    UpdateLiveOver();
  }
}

// ---- Preview ----

void MainWindow::UpdatePreviewVisibility() {
  // The preview, the recording panel and the edit view all follow this one test. Minimizing the
  // window on the Recording tab, for example, stops the preview and reports that panel as closed;
  // restoring it runs this again and turns them back on.
  const bool onScreen =
      !quitting_ && engine_ && window_->isVisible() && !(window_->windowStates() & Qt::WindowMinimized);
  preview_->SetRunning(onScreen && RailTabs::ShowsOutputFeed(SelectedTab().toStdString()));
  if (!viewModel_) return;
  viewModel_->SetRecordingPanelOpen(onScreen && SelectedTab() == QLatin1String("Recording"));
  viewModel_->SetEditShown(onScreen && SelectedTab() == QLatin1String("Video"));
}

// Without a view model the ghost is cleared.
void MainWindow::UpdateGhost() { preview_->SetGhost(viewModel_ ? viewModel_->GhostFrame() : nullptr); }

void MainWindow::UpdateLiveOver() { preview_->SetLiveOverWanted(viewModel_ && viewModel_->ShowLiveOverClip()); }

QObject* MainWindow::PreviewHandlers() const { return preview_; }

void MainWindow::FollowRecording() {
  if (quitting_) return;
  if (viewModel_->IsRecording() || viewModel_->IsScreenRecording()) {
    // A running timer is left alone, so a second recording that starts beside the first does not
    // delay the next tick. It stops once neither is running.
    if (!recordingTimer_->isActive()) recordingTimer_->start();
  } else {
    recordingTimer_->stop();
  }
}

void MainWindow::OnSwitchClick() {
  if (viewModel_) viewModel_->Switch();
}

void MainWindow::OnEditPlayClick() {
  if (viewModel_) viewModel_->ToggleEditPlayback();
}

void MainWindow::OnEditFitClick() {
  if (viewModel_) viewModel_->FitEditTimeline();
}

// ---- Toasts ----

void MainWindow::ShowToast(const std::shared_ptr<ToastNotice>& toast) {
  if (quitting_) return;
  toast_ = toast;
  // Stopped first, so time left over from the previous toast cannot cut this one short.
  toastTimer_->stop();
  SetVisible("Toast", toast != nullptr);
  if (!toast) {
    // The hold ends with the toast; otherwise the next one would start out held and get no timer.
    toastHeld_ = false;
    return;
  }
  SetText("ToastText", QString::fromStdString(toast->Text));
  if (QQuickItem* action = Element(QStringLiteral("ToastActionButton"))) {
    action->setProperty("text", QStringLiteral("Show in folder"));
    action->setVisible(toast->Path.has_value());
    action->setProperty("accessibleName", toast->Path
                                              ? QStringLiteral("Show in folder: ") + QString::fromStdString(toast->Text)
                                              : QString());
  }
  // Comes after the text is set, so a screen reader asks for the new name.
  AnnounceName("ToastText");
  // A toast that replaces another under the pointer or the focus waits: HoldToast starts its time
  // when the hold is released.
  if (!toastHeld_) toastTimer_->start(kToastMilliseconds);
}

void MainWindow::OnToastTimer() {
  // Clears the model's toast just when it is still the one this timer was started for; a newer
  // notice is left alone.
  if (!viewModel_ || !toast_ || viewModel_->Toast() != toast_) return;
  viewModel_->ClearToast();
}

void MainWindow::HoldToast(bool held) {
  toastHeld_ = held;
  if (held) {
    toastTimer_->stop();
  } else if (toast_) {
    // Releasing gives the full time again, not what was left when the hold began.
    toastTimer_->start(kToastMilliseconds);
  }
}

void MainWindow::OnToastPointerEntered() { HoldToast(true); }

void MainWindow::OnToastPointerExited() { HoldToast(false); }

bool MainWindow::IsInToast(const QQuickItem* item) const {
  const QQuickItem* toast = Element(QStringLiteral("Toast"));
  // Climbs from the item to its parents, so the toast itself and whatever lies inside it count.
  // With no item, or no toast, the answer is false.
  for (; item && toast; item = item->parentItem()) {
    if (item == toast) return true;
  }
  return false;
}

// Focus entering the toast holds it; focus leaving it for an element outside releases it.
void MainWindow::OnActiveFocusItemChanged() {
  const bool inside = IsInToast(window_->activeFocusItem());
  // A move between two elements on the same side of the toast's edge changes nothing. Without this
  // test each focus change elsewhere in the window would restart the toast's time.
  if (inside == focusInToast_) return;
  focusInToast_ = inside;
  HoldToast(inside);
}

void MainWindow::OnToastActionClick() {
  if (viewModel_) viewModel_->RunToastAction();
}

void MainWindow::AnnounceName(const char* name) const {
  QQuickItem* item = Element(QString::fromLatin1(name));
  if (!item) return;
  // Tells assistive tools that the item's name changed, so a screen reader can speak it without
  // the focus moving there.
  QAccessibleEvent event(item, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

// ---- Info bars and the add-on strip ----

void MainWindow::OnErrorBarClosed() {
  // The bar can also close because the message was already cleared; there is nothing to write back
  // then.
  if (viewModel_ && viewModel_->ErrorMessage()) viewModel_->SetErrorMessage(std::nullopt);
}

void MainWindow::OnCameraHintClosed(bool byCloseButton) {
  // A bar that closes for another reason does not count as dismissed by the user. The system
  // notice below follows the same rule.
  if (viewModel_ && byCloseButton) viewModel_->DismissCameraHint();
}

void MainWindow::OnSystemNoticeClosed(bool byCloseButton) {
  if (viewModel_ && byCloseButton) viewModel_->DismissSystemNotice();
}

void MainWindow::OnAddOnDownloadClick() {
  if (!viewModel_ || !viewModel_->AddOnService()) return;
  StartDetached(viewModel_->AddOnService()->DownloadAsync(), [](std::exception_ptr) {});
}

void MainWindow::OnAddOnCancelClick() {
  if (viewModel_ && viewModel_->AddOnService()) viewModel_->AddOnService()->Cancel();
}

// ---- Tabs ----

QString MainWindow::SelectedTab() const {
  // The rail's own property is the one record of the selection. A missing rail or an index outside
  // the tabs gives an empty string, which equals no tab name in the comparisons elsewhere.
  const QQuickItem* rail = Element(QStringLiteral("Rail"));
  const int index = rail ? rail->property("selectedIndex").toInt() : -1;
  const std::vector<std::string>& tabs = RailTabs::All();
  return index >= 0 && index < static_cast<int>(tabs.size())
             ? QString::fromStdString(tabs[static_cast<std::size_t>(index)])
             : QString();
}

// This and the similar getters return objects that the constructor makes before it loads the
// markup, so the markup does not meet a null here while it is created.
QObject* MainWindow::SettingsHandlers() const { return settings_; }

QObject* MainWindow::CameraHandlers() const { return camera_; }

QObject* MainWindow::ClipsHandlers() const { return clips_; }
QObject* MainWindow::RecordingHandlers() const { return recording_; }
QObject* MainWindow::OverlaysHandlers() const { return overlays_; }
QObject* MainWindow::CanvasHandlers() const { return canvas_; }
QObject* MainWindow::ColourHandlers() const { return colours_; }
QObject* MainWindow::PhotoHandlers() const { return photo_; }
QObject* MainWindow::PhotoOptionsHandlers() const { return photoOptions_; }
QObject* MainWindow::VideoHandlers() const { return video_; }
QObject* MainWindow::EditFramesHandlers() const { return editFrames_; }

std::shared_ptr<PhotoViewModel> MainWindow::PhotoEditor() const {
  // Null before Attach and while the model cannot make a photo editor, so callers have to test the
  // result.
  return viewModel_ && viewModel_->CanMakePhoto() ? viewModel_->Photo() : nullptr;
}

void MainWindow::AttachPhoto() {
  const std::shared_ptr<PhotoViewModel> photo = PhotoEditor();
  if (!photo) return;
  photo_->Attach(photo, viewModel_);
  photoOptions_->Attach(photo);
  // If Photo is already the open tab, its content is refreshed now instead of at the next tab
  // change.
  if (SelectedTab() == QLatin1String("Photo")) ShowPhoto();
}

void MainWindow::ShowPhoto() {
  if (const std::shared_ptr<PhotoViewModel> photo = PhotoEditor()) photo->Refresh();
}

QObject* MainWindow::PresentHandlers() const { return present_; }

QObject* MainWindow::MarkupHandlers() const { return markup_; }

QObject* MainWindow::TextHandlers() const { return text_; }

void MainWindow::OpenSystemSettings() {
  ShowAndActivate();
  SelectTab(TabIndex("Settings"));
  QQuickItem* list = Element(QStringLiteral("SettingsSectionList"));
  const int system = static_cast<int>(SettingsPage::Sections().indexOf(QStringLiteral("System")));
  if (list) list->setProperty("currentIndex", system);
  // The page was hidden until now: its sections take their places first.
  if (QQuickItem* sections = Element(QStringLiteral("SettingsSections"))) sections->ensurePolished();
  // ensurePolished runs the layout now instead of before the next frame, so this call meets the
  // sections in their final places.
  settings_->ShowSettingsSection(QStringLiteral("System"));
}

void MainWindow::SelectTab(int index) {
  QQuickItem* rail = Element(QStringLiteral("Rail"));
  if (!rail) return;
  const int previous = rail->property("selectedIndex").toInt();
  // An unchanged index still goes through ShowPanel, so the panels match the rail on the
  // constructor's first call even if the rail already stood at 0. The model is not told, as
  // nothing was chosen.
  if (previous == index) {
    ShowPanel(SelectedTab());
    return;
  }
  rail->setProperty("selectedIndex", index);
  OnPanelChanged(previous);
}

void MainWindow::OnPanelChanged(int previous) {
  QQuickItem* rail = Element(QStringLiteral("Rail"));
  if (!rail) return;
  // The rail always keeps a selection.
  if (rail->property("selectedIndex").toInt() < 0) {
    // Clearing the selection, an index of -1 for instance, puts the previous tab back and leaves
    // the panels and the model untouched.
    rail->setProperty("selectedIndex", previous);
    return;
  }
  const QString tab = SelectedTab();
  ShowPanel(tab);
  UpdatePreviewVisibility();
  // Before Attach the panels change but the choice is not recorded. Afterwards each change also
  // ends any overlay drawing, whichever tab it leads to.
  if (!viewModel_) return;
  viewModel_->EndOverlayDrawing();
  viewModel_->SetSelectedRailTab(tab.toStdString());
  if (tab == QLatin1String("Settings")) viewModel_->RefreshSystemRows();
  if (tab == QLatin1String("Text")) viewModel_->RefreshTextTab();
  viewModel_->SetClipsPanelOpen(tab == QLatin1String("Clips"));
}

void MainWindow::ShowPanel(const QString& tab) {
  // Elements are found by naming: the tab Clips has ClipsSidePanel, and a tab without the output
  // feed has its own area, such as PhotoArea. Tabs with the feed share PreviewArea. A name missing
  // from the markup is skipped, so a renamed element must keep this pattern.
  const std::string shown = tab.toStdString();
  for (const std::string& each : RailTabs::All()) {
    const QString name = QString::fromStdString(each);
    if (QQuickItem* side = Element(name + QStringLiteral("SidePanel"))) side->setVisible(each == shown);
    if (!RailTabs::ShowsOutputFeed(each)) {
      if (QQuickItem* area = Element(name + QStringLiteral("Area"))) area->setVisible(each == shown);
    }
  }
  SetVisible("PreviewArea", RailTabs::ShowsOutputFeed(shown));
  ApplySidePanel(tab);
  if (tab == QLatin1String("Photo")) {
    ShowPhoto();
  } else if (const std::shared_ptr<PhotoViewModel> photo = PhotoEditor()) {
    // Runs on each change to a tab other than Photo, so picking a colour does not go on after its
    // page is hidden.
    photo->CancelEyedropper();
  }
  SetVisible("ClipsPreviewBar", tab == QLatin1String("Clips"));
  SetText("PageTitle", tab);
  canvas_->SetOnOverlaysTab(tab == QLatin1String("Overlays"));
}

void MainWindow::ApplySidePanel(const QString& tab) {
  const std::string name = tab.toStdString();
  // Before Attach the panel counts as not hidden. The strip that brings it back appears when the
  // tab allows hiding and the panel is hidden.
  const bool hidden = viewModel_ && viewModel_->SidePanelHidden();
  const bool canHide = RailTabs::CanHideSidePanel(name);
  SetVisible("SidePanel", RailTabs::ShowsSidePanel(name, hidden));
  SetVisible("SidePanelToggleButton", canHide);
  SetVisible("ShowPanelStrip", canHide && hidden);
}

void MainWindow::SetSidePanelHidden(bool hidden, const char* focusTarget) {
  const QString tab = SelectedTab();
  if (!viewModel_ || tab.isEmpty()) return;
  viewModel_->SetSidePanelHidden(hidden);
  ApplySidePanel(tab);
  // The focus moves to the button that undoes the click, because the pressed one may disappear
  // with its panel. It waits in the queue until that button is visible.
  FocusLater(focusTarget);
}

void MainWindow::OnSidePanelToggleClick() { SetSidePanelHidden(true, "SidePanelShowButton"); }

void MainWindow::OnSidePanelShowClick() { SetSidePanelHidden(false, "SidePanelToggleButton"); }

// ---- Present panel ----

std::optional<InkRect> MainWindow::Bounds(const QQuickItem* item) {
  // An item that is hidden, has no area or is in no window has no bounds. For the others the
  // corner is given in the window's scene, so rectangles of items with different parents can be
  // compared.
  if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0 || !item->window()) {
    return std::nullopt;
  }
  const QPointF corner = item->mapToScene(QPointF(0, 0));
  return InkRect{static_cast<float>(corner.x()), static_cast<float>(corner.y()), static_cast<float>(item->width()),
                 static_cast<float>(item->height())};
}

void MainWindow::SchedulePresentPanel() {
  // Many geometry signals before the queued call runs give one update, made after the layout has
  // settled.
  if (presentPending_) return;
  presentPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before publishing, so a change that happens during it schedules another pass and
        // is not lost.
        presentPending_ = false;
        PublishPresentPanel();
      },
      Qt::QueuedConnection);
}

void MainWindow::PublishPresentPanel() {
  const auto at = [this](const char* name) { return Element(QString::fromLatin1(name)); };
  const auto shown = [](const QQuickItem* item) { return item && item->isVisible(); };
  // Stays empty unless the main content and the Present area are shown with no full-screen guest
  // layer. The tools and the board are measured against the area, and the side card against its
  // own panel.
  std::optional<InkRect> panel;
  if (shown(at("MainContent")) && shown(at("PresentArea")) && !shown(at("GuestFullScreenLayer"))) {
    const std::optional<InkRect> area = Bounds(at("PresentArea"));
    panel = ScreenInk::Around(ScreenInk::Around(ScreenInk::Within(Bounds(at("PresentTools")), area),
                                                ScreenInk::Within(Bounds(at("PresentBoard")), area)),
                              ScreenInk::Within(Bounds(at("PresentSideCard")), Bounds(at("PresentSidePanel"))));
  }
  // Listeners hear of a real change, including the one to no panel. The new value is stored before
  // the event is raised, so a listener that leads back here finds it current.
  if (panel == presentPanel_) return;
  presentPanel_ = panel;
  PresentPanelChanged.Raise(panel);
}

}  // namespace pelmorant
