#include "platform/core/Threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pelmorant {
namespace {
thread_local std::string t_threadName;
}

int NiceValueOf(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::Highest: return -10;
    case ThreadPriority::AboveNormal: return -5;
    case ThreadPriority::BelowNormal: return 5;
    case ThreadPriority::Normal: break;
  }
  return 0;
}

std::string KernelThreadName(const std::string& name) {
  std::size_t end = name.size() < 15 ? name.size() : 15;
  // Step back over UTF-8 continuation bytes so no character is cut in half.
  if (end < name.size()) {
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  }
  return name.substr(0, end);
}

std::uint32_t CurrentThreadNumber() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

void NameCurrentThread(const std::string& name, ThreadPriority priority) {
  t_threadName = name;
  pthread_setname_np(pthread_self(), KernelThreadName(name).c_str());
  if (priority != ThreadPriority::Normal) {
    setpriority(PRIO_PROCESS, CurrentThreadNumber(), NiceValueOf(priority));  // failure (no permission) is ignored
  }
}

const std::string& CurrentThreadName() { return t_threadName; }

std::jthread StartNamedThread(std::string name, ThreadPriority priority, std::function<void(std::stop_token)> body) {
  return std::jthread([name = std::move(name), priority, body = std::move(body)](std::stop_token stop) {
    NameCurrentThread(name, priority);
    body(stop);
  });
}

BoundedThread::BoundedThread(std::string name, ThreadPriority priority, std::function<void(std::stop_token)> body)
    : ending_(std::make_shared<Ending>()) {
  thread_ = std::thread([name = std::move(name), priority, body = std::move(body), stop = stop_.get_token(),
                         ending = ending_]() mutable {
    NameCurrentThread(name, priority);
    body(stop);
    body = nullptr;  // release what the body owns before the owner learns that it ended
    std::lock_guard lock(ending->mutex);
    ending->done = true;
    ending->ended.notify_all();
  });
}

BoundedThread::~BoundedThread() { StopAndWait(); }

BoundedThread& BoundedThread::operator=(BoundedThread&& other) {
  if (this != &other) {
    StopAndWait();
    stop_ = std::move(other.stop_);
    ending_ = std::move(other.ending_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

void BoundedThread::Join() {
  if (thread_.joinable()) thread_.join();
}

bool BoundedThread::StopAndWait(std::chrono::steady_clock::duration wait) {
  if (!thread_.joinable()) return true;
  stop_.request_stop();
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return false;
  }
  bool done;
  {
    std::unique_lock lock(ending_->mutex);
    done = ending_->ended.wait_for(lock, wait, [&] { return ending_->done; });
  }
  if (done) {
    thread_.join();
  } else {
    thread_.detach();
  }
  return done;
}

}  // namespace pelmorant
