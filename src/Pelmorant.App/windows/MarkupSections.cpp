/*
 * Joins the Markup elements of the QML window to the view model, in both directions. Property
 * notices come in at one handler, which redraws and refits the stage, passes pictures to the
 * decoder, runs the tick and switches full screen; pointer, key and button events go out as calls
 * on the view model. Elements are looked up by name at the time of use and may be missing, so they
 * are checked first. A text being typed lives here as a pending flag and a position until it is
 * committed or dropped.
 */
#include "Pelmorant.App/windows/MarkupSections.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QVariant>
#include <utility>

#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/controls/HandlerWork.h"
#include "Pelmorant.App/windows/GuestPictureDecoder.h"
#include "Pelmorant.App/windows/GuestStageItem.h"
#include "model/markup/MarkupGuestSide.h"
#include "model/markup/MarkupSession.h"
#include "viewmodels/main/GuestColourChoice.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/main/MarkupGuestRow.h"

namespace pelmorant {
namespace {

// The aspect the stage is fitted to without a view model.
constexpr double kMarkupDefaultAspect = 16.0 / 9;

}  // namespace

MarkupSections::MarkupSections(QObject* parent, std::function<QQuickItem*(const char*)> element)
    : QObject(parent), element_(std::move(element)) {}

// The subscription's callback holds `this`, and the shared view model can outlive this object, so
// the subscription must end here.
MarkupSections::~MarkupSections() { Unsubscribe(); }

void MarkupSections::Unsubscribe() {
  if (viewModel_) viewModel_->UnsubscribePropertyChanged(viewModelToken_);
}

// Needs a view model that is not null. The old subscription ends before viewModel_ is replaced,
// because the token belongs to the old one. The tick and the decoder are made only once: their
// callbacks read viewModel_ when they run, so they follow a later attach by themselves.
void MarkupSections::AttachMarkupGuest(std::shared_ptr<MainViewModel> viewModel) {
  Unsubscribe();
  viewModel_ = std::move(viewModel);
  viewModelToken_ = viewModel_->SubscribePropertyChanged(
      [this](Observable&, const PropertyChangedEventArgs& args) { OnMarkupGuestVmChanged(args.PropertyName); });
  if (!tick_) {
    tick_ = new QTimer(this);
    tick_->setInterval(kGuestTickMilliseconds);
    connect(tick_, &QTimer::timeout, this, [this] {
      if (viewModel_) viewModel_->GuestTick();
    });
  }
  if (!pictures_) {
    pictures_ = new GuestPictureDecoder(
        this, {[this](QImage picture) {
                 if (auto* stage = qobject_cast<GuestStageItem*>(element_("GuestStage"))) {
                   stage->SetPicture(std::move(picture));
                 }
               },
               [this] {
                 if (viewModel_) viewModel_->GuestPictureShown();
               },
               [this](const std::string& line) {
                 if (viewModel_) viewModel_->Log(line);
               }});
  }
  // The empty name counts as a change of all properties, which brings the stage in line with what
  // the view model already holds.
  OnMarkupGuestVmChanged("");
}

bool MarkupSections::IsGuestTickRunning() const { return tick_ && tick_->isActive(); }

// The tests are separate rather than an else chain, so that an empty name runs them all in this
// order.
void MarkupSections::OnMarkupGuestVmChanged(std::string_view name) {
  const bool all = name.empty();
  if (all || name == "GuestScene") DrawGuestScene();
  if (all || name == "GuestPicture") ShowGuestPicture();
  if (all || name == "GuestAspect") {
    // An aspect that was fitted already needs no new layout: 16:9 announced again does nothing,
    // while a change to 4:3 refits.
    if (!viewModel_ || viewModel_->GuestAspect() != fittedAspect_) FitGuestStage();
  }
  if (all || name == "IsGuestIn" || name == "IsGuestReconnecting") {
    const bool in = viewModel_ && viewModel_->IsGuestIn();
    // Once the guest is out, a half-typed text is dropped, not sent. The flag is cleared before
    // the box closes, so a lost-focus notice from hiding it finds nothing to commit.
    if (!in) {
      textPending_ = false;
      CloseTypingBox();
    }
    const bool ticks = in || (viewModel_ && viewModel_->IsGuestReconnecting());
    // Starting a running QTimer would begin its interval again, so only a stopped one is started.
    if (tick_ && ticks && !tick_->isActive()) tick_->start();
    if (tick_ && !ticks) tick_->stop();
  }
  if (all || name == "IsGuestFullScreen") SetGuestFullScreen(viewModel_ && viewModel_->IsGuestFullScreen());
}

void MarkupSections::OnGuestStageHostSizeChanged() { FitGuestStage(); }

void MarkupSections::FitGuestStage() {
  const double aspect = viewModel_ ? viewModel_->GuestAspect() : kMarkupDefaultAspect;
  fittedAspect_ = aspect;
  QQuickItem* host = element_("GuestStageHost");
  QQuickItem* stage = element_("GuestStage");
  if (!host || !stage) return;
  const QSizeF size =
      GuestStageItem::Fit(host->width(), host->height(), aspect, viewModel_ && viewModel_->IsGuestFullScreen());
  // With an empty fit the stage keeps its former size and scene.
  if (size.isEmpty()) return;
  stage->setSize(size);
  DrawGuestScene();
}

void MarkupSections::DrawGuestScene() {
  auto* stage = qobject_cast<GuestStageItem*>(element_("GuestStage"));
  if (!stage) return;
  // A hidden view or a stage without a size gets its scene cleared, so no old marks stay on it.
  if (!viewModel_ || !viewModel_->IsGuestViewShown() || stage->width() <= 0 || stage->height() <= 0) {
    stage->ClearScene();
    return;
  }
  const MarkupGuestSide* side = viewModel_->GuestSide();
  stage->SetScene(viewModel_->GuestScene(), side ? side->WidthUnit() : GuestStageItem::kDefaultUnit);
}

void MarkupSections::ShowGuestPicture() {
  if (viewModel_ && pictures_) pictures_->Show(viewModel_->GuestPicture());
}

// On a stage of 960 by 540, the position (480, 135) gives (0.5, 0.25). Nothing is clamped, so a
// position beyond the edge gives a fraction below 0 or above 1. Without a sized stage the result
// is (0, 0), which also keeps the division from a zero.
QPointF MarkupSections::GuestPoint(double x, double y) const {
  const QQuickItem* stage = element_("GuestStage");
  if (!stage || stage->width() <= 0 || stage->height() <= 0) return {};
  return {x / stage->width(), y / stage->height()};
}

bool MarkupSections::OnGuestInkPressed(int buttons, double x, double y) {
  if (!viewModel_ || !(buttons & Qt::LeftButton)) return false;
  // Must come before OpenTypingBox, which empties the box and overwrites textAt_: a text still
  // being typed would be lost.
  CommitGuestText();
  const QPointF at = GuestPoint(x, y);
  // GuestPress returns true when the press asks for a text; then the box opens and the canvas lets
  // the pointer go. Otherwise the canvas keeps it for the moves that follow.
  if (!viewModel_->GuestPress(at.x(), at.y())) return true;
  OpenTypingBox(at);
  return false;
}

void MarkupSections::OnGuestInkMoved(double x, double y) {
  if (!viewModel_) return;
  const QPointF at = GuestPoint(x, y);
  viewModel_->GuestMove(at.x(), at.y());
}

void MarkupSections::OnGuestInkReleased() {
  if (viewModel_) viewModel_->GuestRelease();
}

// While the canvas holds the pointer, moves outside it still belong to the press, so leaving is
// not reported.
void MarkupSections::OnGuestInkExited(bool held) {
  if (viewModel_ && !held) viewModel_->GuestPointerLeft();
}

void MarkupSections::OpenTypingBox(QPointF at) {
  QQuickItem* box = element_("GuestTypingBox");
  const QQuickItem* stage = element_("GuestStage");
  if (!box || !stage) return;
  textPending_ = true;
  textAt_ = at;
  box->setProperty("text", QString());
  // Turns the fractions back into stage units, the reverse of GuestPoint: (0.5, 0.25) on 960 by
  // 540 is (480, 135).
  box->setPosition({at.x() * stage->width(), at.y() * stage->height()});
  box->setVisible(true);
  // After the press is handled, or the press would take the focus back.
  QMetaObject::invokeMethod(
      box, [box] { box->forceActiveFocus(Qt::MouseFocusReason); }, Qt::QueuedConnection);
}

void MarkupSections::CloseTypingBox() {
  if (QQuickItem* box = element_("GuestTypingBox")) box->setVisible(false);
}

bool MarkupSections::OnGuestTypingKeyDown(int key) {
  // Qt reports the main key as Return and the keypad's as Enter; both commit.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    CommitGuestText();
    return true;
  }
  if (key == Qt::Key_Escape) {
    textPending_ = false;
    CloseTypingBox();
    return true;
  }
  return false;
}

void MarkupSections::OnGuestTypingLostFocus() { CommitGuestText(); }

// Enter, a lost focus and a new press all end here, and one may follow from another. The flag is
// cleared before the box is hidden, so one typed text reaches GuestType once. An empty text is
// passed on too.
void MarkupSections::CommitGuestText() {
  if (!textPending_) return;
  textPending_ = false;
  QQuickItem* box = element_("GuestTypingBox");
  const QString text = box ? box->property("text").toString() : QString();
  CloseTypingBox();
  if (viewModel_) viewModel_->GuestType(textAt_.x(), textAt_.y(), text.toStdString());
}

void MarkupSections::OnJoinMarkupClick() {
  if (viewModel_) StartHandlerWork(viewModel_, "Joining the Markup Session", viewModel_->JoinMarkupAsync());
}

void MarkupSections::OnLeaveMarkupClick() {
  if (viewModel_) viewModel_->LeaveMarkup();
}

void MarkupSections::OnGuestColourClick(QObject* choice) {
  if (const auto colour = BoundItemOf<GuestColourChoice>(choice)) colour->Choose();
}

void MarkupSections::OnClearMyMarkupClick() {
  if (viewModel_) viewModel_->ClearMyMarkup();
}

void MarkupSections::OnGuestFullScreenClick() {
  if (viewModel_) viewModel_->ToggleGuestFullScreen();
}

// Escape outside full screen is reported as unused. The window itself changes in
// SetGuestFullScreen, on the view model's notice.
bool MarkupSections::OnGuestFullScreenKeyDown(int key) {
  if (key != Qt::Key_Escape || !viewModel_ || !viewModel_->IsGuestFullScreen()) return false;
  viewModel_->ToggleGuestFullScreen();
  return true;
}

void MarkupSections::SetGuestFullScreen(bool full) {
  QQuickItem* page = element_("GuestPage");
  QQuickItem* layer = element_("GuestFullScreenLayer");
  QQuickItem* view = element_("GuestView");
  // The view's parent tells which state it is in: the page normally, the layer in full screen. A
  // repeated notice therefore stops here. Without this test the notice sent on attaching, with
  // `full` false, would go on to showNormal and shrink a maximised window.
  if (!page || !layer || !view || !page->window() || view->parentItem() != (full ? page : layer)) return;
  QQuickWindow& window = *page->window();
  view->setParentItem(full ? layer : page);
  layer->setVisible(full);
  if (full) {
    // Read before showFullScreen, which replaces the visibility that leaving full screen has to
    // restore.
    wasMaximised_ = window.visibility() == QWindow::Maximized;
    window.showFullScreen();
    if (QQuickItem* button = element_("GuestFullScreenButton")) button->forceActiveFocus(Qt::OtherFocusReason);
  } else if (wasMaximised_) {
    window.showMaximized();
  } else {
    window.showNormal();
  }
  // The aspect is the same, but the view has a new parent and Fit takes the full-screen state into
  // account, so the stage is fitted anew.
  FitGuestStage();
}

void MarkupSections::OnStartMarkupClick() {
  if (viewModel_) StartHandlerWork(viewModel_, "Starting Markup", viewModel_->StartMarkupAsync());
}

void MarkupSections::OnStopMarkupClick() {
  if (viewModel_) viewModel_->StopMarkup();
}

void MarkupSections::OnClearAllMarkupClick() {
  if (viewModel_) viewModel_->ClearAllMarkup();
}

void MarkupSections::OnNewMarkupCodeClick() {
  if (!viewModel_) return;
  if (MarkupSession* session = viewModel_->HostSession()) {
    // The code is renewed before SendMarkup, so that what is sent comes after the change. Without
    // a host session neither happens.
    session->NewCode();
    viewModel_->SendMarkup();
  }
}

void MarkupSections::OnRemoveGuestClick(QObject* row) {
  if (const auto guest = BoundItemOf<MarkupGuestRow>(row)) guest->Remove();
}

void MarkupSections::OnCanDrawGuestClick(QObject* row, bool checked) {
  // Sets the state the box reports instead of flipping the guest's own, so a repeated event cannot
  // turn it the wrong way.
  if (const auto guest = BoundItemOf<MarkupGuestRow>(row)) guest->SetCanDraw(checked);
}

void MarkupSections::OnClearGuestClick(QObject* row) {
  if (const auto guest = BoundItemOf<MarkupGuestRow>(row)) guest->Clear();
}

void MarkupSections::OnAllowGuestClick(QObject* row) {
  if (const auto guest = BoundItemOf<MarkupGuestRow>(row)) guest->Allow();
}

void MarkupSections::OnDenyGuestClick(QObject* row) {
  if (const auto guest = BoundItemOf<MarkupGuestRow>(row)) guest->Deny();
}

}  // namespace pelmorant
