#include "Pelmorant.App/controls/RegisterControls.h"

#include <QQmlEngine>

// Made by the build from the module's types (qt_add_qml_module).
void qml_register_types_Pelmorant_Controls();

namespace pelmorant {

void RegisterControls(QQmlEngine& engine) {
  static const bool registered = (qml_register_types_Pelmorant_Controls(), true);
  (void)registered;
  // The module's files are built into the program under this folder of its resources.
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

}  // namespace pelmorant
