#include "Pelmorant.App/shell/SavedTextPaste.h"

#include <optional>
#include <string>

#include "engine/text/TextPaster.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

namespace {

// The paste reports its own failure: its result is not needed here.
Task<> Finish(Task<bool> paste) { co_await std::move(paste); }

}  // namespace

void PasteSavedText(std::int32_t number, const std::weak_ptr<MainViewModel>& viewModel, TextPaster& paster,
                    std::shared_ptr<Dispatcher> ui, const std::atomic<int>* quitting) {
  const std::shared_ptr<MainViewModel> model = viewModel.lock();
  if (!model || quitting->load() != 0) return;
  if (number != 0) {
    const std::optional<std::string> text = model->TakeText(number);
    if (text) StartDetached(Finish(paster.Paste(*text)), [](std::exception_ptr) {});
    return;
  }
  const std::optional<MainViewModel::TakenText> next = model->TakeNextText();
  if (!next) return;
  // On the paster's thread: back to the UI thread, where the same slot becomes next again.
  auto notPasted = [ui = std::move(ui), quitting, viewModel, slot = next->Number] {
    ui->Post([quitting, viewModel, slot] {
      if (quitting->load() != 0) return;
      if (const std::shared_ptr<MainViewModel> model = viewModel.lock()) model->NextTextNotPasted(slot);
    });
  };
  StartDetached(Finish(paster.Paste(next->Text, std::move(notPasted))), [](std::exception_ptr) {});
}

}  // namespace pelmorant
