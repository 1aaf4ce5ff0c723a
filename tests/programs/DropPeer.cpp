// A small app for the tests to drop things on: one window at the place and size it is given
// ("--at X Y W H") that takes any drop. It prints "ready" once it first paints, "entered" and the
// offered formats (separated by spaces) when a drag comes in, "over" at each place of the drag
// it answers, and at the drop "dropped", the formats, the URLs, the size of the "image/png" data
// it read, the drop's action and the actions the source allows; that data goes into the file
// named by "--png-to".
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "PrintLine.h"

namespace {

class DropTarget : public QWidget {
 public:
  explicit DropTarget(QString pngTo) : pngTo_(std::move(pngTo)) { setAcceptDrops(true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!painted_) PrintLine("ready");
    painted_ = true;
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    PrintLine("entered " + event->mimeData()->formats().join(' '));
    event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    event->acceptProposedAction();
    PrintLine("over");
  }
  void dropEvent(QDropEvent* event) override {
    const QMimeData& data = *event->mimeData();
    const QByteArray png = data.data(QStringLiteral("image/png"));
    QFile file(pngTo_);
    if (file.open(QIODevice::WriteOnly)) file.write(png);
    file.close();
    QStringList urls;
    for (const QUrl& url : data.urls()) urls.append(url.toString());
    event->acceptProposedAction();
    PrintLine("dropped formats=" + data.formats().join(',') + " urls=" + urls.join(',') +
              " png=" + QString::number(png.size()) + " action=" + QString::number(event->dropAction()) +
              " possible=" + QString::number(event->possibleActions().toInt()));
  }

 private:
  QString pngTo_;
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString pngTo;
  QRect at(600, 100, 300, 300);
  const QStringList words = QApplication::arguments();
  for (qsizetype i = 1; i < words.size(); ++i) {
    if (words[i] == "--png-to" && i + 1 < words.size()) {
      pngTo = words[++i];
    } else if (words[i] == "--at" && i + 4 < words.size()) {
      at = QRect(words[i + 1].toInt(), words[i + 2].toInt(), words[i + 3].toInt(), words[i + 4].toInt());
      i += 4;
    }
  }
  DropTarget window(pngTo);
  window.setWindowTitle("droppeer");
  window.setGeometry(at);
  window.show();
  return app.exec();
}
