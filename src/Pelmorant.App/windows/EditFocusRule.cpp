/*
 * Filters the window's mouse presses and releases and moves the keyboard focus to the timeline
 * without consuming any event. eventFilter looks up the deepest item under the pointer, and
 * FocusEditTimeline moves the focus and logs the outcome. A press acts at once, before the window
 * handles it, while a release is queued. The area and timeline are held as QPointers, which turn
 * null when the item is destroyed, so each is checked before use.
 */
#include "Pelmorant.App/windows/EditFocusRule.h"

#include <QMouseEvent>
#include <QPointer>
#include <QQuickWindow>

namespace pelmorant {

EditFocusRule::EditFocusRule(QQuickWindow& window, QQuickItem* area, QQuickItem* timeline, LogLine log)
    : QObject(&window), window_(window), area_(area), timeline_(timeline), log_(std::move(log)) {
  window_.installEventFilter(this);
}

bool EditFocusRule::IsInButton(const QQuickItem* item) {
  for (; item; item = item->parentItem()) {
    // The test by class name also accepts types derived from it. The deepest item under the
    // pointer is often a button's text or background, so the parents are searched as well.
    if (item->inherits("QQuickAbstractButton")) return true;
  }
  return false;
}

QQuickItem* EditFocusRule::DeepestAt(QQuickItem* root, QPointF scenePoint) {
  QQuickItem* deepest = root;
  for (;;) {
    // childAt looks only at direct children and expects the item's own coordinates, so the scene
    // point is mapped anew at each level.
    const QPointF local = deepest->mapFromScene(scenePoint);
    QQuickItem* child = deepest->childAt(local.x(), local.y());
    if (!child) return deepest;
    deepest = child;
  }
}

bool EditFocusRule::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  if (watched != &window_ || !(press || event->type() == QEvent::MouseButtonRelease) || !area_ ||
      !area_->isVisible()) {
    return false;
  }
  // The cast is valid because only mouse presses and releases get past the check above.
  const QPointF at = static_cast<QMouseEvent*>(event)->scenePosition();
  if (!area_->contains(area_->mapFromScene(at))) return false;
  QQuickItem* source = DeepestAt(area_, at);
  if (press) {
    if (!IsInButton(source)) FocusEditTimeline(QStringLiteral("press"), source);
    return false;
  }
  // After the release is handled: a button that loses the focus first lets go of its click.
  QMetaObject::invokeMethod(
      this, [this, source = QPointer<QQuickItem>(source)] { FocusEditTimeline(QStringLiteral("release"), source); },
      Qt::QueuedConnection);
  return false;
}

bool EditFocusRule::FocusEditTimeline(const QString& reason, const QQuickItem* source) {
  // With the timeline gone, neither line is logged.
  if (!timeline_) return false;
  timeline_->forceActiveFocus(Qt::MouseFocusReason);
  const bool took = timeline_->hasActiveFocus();
  // A release is queued, so its source item may have been destroyed by now; the class name is then
  // empty.
  const QString className = source ? QString::fromLatin1(source->metaObject()->className()) : QString();
  log_(QStringLiteral("Edit focus: %1 on %2, timeline took focus: %3, focused: %4")
           .arg(reason, className, took ? QStringLiteral("True") : QStringLiteral("False"), FocusedName())
           .toStdString());
  // `reason` is captured by value because the call runs after this method has returned. The second
  // line shows whether handling the event moved the focus elsewhere.
  return QMetaObject::invokeMethod(
      this,
      [this, reason] {
        log_(QStringLiteral("Edit focus: after the %1, focused: %2").arg(reason, FocusedName()).toStdString());
      },
      Qt::QueuedConnection);
}

QString EditFocusRule::FocusedName() const {
  const QQuickItem* focused = window_.activeFocusItem();
  if (!focused) return QStringLiteral("nothing");
  // Trimming removes the joining space when the item has no object name.
  return (QString::fromLatin1(focused->metaObject()->className()) + QLatin1Char(' ') + focused->objectName()).trimmed();
}

}  // namespace pelmorant
