#include "model/models/ModelDownloader.h"

#include <algorithm>
#include <optional>
#include <string>

#include "model/core/Cancellation.h"
#include "model/models/StreamToFile.h"
#include "platform/core/FileWriter.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

bool SameDigest(const std::string& a, const std::string& b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::string ConnectionFailure(const ModelFile& file, const std::string& message) {
  return "Couldn't download " + file.Name + ": check the connection and try again. (" + message + ")";
}

// Streams the body into the ".part" file while hashing it; moves the file into place when
// the digest matches. The ".part" file stays locked until it has been moved or deleted, so
// a second download of the same file can neither cut it short nor take it over.
Result<fs::path> StreamIntoPlace(const ModelFile& file, HttpResponse& response, FileWriter& part,
                                 const fs::path& partPath, const DownloadProgress& progress,
                                 const std::stop_token& cancel) {
  const std::int64_t total = response.ContentLength().value_or(file.Size);
  const StreamedFile streamed = StreamToFile(
      response, part, file.Size,
      [&](std::int64_t done) {
        if (progress) progress(total > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(total)) : 1.0);
      },
      cancel);
  if (streamed.TooLong || !SameDigest(streamed.Sha256, file.Sha256)) {
    fs::remove(partPath);
    part.Close();
    return Result<fs::path>::Fail("Couldn't download " + file.Name +
                                  ": the file arrived damaged or changed. Try again.");
  }
  fs::rename(partPath, file.Path);
  part.Close();
  if (progress) progress(1.0);
  return Result<fs::path>::Success(file.Path);
}

}  // namespace

std::int64_t ModelDownloader::Missing(const ModelFile& file) {
  std::error_code ignored;
  return fs::exists(file.Path, ignored) ? 0 : file.Size;
}

Task<Result<fs::path>> ModelDownloader::EnsureAsync(ModelFile file, const HttpClient& client, DownloadProgress progress,
                                                    std::stop_token cancel, IExecutor& pool) {
  std::error_code ignored;
  if (fs::exists(file.Path, ignored)) co_return Result<fs::path>::Success(file.Path);
  co_await ResumeOn(pool);
  co_return Ensure(file, client, progress, cancel);
}

Result<fs::path> ModelDownloader::Ensure(const ModelFile& file, const HttpClient& client,
                                         const DownloadProgress& progress, std::stop_token cancel) {
  std::error_code ignored;
  if (fs::exists(file.Path, ignored)) return Result<fs::path>::Success(file.Path);

  const fs::path partPath = PartPath(file.Path);
  std::optional<FileWriter> part;
  // Deletes the ".part" file only when this call holds it: another download may own it.
  const auto dropPart = [&] {
    if (!part) return;
    fs::remove(partPath, ignored);
    part.reset();
  };
  try {
    fs::create_directories(file.Path.parent_path());
    const auto response = client.Get(file.Url, cancel);
    if (!response->IsSuccess()) {
      const std::string reason = response->ReasonPhrase().empty() ? "" : " " + response->ReasonPhrase();
      return Result<fs::path>::Fail("Couldn't download " + file.Name + ": the server answered " +
                                    std::to_string(response->StatusCode()) + reason + ". Try again later.");
    }
    // Downloads never resume: an earlier ".part" file is written again from its first byte.
    part.emplace(partPath, FileSharing::Exclusive);
    return StreamIntoPlace(file, *response, *part, partPath, progress, cancel);
  } catch (const OperationCanceled&) {
    dropPart();
    throw;
  } catch (const HttpError& error) {
    dropPart();
    ThrowIfCancellationRequested(cancel);
    return Result<fs::path>::Fail(ConnectionFailure(file, error.what()));
  } catch (const PlatformError& error) {
    dropPart();
    return Result<fs::path>::Fail(ConnectionFailure(file, error.what()));
  } catch (const fs::filesystem_error& error) {
    dropPart();
    return Result<fs::path>::Fail(ConnectionFailure(file, error.what()));
  }
}

}  // namespace pelmorant
