/*
 * Assembles the add-on catalogue from its manifest, folder store and HTTP downloads, and ties it
 * to the application's dispatcher and log. The manifest is parsed during construction, so an
 * invalid one leaves by exception and no catalogue is returned.
 */
#include <chrono>
#include <utility>

#include "Pelmorant.App/shell/App.h"
#include "model/addons/AddOnManifest.h"
#include "model/addons/BuiltInAddOnManifest.h"
#include "model/addons/FolderAddOnStore.h"
#include "model/addons/HttpAddOnDownloads.h"
#include "model/text/DocumentText.h"
#include "viewmodels/addons/AddOns.h"

namespace pelmorant {

std::shared_ptr<AddOns> App::NewAddOns(const std::filesystem::path& dataFolder, std::string_view address,
                                       std::shared_ptr<IExecutor> pool) {
  // A server that sends neither headers nor data for this long has stopped answering.
  HttpClientOptions options;
  options.StallTimeout = std::chrono::seconds(30);
  auto addOns =
      std::make_shared<AddOns>(AddOnManifest::Parse(DecodeDocumentText(BuiltInAddOnManifest())),
                               std::make_shared<FolderAddOnStore>(dataFolder / "AddOns"),
                               std::make_shared<HttpAddOnDownloads>(std::make_shared<const HttpClient>(options),
                                                                    HttpAddOnDownloads::BaseAddress(address)),
                               Ui(), std::move(pool));
  // The callback holds a plain pointer to this App, so the App must outlive any logging by the
  // catalogue, whose shared ownership does not extend to it.
  addOns->SetLog([this](const std::string& line) { Log(line); });
  return addOns;
}

}  // namespace pelmorant
