/*
 * Turns an output state's number into a picture: the program icon is loaded once from the
 * resources, its pixels are copied into a plain byte buffer, StateBadge draws on them, and the
 * result is copied back into an image. For keeps one icon per state, while the QML provider draws
 * a fresh picture for each request.
 */
#include "Pelmorant.App/shell/StateIcons.h"

#include <cstring>
#include <map>
#include <span>
#include <stdexcept>
#include <vector>

#include "viewmodels/shell/StateBadge.h"

namespace pelmorant {

const QImage& StateIcons::ProgramImage() {
  // If the initialiser throws, the static stays unset and the next call tries to load the icon
  // again.
  static const QImage image = [] {
    QImage loaded(QStringLiteral(":/pelmorant/icons/pelmorant.png"));
    if (loaded.isNull()) throw std::runtime_error("The program icon is missing from the program's resources.");
    // Straight alpha, blue-green-red-alpha bytes in memory, 32x32.
    return loaded.convertToFormat(QImage::Format_ARGB32)
        .scaled(StateBadge::kIconSize, StateBadge::kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }();
  return image;
}

QImage StateIcons::ImageFor(std::int32_t state) {
  const QImage& program = ProgramImage();
  std::vector<std::uint8_t> icon(StateBadge::kIconBytes);
  const std::size_t rowBytes = StateBadge::kIconSize * 4;
  // The buffer is packed at 32 * 4 = 128 bytes a row, so row 2 starts at byte 256. QImage decides
  // its own row spacing, hence the copy row by row through its scan lines.
  for (int y = 0; y < StateBadge::kIconSize; ++y) std::memcpy(&icon[y * rowBytes], program.constScanLine(y), rowBytes);
  const std::vector<std::uint8_t> badged = StateBadge::Draw(icon, state);
  QImage image(StateBadge::kIconSize, StateBadge::kIconSize, QImage::Format_ARGB32);
  for (int y = 0; y < StateBadge::kIconSize; ++y) std::memcpy(image.scanLine(y), &badged[y * rowBytes], rowBytes);
  return image;
}

const QIcon& StateIcons::For(std::int32_t state) {
  // Adding to a std::map does not move its other entries, so references returned earlier stay
  // valid.
  static std::map<std::int32_t, QIcon> icons;
  auto found = icons.find(state);
  if (found == icons.end()) found = icons.emplace(state, QIcon(QPixmap::fromImage(ImageFor(state)))).first;
  return found->second;
}

QImage StateIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  // An id that is not a number reads as 0 and so gets the picture of state 0.
  QImage image = StateIcons::ImageFor(id.toInt());
  // Qt wants the size before scaling here. The scaling below keeps the proportions, so a request
  // for 64x48 returns 48x48.
  if (size) *size = image.size();
  if (requestedSize.isValid()) image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

}  // namespace pelmorant
