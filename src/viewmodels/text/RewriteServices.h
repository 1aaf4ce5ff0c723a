#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/text/IForeground.h"
#include "engine/text/ITextPaster.h"
#include "model/core/Executor.h"
#include "model/rewrite/FocusedBox.h"
#include "model/rewrite/RewriteBlock.h"
#include "model/rewrite/TextRewriter.h"
#include "model/settings/RewriteSettings.h"

namespace pelmorant {

// What the rewrite window and its opener use of the rest of the program. Everything named here
// outlives every rewrite window.
struct RewriteServices {
  TextRewriter& Rewriter;
  ITextPaster& Paster;
  IForeground& Foreground;
  // The window's own thread, and where blocking waits run.
  Dispatcher& Ui;
  IExecutor& Pool;
  // The focused field of the app in front; blocks up to its limit. Callable from any thread.
  std::function<FocusedBox()> ReadFocus;
  // Callable from any thread.
  std::function<void(const std::string&)> Log;
  // The main window's error bar; callable from any thread.
  std::function<void(const std::string&)> ShowError;
  std::function<RewriteBlock()> Blocked;
  std::function<void()> OpenSettings;
  std::function<RewriteSettings()> CurrentSettings;
  // False, storing nothing, when the settings could not be stored.
  std::function<bool(const RewriteSettings&)> SaveSettings;
  std::function<std::optional<std::string>()> ModelName;
  std::int32_t OwnPid = 0;
};

}  // namespace pelmorant
