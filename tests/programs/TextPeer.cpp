// A small app for the tests to work in: one focused field of a chosen kind that prints its text,
// as one line "text: ..." with line ends written as "\n", at each change. It can also own the
// clipboard with HTML, a PNG picture and text ("--offer-rich", printing "offered"), read the
// clipboard only some time after Ctrl+V ("--paste-after MS"), never read it ("--ignore-paste"),
// ignore Ctrl+Z ("--ignore-undo") and call its window class "xterm" ("--class xterm").
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace {

void Print(QString text) {
  text.replace("\\", "\\\\").replace("\n", "\\n");
  std::printf("text: %s\n", text.toUtf8().constData());
  std::fflush(stdout);
}

// Takes Ctrl+V from the field: pastes `delay` ms later, or never when `delay` is negative.
class PasteDelay : public QObject {
 public:
  PasteDelay(int delay, std::function<void()> paste) : delay_(delay), paste_(std::move(paste)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!key->matches(QKeySequence::Paste)) return false;
    if (event->type() == QEvent::KeyPress && delay_ >= 0) QTimer::singleShot(delay_, paste_);
    event->accept();
    return true;
  }

 private:
  int delay_;
  std::function<void()> paste_;
};

// Swallows Ctrl+Z, as a field without an undo history would.
class UndoIgnored : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo)) return false;
    event->accept();
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QString field = "line", text, windowClass = "textpeer";
  int pasteAfter = 0;
  bool ignorePaste = false, ignoreUndo = false, offerRich = false, selected = false;
  for (int i = 1; i < argc; ++i) {
    const QString word = argv[i];
    const QString next = i + 1 < argc ? QString::fromUtf8(argv[i + 1]) : QString();
    if (word == "--field") field = next, ++i;
    else if (word == "--text") text = next, ++i;
    else if (word == "--class") windowClass = next, ++i;
    else if (word == "--paste-after") pasteAfter = next.toInt(), ++i;
    else if (word == "--ignore-paste") ignorePaste = true;
    else if (word == "--ignore-undo") ignoreUndo = true;
    else if (word == "--offer-rich") offerRich = true;
    else if (word == "--selected") selected = true;
  }
  qputenv("RESOURCE_NAME", windowClass.toUtf8());
  QApplication app(argc, argv);
  app.setApplicationName(windowClass);
  QWidget window;
  window.setWindowTitle("textpeer");
  auto* layout = new QVBoxLayout(&window);
  QWidget* editor = nullptr;
  std::function<void()> paste;
  if (field == "multi") {
    auto* edit = new QPlainTextEdit(text);
    QObject::connect(edit, &QPlainTextEdit::textChanged, [edit] { Print(edit->toPlainText()); });
    if (selected) edit->selectAll();
    paste = [edit] { edit->paste(); };
    editor = edit;
  } else {
    auto* edit = new QLineEdit(text);
    edit->setEchoMode(field == "password" ? QLineEdit::Password : QLineEdit::Normal);
    edit->setReadOnly(field == "readonly");
    QObject::connect(edit, &QLineEdit::textChanged, [](const QString& now) { Print(now); });
    if (selected) edit->selectAll();
    paste = [edit] { edit->paste(); };
    editor = edit;
  }
  editor->setAccessibleName("field");
  layout->addWidget(editor);
  PasteDelay delay(ignorePaste ? -1 : pasteAfter, paste);
  if (ignorePaste || pasteAfter > 0) editor->installEventFilter(&delay);
  UndoIgnored undoIgnored;
  if (ignoreUndo) editor->installEventFilter(&undoIgnored);
  window.resize(400, 200);
  window.show();
  editor->setFocus();
  if (offerRich) {
    auto* data = new QMimeData;
    data->setHtml("<b>kept</b> words");
    data->setText("kept words");
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    data->setData("image/png", png);
    QApplication::clipboard()->setMimeData(data);
    std::printf("offered\n");
  }
  std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
  std::fflush(stdout);
  return app.exec();
}
