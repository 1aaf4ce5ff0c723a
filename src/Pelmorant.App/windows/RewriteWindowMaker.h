#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "Pelmorant.App/windows/RewriteWindow.h"

class QQmlEngine;

namespace pelmorant {

// Opens the rewrite windows of one rewriter in one QML engine, keeping the next window made
// ahead: the window has over a hundred elements, and making them is most of what opening costs.
// The next one is made hidden once the shown window has closed and the UI thread is idle, so the
// hotkey's window shows without waiting for them; the first of a run is made when it opens. UI
// thread only; to be destroyed before the engine.
class RewriteWindowMaker {
 public:
  RewriteWindowMaker(QQmlEngine& engine, RewriteWindow::Setup setup);
  ~RewriteWindowMaker();
  RewriteWindowMaker(const RewriteWindowMaker&) = delete;
  RewriteWindowMaker& operator=(const RewriteWindowMaker&) = delete;

  // Shows the window of `model`: the one made ahead when there is one, else a new one.
  RewriteWindow* Show(std::shared_ptr<RewriteWindowModel> model);
  // Makes the next window now, for models over `services`; nothing when one is ready.
  void MakeAhead(RewriteServices& services);
  bool HasWindowAhead() const { return !ahead_.isNull(); }

 private:
  QQmlEngine& engine_;
  const RewriteWindow::Setup setup_;
  QPointer<RewriteWindow> ahead_;
  // The context of the idle work queued for the next window: it goes with the maker.
  QObject queue_;
};

}  // namespace pelmorant
