#include "Pelmorant.App/windows/RegisterWindows.h"

// Made by the build from the module's types (qt_add_qml_module).
void qml_register_types_Pelmorant_Windows();

namespace pelmorant {

void RegisterWindows() {
  static const bool registered = (qml_register_types_Pelmorant_Windows(), true);
  (void)registered;
}

}  // namespace pelmorant
