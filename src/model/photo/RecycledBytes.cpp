#include "model/photo/RecycledBytes.h"

#include <cstring>
#include <vector>

#include "model/core/Mutex.h"

namespace pelmorant::RecycledBytes {
namespace {

using Bytes = PhotoPixels::Bytes;

class RecycledBytesStore {
 public:
  // A kept array that fits `size` without wasting over half of it, else a new one.
  std::unique_ptr<Bytes> Take(std::size_t size) {
    std::unique_ptr<Bytes> taken;
    {
      MutexLock lock(mutex_);
      auto best = kept_.end();
      for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        const std::size_t capacity = (*it)->capacity();
        if (capacity >= size && capacity / 2 <= size && (best == kept_.end() || capacity < (*best)->capacity())) {
          best = it;
        }
      }
      if (best != kept_.end()) {
        keptBytes_ -= (*best)->capacity();
        taken = std::move(*best);
        kept_.erase(best);
      }
    }
    if (!taken) taken = std::make_unique<Bytes>();
    taken->resize(size);
    return taken;
  }

  // Keeps `bytes` for reuse, letting the oldest kept arrays go while they would exceed kKept.
  void Give(Bytes* bytes) {
    std::unique_ptr<Bytes> given(bytes);
    if (given->capacity() > kKept) return;
    std::vector<std::unique_ptr<Bytes>> dropped;  // freed after the lock
    MutexLock lock(mutex_);
    while (!kept_.empty() && keptBytes_ + given->capacity() > kKept) {
      keptBytes_ -= kept_.front()->capacity();
      dropped.push_back(std::move(kept_.front()));
      kept_.erase(kept_.begin());
    }
    keptBytes_ += given->capacity();
    kept_.push_back(std::move(given));
  }

  std::size_t KeptBytes() {
    MutexLock lock(mutex_);
    return keptBytes_;
  }

 private:
  Mutex mutex_;
  std::vector<std::unique_ptr<Bytes>> kept_ GUARDED_BY(mutex_);
  std::size_t keptBytes_ GUARDED_BY(mutex_) = 0;
};

// Never destroyed: pictures may be freed while the program's statics are.
RecycledBytesStore& Store() {
  static auto* store = new RecycledBytesStore;
  return *store;
}

}  // namespace

std::shared_ptr<Bytes> Take(std::size_t size) {
  if (size < kSmallest) return std::make_shared<Bytes>(size);
  return std::shared_ptr<Bytes>(Store().Take(size).release(), [](Bytes* bytes) { Store().Give(bytes); });
}

std::shared_ptr<Bytes> Copy(const Bytes& source) {
  std::shared_ptr<Bytes> copy = Take(source.size());
  if (!source.empty()) std::memcpy(copy->data(), source.data(), source.size());
  return copy;
}

std::size_t KeptBytes() { return Store().KeptBytes(); }

}  // namespace pelmorant::RecycledBytes
