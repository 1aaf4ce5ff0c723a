/*
 * Builds the window lazily over the first model, which is passed by copy because Open still needs
 * it, then reuses that window for later models.
 */
#include "Pelmorant.App/windows/RewriteWindowMaker.h"

#include <utility>

namespace pelmorant {

RewriteWindowMaker::RewriteWindowMaker(QQmlEngine& engine, RewriteWindow::Setup setup)
    : engine_(engine), setup_(std::move(setup)) {}

RewriteWindow* RewriteWindowMaker::Show(std::shared_ptr<RewriteWindowModel> model) {
  if (!window_) window_ = RewriteWindow::MakeKept(engine_, model, setup_);
  window_->Open(std::move(model));
  return window_.get();
}

}  // namespace pelmorant
