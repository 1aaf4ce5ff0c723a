/*
 * Decides from a pid file whether a server of an earlier run is still alive, and kills it with its
 * child processes. A pid alone proves little, since the system reuses numbers, so the program path
 * and the start time must match as well.
 */
#include "engine/text/LlamaLeftover.h"

#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/PlatformError.h"
#include "platform/process/RunningProcess.h"

namespace pelmorant {
namespace {

std::string TrimmedPidText(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

void KillLeftover(const std::filesystem::path& pidFile, const LlamaRuntime& runtime,
                  const std::function<void(const std::string&)>& log) {
  try {
    std::error_code error;
    // A failed lookup also yields false here, so an unreadable folder counts as no file.
    if (!std::filesystem::exists(pidFile, error)) return;
    // Must be read before the file is removed; it is compared with the process's start time below.
    const auto written = std::filesystem::last_write_time(pidFile, error);
    if (error) return;
    std::ifstream in(pidFile, std::ios::binary);
    const std::string text = TrimmedPidText(std::string(std::istreambuf_iterator<char>(in), {}));
    in.close();
    std::filesystem::remove(pidFile, error);
    int pid = 0;
    const auto [end, parsed] = std::from_chars(text.data(), text.data() + text.size(), pid);
    // The whole text must be one number: "12x" stops at the x and is rejected, as is an empty
    // file.
    if (parsed != std::errc() || end != text.data() + text.size()) return;
    const auto server = runtime.ServerPath();
    if (!server) return;
    auto process = RunningProcess::Open(pid);
    if (!process) return;
    const auto program = process->Program();
    const auto started = process->StartedAt();
    // A process that started at or after the write cannot be the one recorded, even if it runs the
    // same program.
    if (!program || !started || *program != std::filesystem::weakly_canonical(*server) || *started >= written) return;
    process->KillTree(std::chrono::milliseconds(3000));
    log(fmt::format("Text model: killed a llama-server left over from an earlier run (pid {}).", pid));
  } catch (const PlatformError&) {
  } catch (const std::system_error&) {
  }
}

}  // namespace pelmorant
