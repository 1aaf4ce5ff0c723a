/*
 * Builds the command line, environment and failure text for one llama-server process. The port and
 * key passed in here must be the ones later handed to clients, since the process learns them only
 * from its arguments and environment.
 */
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "engine/text/LlamaServer.h"

namespace pelmorant {
namespace {

bool IsBlankLlamaLine(const std::string& line) { return line.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// Needs at least one character that is not whitespace, which ExitMessage checks first: otherwise
// `first` is npos and substr throws. For "  abc " first is 2 and last is 4, so 3 characters are
// kept.
std::string TrimmedLlamaLine(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r\n\v\f");
  const auto last = line.find_last_not_of(" \t\r\n\v\f");
  return line.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> LlamaServer::Arguments(const std::filesystem::path& model, int port, bool useGpu) {
  std::vector<std::string> arguments{"-m",      model.string(), "-c",        "4096",   "-np",
                                     "1",       "--host",       "127.0.0.1", "--port", std::to_string(port),
                                     "--no-ui", "--reasoning",  "off"};
  if (useGpu) arguments.insert(arguments.end(), {"-ngl", "99"});
  return arguments;
}

ChildProcessStart LlamaServer::StartInfo(const std::filesystem::path& server, const std::filesystem::path& model,
                                         int port, const std::string& key, bool useGpu) {
  const std::filesystem::path folder = server.parent_path();
  const char* libraries = std::getenv("LD_LIBRARY_PATH");
  std::string libraryPath = folder.string();
  // An empty inherited value is skipped, because a trailing colon would make the loader search the
  // current folder too.
  if (libraries != nullptr && *libraries != '\0') libraryPath += std::string(":") + libraries;
  return ChildProcessStart{.Program = server,
                           .Arguments = Arguments(model, port, useGpu),
                           .WorkingFolder = folder,
                           .Environment = {{"LLAMA_API_KEY", key}, {"LD_LIBRARY_PATH", libraryPath}}};
}

std::string LlamaServer::ExitMessage(int exitCode, const std::vector<std::string>& lines) {
  std::string message = fmt::format("The text model stopped while starting (exit code {})", exitCode);
  // Searches backwards, as the last line with text most likely names the cause. With exit code 1
  // and the lines "loading", "out of memory", "", the message ends in "(exit code 1): out of
  // memory".
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!IsBlankLlamaLine(*line)) return message + ": " + TrimmedLlamaLine(*line);
  }
  return message + ".";
}

}  // namespace pelmorant
