#pragma once

#include <QWindow>

#include "Pelmorant.App/ink/ScreenInkWindow.h"

namespace pelmorant {

class MainWindow;

// The window's place for Screen Ink: its frame and client origin in screen pixels (the screen's
// origin is the same in both units, the rest scales by the window's pixel ratio), its ratio, and
// whether it is shown, minimised and active (it or a window it owns has the keyboard).
ScreenInkMainWindow InkPlaceOf(const QWindow& window);

// Keeps Screen Ink's windows told of the main window, so that its present panel stays clickable
// through them while it is in front: the panel as the window publishes it, and the window's place
// whenever it moves, resizes, shows, hides, minimises or is activated. UI thread, once.
void LinkMainWindowToScreenInk(MainWindow& window);

}  // namespace pelmorant
