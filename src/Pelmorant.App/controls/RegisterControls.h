#pragma once

class QQmlEngine;

namespace pelmorant {

// Makes the module "Pelmorant.Controls" (Skin, AppDialog, FilePickerDialog, the small controls,
// the rail and the "glyph" icons) importable in `engine`'s markup.
void RegisterControls(QQmlEngine& engine);

}  // namespace pelmorant
