#pragma once

#include <functional>
#include <memory>

#include "model/core/Executor.h"
#include "support/CountWaiter.h"

namespace pelmorant::testing {

// A UI dispatcher that counts what is posted to it (from any thread) before it passes it on.
class CountingDispatcher final : public Dispatcher {
 public:
  explicit CountingDispatcher(std::shared_ptr<Dispatcher> inner) : inner_(std::move(inner)) {}
  void Post(std::function<void()> work) override {
    inner_->Post(std::move(work));
    posted.Add();
  }
  bool HasThreadAccess() const override { return inner_->HasThreadAccess(); }
  CountWaiter posted;

 private:
  const std::shared_ptr<Dispatcher> inner_;
};

}  // namespace pelmorant::testing
