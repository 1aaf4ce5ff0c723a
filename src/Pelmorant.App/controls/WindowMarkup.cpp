/*
 * Loads a component of the controls module into a window's own engine and context, wires its one
 * result signal to the outcome, and gives the caller sole ownership.
 */
#include "Pelmorant.App/controls/WindowMarkup.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <stdexcept>

namespace pelmorant {

void DeleteMarkupLater::operator()(QObject* object) const { object->deleteLater(); }

MarkupObject CreateOverWindow(QQuickWindow& window, const char* file, const QVariantMap& properties, const char* signal,
                              MarkupOutcome& outcome) {
  QQmlEngine* engine = qmlEngine(&window);
  if (!engine) throw std::invalid_argument("The window was not made by markup (window).");
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Pelmorant/Controls/") + QString::fromLatin1(file)));
  QVariantMap withParent = properties;
  // Given as an initial property, the parent is already set when the component's bindings first
  // run.
  withParent.insert(QStringLiteral("parent"), QVariant::fromValue<QObject*>(window.contentItem()));
  QObject* object = component.createWithInitialProperties(withParent, qmlContext(&window));
  if (!object)
    throw std::runtime_error("Could not make " + std::string(file) + ": " + component.errorString().toStdString());
  // Without this the engine's garbage collector could delete an object that the returned pointer
  // still owns.
  QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
  // Connected by signature text, so a mismatch shows only at run time.
  QObject::connect(object, signal, &outcome, SLOT(Take(QVariant)));
  return MarkupObject(object);
}

}  // namespace pelmorant
