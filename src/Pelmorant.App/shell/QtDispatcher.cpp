/*
 * Queues each function on the event loop of the thread that made the dispatcher, even when posted
 * from that thread, so it runs after Post returns.
 */
#include "Pelmorant.App/shell/QtDispatcher.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace pelmorant {

QtDispatcher::QtDispatcher() : context_(std::make_unique<QObject>()) {}

QtDispatcher::~QtDispatcher() = default;

void QtDispatcher::Post(std::function<void()> work) {
  QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

bool QtDispatcher::HasThreadAccess() const { return QThread::currentThread() == context_->thread(); }

}  // namespace pelmorant
