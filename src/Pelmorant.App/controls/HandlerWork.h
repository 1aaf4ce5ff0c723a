#pragma once

#include <exception>
#include <memory>
#include <utility>

#include "model/core/Task.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// Runs the work a window handler started to its end; what it did not expect goes to the error bar
// as `what` failing.
inline void StartHandlerWork(const std::shared_ptr<MainViewModel>& viewModel, const char* what, Task<> work) {
  StartDetached(std::move(work),
                [viewModel, what](std::exception_ptr error) { viewModel->ReportUnexpected(what, error); });
}

// The view model's UI dispatcher, kept alive by the view model.
inline std::shared_ptr<Dispatcher> UiOf(const std::shared_ptr<MainViewModel>& viewModel) {
  return std::shared_ptr<Dispatcher>(viewModel, &viewModel->Ui());
}

}  // namespace pelmorant
