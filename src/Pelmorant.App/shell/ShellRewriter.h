#pragma once

#include <QIcon>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "model/models/TextCatalog.h"
#include "model/rewrite/RewriteBlock.h"
#include "model/settings/RewriteSettings.h"

class QQmlEngine;

namespace pelmorant {

class FocusedField;
class ForegroundWindow;
class HttpClient;
class ITextPaster;
class LlamaServer;
class LlamaTextEngine;
class RewriteWindowMaker;
class SelectionRewriter;
class TextPaster;
class TextRewriter;

// Rewrite with AI in the shell: the language-model server, the text engine and rewriter over it,
// the window in front, the focused-field reader and the selection rewriter, each made on first
// use and kept for the run; the rewriter's windows open in one RewriteWindow in the shell's QML
// engine, made at the first opening and kept hidden between openings.
// UI thread.
class ShellRewriter {
 public:
  struct Setup {
    const TextCatalog* Catalog = nullptr;
    std::filesystem::path DataFolder;
    std::function<void(const std::string&)> Log;
    std::shared_ptr<Dispatcher> Ui;
    std::shared_ptr<IExecutor> Pool;
    QQmlEngine* Engine = nullptr;
    QIcon Icon;
    // The run's one text paster, made on first use.
    std::function<TextPaster&()> Paster;
    // The main window's error bar; callable from any thread.
    std::function<void(const std::string&)> ShowError;
    std::function<RewriteBlock()> Blocked;
    std::function<void()> OpenSettings;
    std::function<RewriteSettings()> CurrentSettings;
    std::function<bool(const RewriteSettings&)> SaveSettings;
    std::function<std::optional<std::string>()> ModelName;
  };

  explicit ShellRewriter(Setup setup);
  ~ShellRewriter();
  ShellRewriter(const ShellRewriter&) = delete;
  ShellRewriter& operator=(const ShellRewriter&) = delete;

  // The one selection rewriter, made on first use.
  SelectionRewriter& Rewriter();
  // The one language-model server, made on first use.
  LlamaServer& TextServer();
  // The HTTP client without a time-out that the server and the rewriter's requests use, made on
  // first use; the system check's model downloads share it.
  std::shared_ptr<const HttpClient> Client();
  // Stops the language-model server when it was made (a text model is about to be removed).
  void StopServer();
  // The quit's steps: closes the rewrite window and waits for what the paster has queued; then
  // stops and lets go of the server, when it was made.
  Task<> CloseWindowAsync();
  void DisposeServer();

 private:
  const Setup setup_;
  std::shared_ptr<const HttpClient> client_;
  std::unique_ptr<LlamaServer> server_;
  std::unique_ptr<LlamaTextEngine> engine_;
  std::unique_ptr<TextRewriter> rewriter_;
  std::unique_ptr<ForegroundWindow> foreground_;
  std::unique_ptr<FocusedField> focus_;
  std::unique_ptr<SelectionRewriter> selection_;
  // Destroyed first: its kept window runs on the rewriter's services.
  std::unique_ptr<RewriteWindowMaker> windows_;
};

}  // namespace pelmorant
