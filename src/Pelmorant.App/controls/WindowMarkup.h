#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class QQuickWindow;

namespace pelmorant {

// Takes the value of one markup signal that carries a `var` ("finished", "chosen"), as a plain
// value (a script value such as an array becomes the value it holds).
class MarkupOutcome final : public QObject {
  Q_OBJECT

 public:
  explicit MarkupOutcome(std::function<void(const QVariant&)> take) : take_(std::move(take)) {}

 public slots:
  void Take(const QVariant& value) {
    take_(value.userType() == qMetaTypeId<QJSValue>() ? value.value<QJSValue>().toVariant() : value);
  }

 private:
  std::function<void(const QVariant&)> take_;
};

// Deletes a markup object through the event loop, as objects that may be inside a signal must be.
struct DeleteMarkupLater {
  void operator()(QObject* object) const;
};
using MarkupObject = std::unique_ptr<QObject, DeleteMarkupLater>;

// Makes `file` of the module "Pelmorant.Controls" in the engine of `window` (made by markup),
// on its content item, with `properties`; its signal `signal` (a SIGNAL() text) goes to
// `outcome`. Throws std::invalid_argument when the window has no engine, std::runtime_error
// when the markup does not load.
MarkupObject CreateOverWindow(QQuickWindow& window, const char* file, const QVariantMap& properties, const char* signal,
                              MarkupOutcome& outcome);

}  // namespace pelmorant
