#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "model/core/Executor.h"

namespace pelmorant {

// The UI thread's dispatcher as every other part of the program sees it: each posted piece of
// work runs inside a catch, and what it throws goes to `report` instead of through the event
// loop, so a failing post never ends the program and later posts still run.
class ReportingDispatcher final : public Dispatcher {
 public:
  using Report = std::function<void(std::exception_ptr)>;

  ReportingDispatcher(std::shared_ptr<Dispatcher> inner, Report report)
      : inner_(std::move(inner)), report_(std::move(report)) {}

  void Post(std::function<void()> work) override {
    inner_->Post([work = std::move(work), report = report_] {
      try {
        work();
      } catch (...) {
        report(std::current_exception());
      }
    });
  }
  bool HasThreadAccess() const override { return inner_->HasThreadAccess(); }

 private:
  const std::shared_ptr<Dispatcher> inner_;
  const Report report_;
};

}  // namespace pelmorant
