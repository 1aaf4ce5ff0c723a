#include "platform/com/EventQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/com/AsyncWorkQueue.h"
#include "platform/com/ComObject.h"

namespace pelmorant {
namespace {

class MediaEvent final : public ComObject<IMediaEvent> {
 public:
  MediaEvent(std::uint32_t type, const Guid& extendedType, HResult status, PropValue value)
      : type_(type), extendedType_(extendedType), status_(status), value_(std::move(value)) {}

  HResult GetType(std::uint32_t* type) override { return Out(type, type_); }
  HResult GetExtendedType(Guid* type) override { return Out(type, extendedType_); }
  HResult GetStatus(HResult* status) override { return Out(status, status_); }
  HResult GetValue(PropValue* value) override { return Out(value, value_); }

 private:
  template <typename T>
  static HResult Out(T* out, const T& value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }

  std::uint32_t type_;
  Guid extendedType_;
  HResult status_;
  PropValue value_;
};

// The result of one BeginGetEvent: its state object, and the event once one was taken for it.
class EventResult final : public ComObject<IAsyncResult> {
 public:
  explicit EventResult(IUnknown* state) : state_(state) {}

  HResult GetState(IUnknown** state) override {
    if (!state) return E_POINTER;
    state_.CopyTo(state);
    return state_ ? S_OK : E_POINTER;
  }
  HResult GetStatus() override { return status_; }

  ComPtr<IMediaEvent> Event;
  HResult status_ = S_OK;

 private:
  ComPtr<IUnknown> state_;
};

class EventQueue final : public ComObject<IMediaEventQueue> {
 public:
  HResult GetEvent(std::uint32_t flags, IMediaEvent** event) override {
    if (!event) return E_POINTER;
    *event = nullptr;
    std::unique_lock guard(lock_);
    if (shutDown_) return MF_E_SHUTDOWN;
    if (pending_) return MF_E_MULTIPLE_BEGIN;
    if (flags & kEventNoWait) {
      if (events_.empty()) return MF_E_NO_EVENTS_AVAILABLE;
    } else {
      changed_.wait(guard, [this] { return shutDown_ || !events_.empty(); });
      if (shutDown_) return MF_E_SHUTDOWN;
    }
    *event = events_.front().Detach();
    events_.pop_front();
    return S_OK;
  }

  HResult BeginGetEvent(IAsyncCallback* callback, IUnknown* state) override {
    std::lock_guard guard(lock_);
    if (shutDown_) return MF_E_SHUTDOWN;
    if (!callback) return E_POINTER;
    if (pending_) return MF_E_MULTIPLE_BEGIN;
    pending_ = ComPtr<IAsyncCallback>(callback);
    pendingResult_ = ComPtr<EventResult>::Attach(new EventResult(state));
    DispatchLocked();
    return S_OK;
  }

  HResult EndGetEvent(IAsyncResult* result, IMediaEvent** event) override {
    if (!event) return E_POINTER;
    *event = nullptr;
    if (!result) return E_POINTER;
    std::lock_guard guard(lock_);
    if (shutDown_) return MF_E_SHUTDOWN;
    // Only results this queue made carry an event.
    for (auto& finished : finished_) {
      if (static_cast<IAsyncResult*>(finished.Get()) == result) {
        *event = finished->Event.Detach();
        std::swap(finished, finished_.back());
        finished_.pop_back();
        return *event ? S_OK : E_INVALIDARG;
      }
    }
    return E_INVALIDARG;
  }

  HResult QueueEventParamVar(std::uint32_t type, const Guid& extendedType, HResult status,
                             const PropValue& value) override {
    ComPtr<IMediaEvent> event = CreateMediaEvent(type, extendedType, status, value);
    {
      std::lock_guard guard(lock_);
      if (shutDown_) return MF_E_SHUTDOWN;
      events_.push_back(std::move(event));
      DispatchLocked();
    }
    changed_.notify_all();
    return S_OK;
  }

  HResult Shutdown() override {
    std::deque<ComPtr<IMediaEvent>> dropped;
    ComPtr<IAsyncCallback> callback;
    ComPtr<EventResult> result;
    {
      std::lock_guard guard(lock_);
      // Only event calls are refused once shut down; shutting down again changes nothing.
      if (shutDown_) return S_OK;
      shutDown_ = true;
      dropped.swap(events_);
      callback = std::move(pending_);
      result = std::move(pendingResult_);
      finished_.clear();
    }
    changed_.notify_all();
    // A waiting BeginGetEvent hears of the shutdown through its result's status.
    if (callback) {
      result->status_ = MF_E_SHUTDOWN;
      AsyncWorkQueue::Post([callback, result] { callback->Invoke(result.Get()); });
    }
    return S_OK;
  }

 private:
  // Hands the oldest event to the waiting BeginGetEvent, if both are there.
  void DispatchLocked() {
    if (!pending_ || events_.empty()) return;
    ComPtr<IAsyncCallback> callback = std::move(pending_);
    ComPtr<EventResult> result = std::move(pendingResult_);
    result->Event = std::move(events_.front());
    events_.pop_front();
    finished_.push_back(result);
    AsyncWorkQueue::Post([callback, result] { callback->Invoke(result.Get()); });
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<ComPtr<IMediaEvent>> events_;
  ComPtr<IAsyncCallback> pending_;
  ComPtr<EventResult> pendingResult_;
  std::vector<ComPtr<EventResult>> finished_;  // called back, not yet ended
  bool shutDown_ = false;
};

}  // namespace

ComPtr<IMediaEvent> CreateMediaEvent(std::uint32_t type, const Guid& extendedType, HResult status,
                                     const PropValue& value) {
  return ComPtr<IMediaEvent>::Attach(new MediaEvent(type, extendedType, status, value));
}

ComPtr<IMediaEventQueue> CreateEventQueue() { return ComPtr<IMediaEventQueue>::Attach(new EventQueue()); }

}  // namespace pelmorant
