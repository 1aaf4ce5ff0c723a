// Dragging the picture out of the options panel into other programs: the file is written first,
// as a drag needs its data before it starts.
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QQuickItem>
#include <QUrl>

#include "Pelmorant.App/windows/photo/PhotoOptionsView.h"
#include "model/core/ExceptionText.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {
namespace {

// Qt deletes the drag itself. On X11 it keeps it after `exec` returns, until the target says it
// has finished: the target asks for the data only after the drop, and a drag deleted here would
// answer every request with nothing.
Qt::DropAction DragWithQt(QQuickItem& source, QMimeData* data) {
  auto* drag = new QDrag(&source);
  drag->setMimeData(data);
  return drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace

QMimeData* PhotoOptionsView::DragData(const std::filesystem::path& file) {
  auto* data = new QMimeData;
  const QString path = QString::fromStdString(file.string());
  data->setUrls({QUrl::fromLocalFile(path)});
  QFile png(path);
  if (!png.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + file.string());
  data->setData(QStringLiteral("image/png"), png.readAll());
  data->setData(QString::fromLatin1(kDragMarker), QByteArrayLiteral("1"));
  return data;
}

void PhotoOptionsView::OnDragOutStarting() {
  if (!photo_ || !photo_->HasPicture()) return;
  Run("Dragging the picture out", DragOutAsync());
}

Task<> PhotoOptionsView::DragOutAsync() {
  const std::shared_ptr<PhotoViewModel> photo = photo_;
  const std::weak_ptr<bool> alive = alive_;
  std::exception_ptr failure;
  try {
    Task<std::optional<std::filesystem::path>> writing = photo->WriteDragFileAsync();
    const std::optional<std::filesystem::path> file = co_await std::move(writing);
    // Without a file, or with the button let go meanwhile, no drag starts: it would drop nothing.
    if (!file || !alive.lock()) co_return;
    QQuickItem* surface = Named("DragOutSurface");
    if (!surface || !surface->property("pressed").toBool()) co_return;
    QMimeData* data = DragData(*file);
    // The file stays after the drag: the target may read it later, and the drag folders' own
    // clean-up removes it.
    (startDrag_ ? startDrag_ : DragStarter(DragWithQt))(*surface, data);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  photo->Log("Photo: starting a drag failed: " + DescribeException(failure));
  photo->ShowError("Could not drag the picture: " + ExceptionMessage(failure));
}

}  // namespace pelmorant
