#pragma once

#include <QObject>
#include <QPointF>
#include <functional>
#include <memory>
#include <string_view>

#include "model/core/Observable.h"

class QQuickItem;
class QTimer;

namespace pelmorant {

class GuestPictureDecoder;
class GuestStageItem;
class MainViewModel;

// The Present tab's Markup stretches (PresentMarkup.qml, as `main.markup`): the guest stage, which
// shows the host's newest picture with everyone's marks and turns the pointer and keys on it into
// the guest's strokes, texts and waves, its full screen and its tools, and the host's buttons and
// guest rows. Positions on the stage come in its own units and go to the view model as fractions
// of the picture. Without a view model every handler does nothing. UI thread only.
class MarkupSections final : public QObject {
  Q_OBJECT

 public:
  // The guest's tick: flushing, animation and coming back, while the guest is in or reconnecting.
  static constexpr int kGuestTickMilliseconds = 33;

  // `element` finds the window's elements by objectName.
  MarkupSections(QObject* parent, std::function<QQuickItem*(const char*)> element);
  ~MarkupSections() override;
  MarkupSections(const MarkupSections&) = delete;
  MarkupSections& operator=(const MarkupSections&) = delete;

  // Follows the view model's guest members and makes the stopped tick (once, when attached).
  void AttachMarkupGuest(std::shared_ptr<MainViewModel> viewModel);
  bool IsGuestTickRunning() const;

  // The guest stage.
  Q_INVOKABLE void OnGuestStageHostSizeChanged();
  // A press on the ink canvas at (x, y) on the stage; true when the canvas keeps the pointer.
  Q_INVOKABLE bool OnGuestInkPressed(int buttons, double x, double y);
  Q_INVOKABLE void OnGuestInkMoved(double x, double y);
  // Released, cancelled, or the pointer taken away.
  Q_INVOKABLE void OnGuestInkReleased();
  // The pointer left the canvas; `held` while the canvas keeps it.
  Q_INVOKABLE void OnGuestInkExited(bool held);
  // Enter and Escape in the typing box; true when the key was used.
  Q_INVOKABLE bool OnGuestTypingKeyDown(int key);
  Q_INVOKABLE void OnGuestTypingLostFocus();
  Q_INVOKABLE void OnJoinMarkupClick();
  // The Leave button and the join box's Cancel.
  Q_INVOKABLE void OnLeaveMarkupClick();
  // A colour swatch, with its bound `GuestColourChoice`.
  Q_INVOKABLE void OnGuestColourClick(QObject* choice);
  Q_INVOKABLE void OnClearMyMarkupClick();
  Q_INVOKABLE void OnGuestFullScreenClick();
  // A key on the full-screen layer; true when it was used.
  Q_INVOKABLE bool OnGuestFullScreenKeyDown(int key);

  // Hosting, and the guest rows' buttons with their bound `MarkupGuestRow`.
  Q_INVOKABLE void OnStartMarkupClick();
  Q_INVOKABLE void OnStopMarkupClick();
  Q_INVOKABLE void OnClearAllMarkupClick();
  Q_INVOKABLE void OnNewMarkupCodeClick();
  Q_INVOKABLE void OnRemoveGuestClick(QObject* row);
  Q_INVOKABLE void OnCanDrawGuestClick(QObject* row, bool checked);
  Q_INVOKABLE void OnClearGuestClick(QObject* row);
  Q_INVOKABLE void OnAllowGuestClick(QObject* row);
  Q_INVOKABLE void OnDenyGuestClick(QObject* row);

 private:
  void OnMarkupGuestVmChanged(std::string_view name);
  void FitGuestStage();
  void DrawGuestScene();
  void ShowGuestPicture();
  // A stage position as picture fractions.
  QPointF GuestPoint(double x, double y) const;
  void OpenTypingBox(QPointF at);
  void CloseTypingBox();
  void CommitGuestText();
  void SetGuestFullScreen(bool full);
  void Unsubscribe();

  std::function<QQuickItem*(const char*)> element_;
  std::shared_ptr<MainViewModel> viewModel_;
  SubscriptionToken viewModelToken_ = 0;
  QTimer* tick_ = nullptr;
  GuestPictureDecoder* pictures_ = nullptr;
  double fittedAspect_ = 0;
  bool textPending_ = false;
  QPointF textAt_;
  // The window's state before full screen: normal or maximised.
  bool wasMaximised_ = false;
};

}  // namespace pelmorant
