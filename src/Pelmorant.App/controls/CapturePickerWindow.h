#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/screen/CaptureThumbnails.h"
#include "model/core/Executor.h"

class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace pelmorant {

class CapturePickerViewModel;

// The window in which the user picks the display, window or part of a screen to record or share
// (CapturePickerWindow.qml). It writes the choice into the picker's view model and closes itself
// once the pick is complete, whoever completed it; closing it any other way cancels. Its tiles'
// pictures are taken once a second on the pool. On the UI thread.
class CapturePickerWindow {
 public:
  using Log = std::function<void(const std::string&)>;
  using TakeThumbnail = std::function<std::optional<CaptureThumbnail>(const CaptureCandidate&)>;

  // Opens the window over `owner`'s screen (the primary screen without an owner) and returns at
  // once with it; the window deletes itself after it closed. The caller awaits the view model's
  // choice.
  static QQuickWindow* Show(QQmlEngine& engine, std::shared_ptr<CapturePickerViewModel> picker, QWindow* owner,
                            std::shared_ptr<Dispatcher> ui, std::shared_ptr<IExecutor> pool, Log log,
                            TakeThumbnail take = &CaptureThumbnails::Take);
};

}  // namespace pelmorant
