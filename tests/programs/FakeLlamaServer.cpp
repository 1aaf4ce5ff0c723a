// A stand-in for the language-model server in tests. It takes the server's command line, refuses
// an argument it does not know as the real one does, and follows the script in its model file,
// one instruction a line:
//   print TEXT / error TEXT   a line to standard output / standard error, at the start
//   exit CODE                 end with CODE after the lines, without serving
//   ready-after N             "/health" answers 503 to the first N requests, then {"status":"ok"}
//   never-ready               "/health" never answers ready
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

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
  return server.listen(host, port) ? 0 : 1;
}
