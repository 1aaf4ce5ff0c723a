#pragma once

#include <memory>

#include "engine/bubble/BubbleWindow.h"

namespace pelmorant {

class Dispatcher;

// The Bubble's menu as a Qt menu at the pointer: shown on the UI thread (through `ui`), its
// choice handed back to the Bubble.
BubbleWindow::MenuPresenter QtBubbleMenu(std::shared_ptr<Dispatcher> ui);

}  // namespace pelmorant
