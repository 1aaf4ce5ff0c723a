#pragma once

#include <QPointer>
#include <QThread>
#include <stdexcept>
#include <utility>

namespace pelmorant {

// The handler a bridge object subscribes to a view model's notices with. It holds the bridge
// object weakly: a notice raised after the object is gone (a raise that began before its
// subscription ended) does nothing. A notice raised on any thread but the bridge object's is a
// programming error: view models change on the UI thread only.
template <typename Receiver, typename Call>
auto UiThreadHandler(Receiver* receiver, Call call) {
  return [receiver = QPointer<Receiver>(receiver), thread = receiver->thread(), call = std::move(call)](
             auto&&... args) {
    if (QThread::currentThread() != thread) {
      throw std::logic_error("A view model notified a window's bindings on a thread other than the UI thread.");
    }
    if (receiver) call(*receiver, args...);
  };
}

}  // namespace pelmorant
