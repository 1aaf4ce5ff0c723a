#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/addons/AddOn.h"
#include "model/addons/AddOnManifest.h"
#include "model/addons/FolderAddOnStore.h"
#include "model/addons/HttpAddOnDownloads.h"
#include "support/LocalHttpServer.h"
#include "support/Sha256Text.h"
#include "viewmodels/addons/AddOns.h"

namespace pelmorant::testing {

// One file of a test add-on: its path in the add-on and its bytes.
struct SiteFile {
  std::string Path;
  std::string Content;
};

// An add-on site on 127.0.0.1 serving add-ons made by the test, with their manifest records
// (real sizes and digests). Add everything, serve any file differently through Server(), then
// Start().
class AddOnSite {
 public:
  // Adds the add-on to the manifest and, unless `serve` is false, serves each file whole.
  AddOn Add(std::string id, std::string name, std::string version, const std::vector<SiteFile>& files,
            bool serve = true) {
    auto records = std::make_shared<std::vector<AddOnFile>>();
    for (const SiteFile& file : files) {
      records->push_back({file.Path, static_cast<std::int64_t>(file.Content.size()), Sha256Text(file.Content)});
    }
    const AddOn addOn = AddOnManifest::Checked(AddOn{std::move(id), std::move(name), std::move(version), records});
    if (serve) {
      for (const SiteFile& file : files) server_.Serve(Route(addOn, file.Path), Keep(file.Content));
    }
    addOns_.push_back(addOn);
    return addOn;
  }

  // The server's path of an add-on's file.
  static std::string Route(const AddOn& addOn, const std::string& path) {
    return "/addons/" + addOn.Id + "/" + addOn.Version + "/" + path;
  }

  // A copy of `content` that lives as long as the site (the server's routes keep references).
  const std::string& Keep(std::string content) { return contents_.emplace_back(std::move(content)); }

  LocalHttpServer& Server() { return server_; }
  void Start() { server_.Start(); }
  // The site's base address, with its trailing "/".
  std::string Address() const { return server_.Url("/"); }
  const std::vector<AddOn>& AddOns() const { return addOns_; }

  // A catalogue of `addOns` (the site's by default) stored in `root`, downloading from `address`
  // (the site's by default) with a stall time-out of 1 s, its log lines added to `log`.
  std::shared_ptr<pelmorant::AddOns> Catalogue(const std::filesystem::path& root, std::shared_ptr<Dispatcher> ui,
                                               std::shared_ptr<IExecutor> pool, std::vector<std::string>& log,
                                               std::optional<std::string> address = std::nullopt,
                                               std::optional<std::vector<AddOn>> addOns = std::nullopt) const {
    HttpClientOptions options;
    options.StallTimeout = std::chrono::seconds(1);
    auto catalogue = std::make_shared<pelmorant::AddOns>(
        addOns.value_or(addOns_), std::make_shared<FolderAddOnStore>(root),
        std::make_shared<HttpAddOnDownloads>(std::make_shared<const HttpClient>(options),
                                             HttpAddOnDownloads::BaseAddress(address.value_or(Address()))),
        std::move(ui), std::move(pool));
    catalogue->SetLog([&log](const std::string& line) { log.push_back(line); });
    return catalogue;
  }

 private:
  std::deque<std::string> contents_;
  std::vector<AddOn> addOns_;
  LocalHttpServer server_;
};

}  // namespace pelmorant::testing
