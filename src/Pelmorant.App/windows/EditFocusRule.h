#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <functional>
#include <string>

class QQuickWindow;

namespace pelmorant {

// The Video tab's main area hands the keyboard focus to its timeline: a press anywhere on it does
// unless it began on a button, and a release there does too, also over a button, once the release
// was handled (so the button still clicks). It watches the window's own pointer events, so it sees
// presses and releases that an item of the area takes for itself. Each move is logged twice, as it
// happens and after the event was handled. UI thread only.
class EditFocusRule final : public QObject {
 public:
  using LogLine = std::function<void(const std::string&)>;

  // Watches `window` (which owns it) for presses and releases on `area`, focusing `timeline`;
  // `log` takes the lines.
  EditFocusRule(QQuickWindow& window, QQuickItem* area, QQuickItem* timeline, LogLine log);

  // Whether `item` or one of the items it lies in is a button.
  static bool IsInButton(const QQuickItem* item);
  // The deepest visible item of `root` under the scene point, `root` itself when no child is.
  static QQuickItem* DeepestAt(QQuickItem* root, QPointF scenePoint);
  // Asks the timeline to take the focus for `reason` ("press" or "release") on `source`, logs it,
  // and queues the second log line; whether that line was queued.
  bool FocusEditTimeline(const QString& reason, const QQuickItem* source);
  // The focused item's class and name, or "nothing".
  QString FocusedName() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QQuickWindow& window_;
  QPointer<QQuickItem> area_;
  QPointer<QQuickItem> timeline_;
  LogLine log_;
};

}  // namespace pelmorant
