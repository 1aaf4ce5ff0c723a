#pragma once

namespace pelmorant {

// Registers the windows' QML module ("Pelmorant.Windows") once per process.
void RegisterWindows();

}  // namespace pelmorant
