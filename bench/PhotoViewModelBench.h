#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "model/core/ManualDispatcher.h"
#include "model/core/Task.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant::bench {

// Serves the UI thread until the task ends; its result.
template <typename T>
T RunOnUi(ManualDispatcher& ui, Task<T> task) {
  std::optional<T> result;
  StartDetached(
      [](Task<T> inner, std::optional<T>& out) -> Task<> { out = co_await std::move(inner); }(std::move(task), result),
      [](std::exception_ptr) { throw std::runtime_error("the photo editor's work failed"); });
  ui.RunUntil([&] { return result.has_value(); });
  return *result;
}

// Serves the UI thread until the view model's tracked work (such as the size estimate) has ended.
inline void SettlePhoto(ManualDispatcher& ui, const std::shared_ptr<PhotoViewModel>& photo) {
  RunOnUi(ui, [](std::shared_ptr<PhotoViewModel> vm) -> Task<bool> {
    co_await vm->PendingWork();
    co_return true;
  }(photo));
}

}  // namespace pelmorant::bench
