/*
 * Hands out addresses for picture bytes and answers requests for them. An address ends in a number
 * that keys a table of weakly held sources; a request looks its number up under the same mutex and
 * starts a pool job that makes the image from the source found.
 */
#include "Pelmorant.App/bindings/PictureProvider.h"

#include <QThreadPool>
#include <atomic>

#include "Pelmorant.App/bindings/PictureJob.h"

namespace pelmorant {
namespace {

const QString kAddressStart = QStringLiteral("image://") + QString::fromLatin1(PictureProvider::kName) + '/';

}  // namespace

QString PictureAddresses::Add(const BindBytes& bytes, PictureSource source) {
  MutexLock lock(mutex_);
  std::uint64_t id = 0;
  // Pictures whose bytes are gone are forgotten; live ones are few (what the window shows).
  std::erase_if(sources_, [&](const auto& entry) {
    // One pass does both jobs: it looks for an entry with the same bytes object, kind and size,
    // and drops entries whose bytes have expired.
    const auto held = entry.second.Bytes.lock();
    if (held == bytes && entry.second.Encoded == source.Encoded && entry.second.Width == source.Width &&
        entry.second.Height == source.Height) {
      id = entry.first;
    }
    return held == nullptr;
  });
  if (id == 0) {
    // Unique in the process: Qt's picture cache, keyed by address, serves every engine.
    static std::atomic<std::uint64_t> nextId{1};
    // Numbers start at 1, which leaves 0 free to mean that no entry matched above.
    id = nextId++;
    sources_.emplace(id, std::move(source));
  }
  return kAddressStart + QString::number(id);
}

QString PictureAddresses::AddressOfEncoded(const BindBytes& bytes) { return Add(bytes, {bytes, true, 0, 0}); }

QString PictureAddresses::AddressOfPixels(const BindBytes& pixels, int width, int height) {
  return Add(pixels, {pixels, false, width, height});
}

std::optional<PictureSource> PictureAddresses::Find(const QString& id) const {
  bool ok = false;
  const std::uint64_t number = id.toULongLong(&ok);
  MutexLock lock(mutex_);
  const auto found = ok ? sources_.find(number) : sources_.end();
  if (found == sources_.end()) return std::nullopt;
  return found->second;
}

PictureProvider::PictureProvider(std::function<void(const std::string&)> log) : log_(std::move(log)) {}

QQuickImageResponse* PictureProvider::requestImageResponse(const QString& id, const QSize&) {
  auto* response = new PictureResponse();
  // An unknown id becomes a default source whose bytes cannot be locked, so the response still
  // finishes, with an empty image.
  auto* job = new PictureJob(addresses_.Find(id).value_or(PictureSource{}), log_);
  // Connected before the start, since the job may run at once.
  QObject::connect(job, &PictureJob::Done, response, &PictureResponse::Finish);
  QThreadPool::globalInstance()->start(job);
  return response;
}

}  // namespace pelmorant
