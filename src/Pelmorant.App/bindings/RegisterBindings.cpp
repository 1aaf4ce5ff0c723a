#include "Pelmorant.App/bindings/RegisterBindings.h"

#include <QQmlEngine>

#include "Pelmorant.App/bindings/PictureProvider.h"

// Made by the build from the module's types (qt_add_qml_module).
void qml_register_types_Pelmorant_Bindings();

namespace pelmorant {

void RegisterBindings(QQmlEngine& engine, std::function<void(const std::string&)> log) {
  static const bool registered = (qml_register_types_Pelmorant_Bindings(), true);
  (void)registered;
  // The module's files are built into the program under this folder of its resources.
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  engine.addImageProvider(QString::fromLatin1(PictureProvider::kName), new PictureProvider(std::move(log)));
}

}  // namespace pelmorant
