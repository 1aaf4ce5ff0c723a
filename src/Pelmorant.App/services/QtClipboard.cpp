/*
 * Reads and writes the desktop's clipboard through Qt, converting between Qt's types and standard
 * ones. Each read asks Qt for the present content again, so nothing is cached here but the change
 * counter, which a signal handler raises.
 */
#include "Pelmorant.App/services/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QUrl>

namespace pelmorant {
namespace {

// The content stays Qt's and may be replaced at the next clipboard change, so callers copy what
// they need at once and do not keep the pointer. It may be null.
const QMimeData* ClipboardContent() { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); }

}  // namespace

// The connection is bound to context_: destroying that object disconnects the handler, so it
// cannot run with a dangling `this`.
QtClipboard::QtClipboard() : context_(std::make_unique<QObject>()) {
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, context_.get(), [this](QClipboard::Mode mode) {
    // Qt also signals changes of the mouse selection on X11; those must not raise the number.
    if (mode == QClipboard::Clipboard) ++sequence_;
  });
}

// Defined here because the header only declares QObject, and unique_ptr needs the full type to
// delete it.
QtClipboard::~QtClipboard() = default;

// Replaces the whole content: afterwards the clipboard offers just this one type. QByteArray
// copies the bytes, so `bytes` may go at return.
void QtClipboard::SetData(const std::string& mimeType, std::vector<std::uint8_t> bytes) {
  auto* content = new QMimeData();  // the clipboard takes ownership
  content->setData(QString::fromStdString(mimeType),
                   QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  QGuiApplication::clipboard()->setMimeData(content, QClipboard::Clipboard);
}

std::vector<std::string> QtClipboard::Types() {
  std::vector<std::string> types;
  if (const QMimeData* content = ClipboardContent()) {
    for (const QString& format : content->formats()) types.push_back(format.toStdString());
  }
  return types;
}

std::optional<std::vector<std::uint8_t>> QtClipboard::Data(const std::string& mimeType) {
  const QMimeData* content = ClipboardContent();
  const QString type = QString::fromStdString(mimeType);
  // None means the type is not offered; a type offered without bytes gives an empty array instead.
  if (content == nullptr || !content->hasFormat(type)) return std::nullopt;
  const QByteArray bytes = content->data(type);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::filesystem::path> QtClipboard::LocalFiles() {
  std::vector<std::filesystem::path> files;
  const QMimeData* content = ClipboardContent();
  if (content == nullptr || !content->hasUrls()) return files;
  for (const QUrl& url : content->urls()) {
    if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
  }
  return files;
}

std::optional<std::string> QtClipboard::Text() {
  const QMimeData* content = ClipboardContent();
  if (content == nullptr || !content->hasText()) return std::nullopt;
  return content->text().toStdString();
}

}  // namespace pelmorant
