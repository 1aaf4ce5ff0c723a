#pragma once

#include <memory>

#include "Pelmorant.App/windows/RewriteWindow.h"

class QQmlEngine;

namespace pelmorant {

// Opens the rewrite windows of one rewriter in one QML engine, all in one kept window: the
// window has over a hundred elements, and making them and their first picture is most of what
// opening costs. The window is made at the first opening; after each closing it hides and, once
// the UI thread is idle, shows what a new window would, so the hotkey's next window shows at once
// and only what differs is drawn anew. UI thread only; to be destroyed before the engine.
class RewriteWindowMaker {
 public:
  RewriteWindowMaker(QQmlEngine& engine, RewriteWindow::Setup setup);
  RewriteWindowMaker(const RewriteWindowMaker&) = delete;
  RewriteWindowMaker& operator=(const RewriteWindowMaker&) = delete;

  // Shows the window of `model` in the kept window, made now when there is none.
  RewriteWindow* Show(std::shared_ptr<RewriteWindowModel> model);
  // The kept window is made and hidden, waiting for the next opening.
  bool HasWindowWaiting() const { return window_ && !window_->IsOpen(); }

 private:
  QQmlEngine& engine_;
  const RewriteWindow::Setup setup_;
  std::unique_ptr<RewriteWindow> window_;
};

}  // namespace pelmorant
