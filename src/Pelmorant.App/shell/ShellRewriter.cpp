/*
 * Builds the rewrite feature from the bottom up on first use: the HTTP client, the language-model
 * server, the text engine and rewriter, the window maker, and last the selection rewriter that
 * joins them. Later pieces are handed references or raw pointers to earlier ones, so both the
 * order of making and the order of letting go matter. The closing steps act on what exists and
 * make nothing themselves.
 */
#include "Pelmorant.App/shell/ShellRewriter.h"

#include <utility>

#include "Pelmorant.App/windows/RewriteWindowMaker.h"
#include "engine/text/FocusedField.h"
#include "engine/text/ForegroundWindow.h"
#include "engine/text/LlamaJob.h"
#include "engine/text/LlamaServer.h"
#include "engine/text/LlamaTextEngine.h"
#include "engine/text/TextPaster.h"
#include "model/rewrite/TextRewriter.h"
#include "model/time/Clock.h"
#include "platform/net/HttpClient.h"
#include "platform/process/Programs.h"
#include "viewmodels/text/SelectionRewriter.h"

namespace pelmorant {

ShellRewriter::ShellRewriter(Setup setup) : setup_(std::move(setup)) {}

// The selection rewriter closes its window first, then the window maker goes while the services
// its window uses still exist. The remaining members follow in reverse order of declaration.
ShellRewriter::~ShellRewriter() {
  if (selection_) selection_->CloseWindow();
  windows_.reset();
}

std::shared_ptr<const HttpClient> ShellRewriter::Client() {
  // The server answers once its whole reply is written: no overall time-out.
  if (!client_) client_ = std::make_shared<const HttpClient>();
  return client_;
}

void ShellRewriter::StopServer() {
  if (server_) server_->Stop();
}

LlamaServer& ShellRewriter::TextServer() {
  if (!server_) {
    server_ = std::make_unique<LlamaServer>(
        *setup_.Catalog, setup_.DataFolder, *Client(), true,
        LlamaServerSettings{
            .Log = setup_.Log,
            .Started = [log = setup_.Log](const ChildProcess& process) { LlamaJob::Assign(process, log); },
            .Pool = setup_.Pool});
  }
  return *server_;
}

SelectionRewriter& ShellRewriter::Rewriter() {
  // selection_ is set last, so once it is there, everything made below is there too.
  if (selection_) return *selection_;
  // The server is made through Client(), so client_ is set whenever there is a server; the next
  // line dereferences it unchecked.
  LlamaServer& server = TextServer();
  engine_ = std::make_unique<LlamaTextEngine>(*client_, server, std::make_shared<SystemClock>(), setup_.Pool);
  rewriter_ = std::make_unique<TextRewriter>(*engine_);
  foreground_ = std::make_unique<ForegroundWindow>();
  focus_ = std::make_unique<FocusedField>(*setup_.Pool);
  RewriteServices services{
      *rewriter_,          setup_.Paster(),        *foreground_,
      *setup_.Ui,          *setup_.Pool,           [focus = focus_.get()] { return focus->Query(); },
      setup_.Log,          setup_.ShowError,       setup_.Blocked,
      setup_.OpenSettings, setup_.CurrentSettings, setup_.SaveSettings,
      setup_.ModelName,    CurrentProcessId()};
  windows_ = std::make_unique<RewriteWindowMaker>(
      *setup_.Engine,
      RewriteWindow::Setup{.Icon = setup_.Icon, .Activate = [foreground = foreground_.get()](std::uint32_t window) {
                             foreground->Activate(window);
                           }});
  // The callback keeps a raw pointer to the window maker, which therefore has to be made before
  // this.
  selection_ = std::make_unique<SelectionRewriter>(
      std::move(services),
      [windows = windows_.get()](const std::shared_ptr<RewriteWindowModel>& model) { windows->Show(model); });
  return *selection_;
}

Task<> ShellRewriter::CloseWindowAsync() {
  // When Rewriter() was never called this ends at once, without having a paster made just to wait
  // for it.
  if (!selection_) co_return;
  selection_->CloseWindow();
  co_await setup_.Paster().WaitForQueueAsync();
}

void ShellRewriter::DisposeServer() {
  if (server_) server_->Dispose();
}

}  // namespace pelmorant
