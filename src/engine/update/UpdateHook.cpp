#include "engine/update/UpdateHook.h"

#include <cstdio>
#include <string_view>

#include "engine/update/UpdatePackages.h"
#include "model/text/AsciiCase.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/PlatformError.h"
#include "platform/crypto/Sha256.h"
#include "platform/process/Programs.h"
#include "platform/process/RunningProcess.h"
#include "platform/zip/ZipReader.h"

namespace pelmorant::UpdateHook {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRestartArgument = "--restart";

// Every file below `staging`, relative to it.
std::vector<fs::path> StagedFiles(const fs::path& staging) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(staging)) {
    if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(staging));
  }
  return files;
}

void Report(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

std::vector<std::string> Request::CommandLine() const {
  std::vector<std::string> line{Argument, std::to_string(WaitFor), Archive.string(), Sha256, Prefix.string()};
  if (Restart) {
    line.emplace_back(kRestartArgument);
    line.push_back(Restart->string());
    line.insert(line.end(), RestartArguments.begin(), RestartArguments.end());
  }
  return line;
}

std::optional<Request> Request::Parse(std::span<const std::string> arguments) {
  if (arguments.size() < 4 || (arguments.size() > 4 && (arguments[4] != kRestartArgument || arguments.size() < 6))) {
    return std::nullopt;
  }
  Request request;
  try {
    std::size_t used = 0;
    request.WaitFor = std::stoi(arguments[0], &used);
    if (used != arguments[0].size() || request.WaitFor <= 0) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  request.Archive = arguments[1];
  request.Sha256 = arguments[2];
  request.Prefix = arguments[3];
  if (arguments.size() > 4) {
    request.Restart = arguments[5];
    request.RestartArguments.assign(arguments.begin() + 6, arguments.end());
  }
  return request;
}

Result<> Apply(const fs::path& archive, const std::string& sha256, const fs::path& prefix) {
  const fs::path staging = prefix / ".pelmorant-update";
  std::error_code ignored;
  bool renaming = false;
  try {
    if (!EqualsIgnoringAsciiCase(Sha256OfFile(archive), sha256)) {
      return Result<>::Fail("The update was not applied: its package does not have the digest it was downloaded with.");
    }
    fs::remove_all(staging);
    fs::create_directories(staging);
    ZipReader(archive).ExtractTo(staging);
    const std::vector<fs::path> files = StagedFiles(staging);
    renaming = true;
    for (const fs::path& file : files) {
      fs::create_directories((prefix / file).parent_path());
      fs::rename(staging / file, prefix / file);
    }
    fs::remove_all(staging, ignored);
    return Result<>::Success();
  } catch (const std::exception& error) {
    fs::remove_all(staging, ignored);
    return Result<>::Fail(
        std::string(renaming ? "The update was applied only in part: " : "The update was not applied: ") +
        error.what());
  }
}

int Run(std::span<const std::string> arguments) {
  const std::optional<Request> request = Request::Parse(arguments);
  if (!request) {
    Report("Usage: pelmorant --apply-update PID ARCHIVE SHA256 PREFIX [--restart PROGRAM [ARGUMENTS...]]");
    return 2;
  }
  if (const std::optional<RunningProcess> running = RunningProcess::Open(request->WaitFor)) running->WaitForEnd();
  const Result<> applied = Apply(request->Archive, request->Sha256, request->Prefix);
  if (applied.Ok()) {
    UpdatePackages(request->Archive.parent_path()).Remove();
  } else {
    Report(*applied.Error());
  }
  if (request->Restart) {
    try {
      StartDetachedProgram(*request->Restart, request->RestartArguments, KnownFolders::Home());
    } catch (const PlatformError& error) {
      Report(std::string("The program did not restart after the update: ") + error.what());
    }
  }
  return applied.Ok() ? 0 : 1;
}

}  // namespace pelmorant::UpdateHook
