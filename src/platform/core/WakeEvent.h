#pragma once

namespace pelmorant {

// An eventfd that an event loop polls beside its other descriptors, so that another thread can
// wake it (to stop it, for example).
class WakeEvent {
 public:
  // Throws PlatformError when the eventfd cannot be made.
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // The descriptor to poll for reading.
  int Fd() const { return fd_; }

  // Makes the descriptor readable; false (with errno set) when the write fails.
  bool Set() const;

 private:
  const int fd_;
};

}  // namespace pelmorant
