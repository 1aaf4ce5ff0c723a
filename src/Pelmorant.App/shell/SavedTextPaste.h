#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "model/core/Executor.h"

namespace pelmorant {

class MainViewModel;
class TextPaster;

// Pastes saved text `number` (1 to 10), or the next text in turn for 0, into the app in front
// through `paster`; a failed paste of the next text posts back to `ui` that the same slot stays
// next (nothing once the program quits or the view model is gone). On the UI thread.
void PasteSavedText(std::int32_t number, const std::weak_ptr<MainViewModel>& viewModel, TextPaster& paster,
                    std::shared_ptr<Dispatcher> ui, const std::atomic<int>* quitting);

}  // namespace pelmorant
