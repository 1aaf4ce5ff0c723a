#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/update/UpdatePackages.h"
#include "model/core/Executor.h"
#include "model/core/Mutex.h"
#include "model/update/SemanticVersion.h"
#include "model/update/UpdateFeed.h"
#include "platform/net/HttpClient.h"
#include "viewmodels/services/IUpdater.h"

namespace pelmorant {

// Where an installed copy gets its updates from and where it puts them.
struct UpdaterSettings {
  // The release feed's address; empty when the build has none.
  std::string FeedUrl;
  // The running version.
  std::string CurrentVersion;
  // The running program and the prefix an installed copy runs from below.
  std::filesystem::path Program;
  std::filesystem::path InstallPrefix;
  // The program that runs the update hook once this process has ended: normally Program.
  std::filesystem::path HookProgram;
  // Where downloaded packages wait: the default data folder's "packages".
  std::filesystem::path PackagesFolder;
  // The process whose end the hook waits for: this one.
  std::int32_t WaitFor = 0;
  // Whether this user can write to a folder.
  std::function<bool(const std::filesystem::path&)> CanWrite;

  // The settings of the running program, installed as the camera installation sees it.
  static UpdaterSettings ForThisProgram(std::string feedUrl, std::string currentVersion);
};

// Keeps an installed copy current from its release feed: a check reads the feed, a download
// fetches the newest release's archive verified by its SHA-256 digest into the packages folder,
// and at exit the update hook applies it once this process has ended.
class Updater final : public IUpdater {
 public:
  // An updater, or none with the reason, and the line the caller logs. Never throws.
  static std::pair<std::shared_ptr<Updater>, std::string> Create(UpdaterSettings settings,
                                                                 std::shared_ptr<const HttpClient> client,
                                                                 IExecutor& pool);

  // A package already downloaded comes back without asking the feed.
  Task<std::optional<std::string>> CheckAsync() override;
  Task<> DownloadAsync() override;

  // Starts the update hook, detached, when a downloaded update waits; true when it did. With
  // `restart` the hook starts the new program with `arguments` afterwards.
  bool ApplyAtExit(bool restart, const std::vector<std::string>& arguments);

  // The arguments a restarted program gets: those of this run without "--minimized".
  static std::vector<std::string> RestartArguments(const std::vector<std::string>& arguments);

 private:
  Updater(UpdaterSettings settings, SemanticVersion current, std::shared_ptr<const HttpClient> client, IExecutor& pool);

  std::vector<UpdateRelease> ReadFeed() const;

  const UpdaterSettings settings_;
  const SemanticVersion current_;
  const std::shared_ptr<const HttpClient> client_;
  IExecutor& pool_;
  const UpdatePackages packages_;
  Mutex mutex_;
  std::optional<UpdateRelease> found_ GUARDED_BY(mutex_);    // the last check's newer release
  std::optional<UpdateRelease> pending_ GUARDED_BY(mutex_);  // downloaded and verified
  bool pendingLooked_ GUARDED_BY(mutex_) = false;            // the packages folder was read
};

}  // namespace pelmorant
