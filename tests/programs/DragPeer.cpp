// A small app for the tests to drag files from, as a file manager does: one window at the place
// and size it is given ("--at X Y W H") that, pressed and moved past the drag distance, drags the
// files named after the options as file URLs, allowing a copy only. It prints "ready" once it
// first paints, "dragging" as the drag starts, "answered" and the action each time the target's
// answer changes, and "ended" and the drag's action once the drag call returns. It keeps running
// after that: the target asks for the URLs only once the drop has reached it.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include "PrintLine.h"

namespace {

class DragSource : public QWidget {
 public:
  explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!painted_) PrintLine("ready");
    painted_ = true;
  }
  void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) || dragging_ ||
        (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
      return;
    }
    dragging_ = true;
    // Qt deletes the drag itself once the target has finished with it.
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls(files_);
    drag->setMimeData(data);
    QObject::connect(drag, &QDrag::actionChanged,
                     [](Qt::DropAction action) { PrintLine("answered " + QString::number(action)); });
    PrintLine("dragging");
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    PrintLine("ended " + QString::number(action));
  }

 private:
  QList<QUrl> files_;
  QPoint pressedAt_;
  bool painted_ = false;
  bool dragging_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QRect at(600, 100, 300, 300);
  QList<QUrl> files;
  const QStringList words = QApplication::arguments();
  for (qsizetype i = 1; i < words.size(); ++i) {
    if (words[i] == "--at" && i + 4 < words.size()) {
      at = QRect(words[i + 1].toInt(), words[i + 2].toInt(), words[i + 3].toInt(), words[i + 4].toInt());
      i += 4;
    } else {
      files.append(QUrl::fromLocalFile(words[i]));
    }
  }
  DragSource window(files);
  window.setWindowTitle("dragpeer");
  window.setGeometry(at);
  window.show();
  return app.exec();
}
