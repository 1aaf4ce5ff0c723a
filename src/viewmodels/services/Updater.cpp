/*
 * Finds, downloads and hands over updates in three steps that share two releases under one mutex.
 * A check stores the newest release of the feed in found_, a download fetches that release and
 * moves it to pending_, and ApplyAtExit starts the hook for pending_. Create decides beforehand
 * whether this copy can update at all. Network and file work runs on the pool and outside the
 * lock, which is held only to copy or replace the shared values.
 */
#include "viewmodels/services/Updater.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>

#include "engine/install/CameraInstall.h"
#include "engine/update/UpdateHook.h"
#include "model/data/AppDataFolder.h"
#include "platform/core/KnownFolders.h"
#include "platform/files/Files.h"
#include "platform/process/Programs.h"

namespace pelmorant {
namespace {

// A feed larger than this is refused rather than read into memory.
constexpr std::size_t kFeedLimitBytes = 1 << 20;

std::string FeedTail(const std::string& feedUrl) { return " (feed " + feedUrl + ")."; }

}  // namespace

UpdaterSettings UpdaterSettings::ForThisProgram(std::string feedUrl, std::string currentVersion) {
  const CameraInstallLocations install = CameraInstallLocations::ForThisProgram();
  return UpdaterSettings{.FeedUrl = std::move(feedUrl),
                         .CurrentVersion = std::move(currentVersion),
                         .Program = install.Program,
                         .InstallPrefix = install.InstallPrefix,
                         .HookProgram = install.Program,
                         .PackagesFolder = AppDataFolder::Default() / "packages",
                         .WaitFor = CurrentProcessId(),
                         .CanWrite = CanWriteTo};
}

std::pair<std::shared_ptr<Updater>, std::string> Updater::Create(UpdaterSettings settings,
                                                                 std::shared_ptr<const HttpClient> client,
                                                                 IExecutor& pool) {
  // Copied because settings is moved into the updater before the last message is built.
  const std::string feed = settings.FeedUrl;
  if (feed.empty()) return {nullptr, "Updates off: this build has no update feed."};
  // Anything thrown by the checks becomes an "Updates off" reason, including the call of an empty
  // CanWrite.
  try {
    if (!IsSecureOrLoopback(feed))
      return {nullptr, "Updates off: the update feed is not an https address" + FeedTail(feed)};
    const std::optional<SemanticVersion> current = SemanticVersion::Parse(settings.CurrentVersion);
    if (!current) {
      return {nullptr, "Updates off: this build's version " + settings.CurrentVersion + " is not a semantic version" +
                           FeedTail(feed)};
    }
    if (!RunsFromBelow(settings.Program, settings.InstallPrefix)) {
      return {nullptr, "Updates off: not an installed copy" + FeedTail(feed)};
    }
    if (!settings.CanWrite(settings.InstallPrefix)) {
      return {nullptr, "Updates off: this user cannot write to the installation folder " +
                           settings.InstallPrefix.string() + FeedTail(feed)};
    }
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<Updater> updater(new Updater(std::move(settings), *current, std::move(client), pool));
    return {updater, "Updates on: feed " + feed + ", installed " + current->Text() + "."};
  } catch (const std::exception& error) {
    return {nullptr, "Updates off: " + std::string(error.what()) + FeedTail(feed)};
  }
}

// packages_ is built from settings_, not from the moved-from parameter, so settings_ has to stay
// declared before it.
Updater::Updater(UpdaterSettings settings, SemanticVersion current, std::shared_ptr<const HttpClient> client,
                 IExecutor& pool)
    : settings_(std::move(settings)),
      current_(std::move(current)),
      client_(std::move(client)),
      pool_(pool),
      packages_(settings_.PackagesFolder) {}

std::vector<UpdateRelease> Updater::ReadFeed() const {
  const std::unique_ptr<HttpResponse> response = client_->Get(settings_.FeedUrl);
  if (!response->IsSuccess()) {
    throw std::runtime_error("The update feed answered " + std::to_string(response->StatusCode()) +
                             (response->ReasonPhrase().empty() ? "" : " " + response->ReasonPhrase()) + ".");
  }
  std::string text;
  std::array<std::byte, 65536> buffer;
  while (const std::size_t count = response->Read(buffer)) {
    // Tested before appending, so the text never grows past the limit: 16 full buffers of 65536
    // bytes make exactly 1048576 and pass, one byte more throws.
    if (text.size() + count > kFeedLimitBytes) throw std::runtime_error("The update feed is too large.");
    text.append(reinterpret_cast<const char*>(buffer.data()), count);
  }
  return UpdateFeed::Parse(std::move(text));
}

Task<std::optional<std::string>> Updater::CheckAsync() {
  // Everything after this runs on the pool, since reading the folder and the feed blocks.
  co_await ResumeOn(pool_);
  bool look = false;
  {
    const MutexLock lock(mutex_);
    // Once an update waits, later checks answer from memory and do not touch the feed.
    if (pending_) co_return pending_->Version;
    look = !pendingLooked_;
    // Set under the lock before the folder is read, so of several simultaneous checks only one
    // reads it.
    pendingLooked_ = true;
  }
  if (look) {
    if (std::optional<UpdateRelease> pending = packages_.Pending(current_)) {
      const MutexLock lock(mutex_);
      pending_ = std::move(pending);
      co_return pending_->Version;
    }
  }
  // The feed is read before the lock is taken, so a slow server does not hold up other calls. If
  // reading throws, found_ keeps its earlier value.
  std::optional<UpdateRelease> newest = UpdateFeed::Newest(ReadFeed(), current_);
  const MutexLock lock(mutex_);
  // Replaced even when nothing newer was found, which turns a following download into a no-op.
  found_ = std::move(newest);
  co_return found_ ? std::optional<std::string>(found_->Version) : std::nullopt;
}

Task<> Updater::DownloadAsync() {
  std::optional<UpdateRelease> release;
  {
    // The copy lets the lock go before the co_await below, which may resume on another thread; a
    // mutex must be unlocked by the thread that locked it.
    const MutexLock lock(mutex_);
    release = found_;
  }
  // Also the way out when the first check returned a package already on disk: that sets pending_
  // and leaves found_ empty.
  if (!release) co_return;
  // The archive's address comes from the feed's content, so it gets its own test besides the one
  // Create made of the feed address.
  if (!IsSecureOrLoopback(release->Archive)) {
    throw std::runtime_error("The update's archive is not at an https address: " + release->Archive);
  }
  co_await ResumeOn(pool_);
  const Result<> downloaded = packages_.Download(*release, *client_, {});
  if (!downloaded.Ok()) throw std::runtime_error(*downloaded.Error());
  const MutexLock lock(mutex_);
  // Reached only after a successful download, so a failed one leaves the previous pending_ in
  // place.
  pending_ = std::move(release);
}

bool Updater::ApplyAtExit(bool restart, const std::vector<std::string>& arguments) {
  std::optional<UpdateRelease> pending;
  {
    const MutexLock lock(mutex_);
    pending = pending_;
  }
  if (!pending) return false;
  const UpdateHook::Request request{.WaitFor = settings_.WaitFor,
                                    .Archive = packages_.ArchiveFor(*pending),
                                    .Sha256 = pending->Sha256,
                                    .Prefix = settings_.InstallPrefix,
                                    .Restart = restart ? std::optional(settings_.Program) : std::nullopt,
                                    .RestartArguments = arguments};
  StartDetachedProgram(settings_.HookProgram, request.CommandLine(), KnownFolders::Home());
  return true;
}

std::vector<std::string> Updater::RestartArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept;
  // Only an exact match is dropped, and the order stays: {"--minimized", "a", "b"} gives {"a",
  // "b"}.
  std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(kept),
               [](const std::string& argument) { return argument != "--minimized"; });
  return kept;
}

}  // namespace pelmorant
