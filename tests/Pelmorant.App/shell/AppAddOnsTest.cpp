/*
 * Builds the add-on catalogue through App, once without a download address and once with a local
 * server's, and takes each row through a request, a failed download and a cancel. EnsureAsync
 * opens the prompt and stays pending while DownloadAsync runs; Cancel then settles it. The manual
 * dispatcher has to be run between these steps for the prompt and the results to appear.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/shell/App.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/LocalHttpServer.h"
#include "support/StartedTask.h"
#include "support/TempFolder.h"
#include "viewmodels/addons/AddOns.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::StartedTask;

// The manifest in the sources names placeholders (no sizes, no digests): each add-on is offered,
// and no download can install it, whether this build has a site or not.
TEST(AppAddOnsTest, ThePlaceholderManifestOffersEveryAddOnAndInstallsNone) {
  testing::LocalHttpServer site;
  site.Routes().Get(R"(/addons/.*)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("", "application/octet-stream");
  });
  site.Start();
  const std::string noAddress = "This copy of Pelmorant has no address to download add-ons from.";
  for (const std::string address : {std::string(), site.Url("///")}) {
    SCOPED_TRACE(address.empty() ? "no address" : address);
    const testing::TempFolder data;
    const auto ui = std::make_shared<ManualDispatcher>();
    // Both hooks do nothing: the results are read from the catalogue, not from an error box or a
    // quit.
    App app(ui, {.ShowErrorBox = [](const std::string&) {}, .Quit = [] {}});
    const auto catalogue = app.NewAddOns(data.Path(), address, std::make_shared<ThreadPool>(1, "App add-on pool"));
    std::vector<std::string> ids;
    for (const auto& row : catalogue->Rows()->Items()) ids.push_back(row->AddOn().Id);
    EXPECT_EQ(ids, (std::vector<std::string>{"ai", "face", "pets"}));
    for (const auto& row : catalogue->Rows()->Items()) {
      EXPECT_FALSE(row->IsInstalled());
      // Kept as a started task, not waited for here, because it ends only once the prompt is dealt
      // with further down.
      const StartedTask<AddOnResult> ensured(catalogue->EnsureAsync({row->AddOn().Id}, "A feature", 0));
      // Runs what the request has queued, so that the prompt text is there to be read.
      ui->RunPending();
      EXPECT_EQ(catalogue->PromptText(), "A feature needs a 1 MB download");
      // The download's own task ends without an exception even though nothing is installed; the
      // failure shows as the prompt's message.
      StartedTask<void>(catalogue->DownloadAsync()).Wait(*ui);
      EXPECT_EQ(catalogue->PromptMessage(),
                address.empty() ? noAddress
                                : "The " + row->AddOn().Name +
                                      " download was damaged: it does not match what this version of Pelmorant "
                                      "expects. Try again.");
      // The failed download leaves the request open, and cancelling is what lets the wait on the
      // next line end, with Failed.
      catalogue->Cancel();
      EXPECT_EQ(ensured.Wait(*ui), AddOnResult::Failed);
      EXPECT_FALSE(row->IsInstalled());
      // Checks the store as well as the row, so a folder left behind by the refused download would
      // be noticed.
      EXPECT_FALSE(catalogue->Store().Folder(row->AddOn()));
    }
    // Waited for while the dispatcher and the data folder of this round still exist.
    StartedTask<void>(catalogue->StopAsync()).Wait(*ui);
  }
}

}  // namespace
}  // namespace pelmorant
