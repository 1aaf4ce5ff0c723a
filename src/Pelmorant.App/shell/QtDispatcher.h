#pragma once

#include <functional>
#include <memory>

#include "model/core/Executor.h"

class QObject;

namespace pelmorant {

// Posts work to the Qt event loop of the thread that made it (the UI thread). Work must not
// throw: the program posts through ReportingDispatcher, which catches.
class QtDispatcher final : public Dispatcher {
 public:
  QtDispatcher();
  ~QtDispatcher() override;
  QtDispatcher(const QtDispatcher&) = delete;
  QtDispatcher& operator=(const QtDispatcher&) = delete;

  void Post(std::function<void()> work) override;
  bool HasThreadAccess() const override;

 private:
  std::unique_ptr<QObject> context_;
};

}  // namespace pelmorant
