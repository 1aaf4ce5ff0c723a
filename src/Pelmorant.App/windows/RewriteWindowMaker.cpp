#include "Pelmorant.App/windows/RewriteWindowMaker.h"

#include <QTimer>
#include <exception>
#include <utility>

namespace pelmorant {

RewriteWindowMaker::RewriteWindowMaker(QQmlEngine& engine, RewriteWindow::Setup setup)
    : engine_(engine), setup_(std::move(setup)) {}

RewriteWindowMaker::~RewriteWindowMaker() { delete ahead_.data(); }

RewriteWindow* RewriteWindowMaker::Show(std::shared_ptr<RewriteWindowModel> model) {
  RewriteServices& services = model->Services();
  RewriteWindow* window = ahead_.data();
  ahead_.clear();
  if (window) {
    window->Open(std::move(model));
  } else {
    window = RewriteWindow::Show(engine_, std::move(model), setup_);
  }
  QObject::connect(window, &QObject::destroyed, &queue_, [this, &services] {
    QTimer::singleShot(0, &queue_, [this, &services] {
      try {
        MakeAhead(services);
      } catch (const std::exception&) {
        // The next opening makes its window itself, and reports why it cannot.
      }
    });
  });
  return window;
}

void RewriteWindowMaker::MakeAhead(RewriteServices& services) {
  if (ahead_) return;
  // A stand-in with an empty text: the body and the prompt buttons are made with the window.
  ahead_ = RewriteWindow::MakeAhead(
      engine_, RewriteWindowModel::Make(services, RewriteSession{}, std::nullopt, std::nullopt, false), setup_);
}

}  // namespace pelmorant
