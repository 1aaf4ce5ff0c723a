#pragma once

class QQmlEngine;

namespace pelmorant {

// Makes the module "Pelmorant.Controls" (Skin, AppDialog, FilePickerDialog) importable in
// `engine`'s markup.
void RegisterControls(QQmlEngine& engine);

}  // namespace pelmorant
