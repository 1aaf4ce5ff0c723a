#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/core/Task.h"
#include "viewmodels/text/RewriteServices.h"
#include "viewmodels/text/RewriteWindowModel.h"

namespace pelmorant {

// Rewrite with AI on the program's side: the hotkey copies the selection of the app in front,
// reads its focused field and opens the rewrite window on it; the Text tab opens it empty. One
// window at most is open. Runs on the UI thread.
class SelectionRewriter {
 public:
  // Builds, places and shows the window of a new model; the window calls the model's Loaded.
  using ShowWindow = std::function<void(const std::shared_ptr<RewriteWindowModel>&)>;

  SelectionRewriter(RewriteServices services, ShowWindow show);
  ~SelectionRewriter();
  SelectionRewriter(const SelectionRewriter&) = delete;
  SelectionRewriter& operator=(const SelectionRewriter&) = delete;

  // The rewrite hotkey. Never throws.
  Task<void> StartAsync();
  // Opens the window with an empty text, or brings the open one to the front. Never throws.
  void OpenEmpty();
  // The open window's model, or none.
  std::shared_ptr<RewriteWindowModel> Window() const { return window_; }
  bool Starting() const { return starting_; }
  // Closes the open window (at quit).
  void CloseWindow();

  static constexpr const char* kTerminalStatus =
      "Rewrite text cannot copy from a terminal (Ctrl+C would stop the running program), so type or paste the text "
      "here.";
  static constexpr const char* kEmptyStatus = "Type or paste the text here, then Rewrite. The result stays here to copy.";

 private:
  Task<void> Start();
  // The window for a rewrite that cannot run, when one cannot; true when it opened.
  bool OpenBlocked(const std::optional<FrontWindow>& source);
  void Open(std::optional<RewriteSession> session, std::optional<std::string> message,
            std::optional<FrontWindow> source, bool needsModel);
  static std::string CopyLine(const RewriteSession& session, const ITextPaster::Copied& copied, const FocusedBox& box);

  RewriteServices services_;
  const ShowWindow show_;
  std::shared_ptr<RewriteWindowModel> window_;
  bool starting_ = false;
};

}  // namespace pelmorant
