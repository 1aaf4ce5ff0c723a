#pragma once

#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace pelmorant {

// The one thread an object belongs to: the thread that made it, or the thread that bound it
// later (an object made on one thread and handed over to the thread that uses it). A call on
// any other thread is a programming error.
class ThreadAffinity {
 public:
  ThreadAffinity() = default;
  ThreadAffinity(const ThreadAffinity&) = delete;
  ThreadAffinity& operator=(const ThreadAffinity&) = delete;

  // From now on the object belongs to the calling thread.
  void BindToCurrentThread() { owner_.store(std::this_thread::get_id()); }

  // Throws std::logic_error naming `member` when the calling thread is not the object's.
  void Check(std::string_view member) const {
    if (owner_.load() != std::this_thread::get_id()) {
      throw std::logic_error(std::string(member) + " was used on a thread the object does not belong to.");
    }
  }

 private:
  std::atomic<std::thread::id> owner_{std::this_thread::get_id()};
};

}  // namespace pelmorant
