// A stand-in for the language-model server in tests. It takes the server's command line, refuses
// an argument it does not know as the real one does, and follows the script in its model file,
// one instruction a line:
//   print TEXT / error TEXT   a line to standard output / standard error, at the start
//   exit CODE                 end with CODE after the lines, without serving
//   ready-after N             "/health" answers 503 to the first N requests, then {"status":"ok"}
//   never-ready               "/health" never answers ready
//   hold-replies-until PATH   each chat reply waits until the file PATH exists
// "/v1/chat/completions" answers a chat request that carries the launch's key
// ("LLAMA_API_KEY") as a bearer token with the text between "<text>\n" and "\n</text>" of its
// last message, upper-cased; without the key it answers 401.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {

// The text inside the user message's "<text>" tags, with ASCII letters upper-cased.
std::string ShoutedText(const std::string& body) {
  const auto request = nlohmann::json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.contains("messages") || request["messages"].empty()) return {};
  const std::string content = request["messages"].back().value("content", "");
  const auto start = content.find("<text>\n");
  const auto end = content.rfind("\n</text>");
  if (start == std::string::npos || end == std::string::npos || end < start + 7) return {};
  std::string text = content.substr(start + 7, end - start - 7);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::set<std::string> withValue = {"-m", "-c", "-np", "--host", "--port", "--reasoning", "-ngl"};
  std::string model;
  std::string host = "127.0.0.1";
  int port = 8080;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--no-ui") continue;
    if (!withValue.contains(argument) || i + 1 == argc) {
      std::fprintf(stderr, "error: invalid argument: %s\n", argument.c_str());
      return 1;
    }
    const std::string value = argv[++i];
    if (argument == "-m") model = value;
    if (argument == "--host") host = value;
    if (argument == "--port") port = std::stoi(value);
  }
  std::ifstream script(model);
  if (!script) {
    std::fprintf(stderr, "error: failed to load model '%s'\n", model.c_str());
    return 1;
  }
  long readyAfter = 0;
  std::string holdUntil;
  std::string line;
  while (std::getline(script, line)) {
    const auto space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "print") std::printf("%s\n", rest.c_str());
    if (word == "error") std::fprintf(stderr, "%s\n", rest.c_str());
    std::fflush(stdout);
    if (word == "exit") std::exit(std::stoi(rest));
    if (word == "ready-after") readyAfter = std::stol(rest);
    if (word == "never-ready") readyAfter = -1;
    if (word == "hold-replies-until") holdUntil = rest;
  }
  std::atomic<long> polls{0};
  httplib::Server server;
  server.Get("/health", [&](const httplib::Request&, httplib::Response& response) {
    const long poll = polls++;
    if (readyAfter < 0 || poll < readyAfter) {
      response.status = 503;
      response.set_content(R"({"error":{"code":503,"message":"Loading model"}})", "application/json");
    } else {
      response.set_content(R"({"status":"ok"})", "application/json");
    }
  });
  const char* key = std::getenv("LLAMA_API_KEY");
  const std::string bearer = std::string("Bearer ") + (key ? key : "");
  server.Post("/v1/chat/completions", [&](const httplib::Request& request, httplib::Response& response) {
    if (key == nullptr || request.get_header_value("Authorization") != bearer) {
      response.status = 401;
      response.set_content(R"({"error":{"code":401,"message":"Invalid API Key"}})", "application/json");
      return;
    }
    while (!holdUntil.empty() && !std::filesystem::exists(holdUntil)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const nlohmann::json reply = {
        {"choices",
         {{{"finish_reason", "stop"}, {"message", {{"role", "assistant"}, {"content", ShoutedText(request.body)}}}}}}};
    response.set_content(reply.dump(), "application/json");
  });
  return server.listen(host, port) ? 0 : 1;
}
