#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmorant::testing {

// Sets environment variables for the life of the object (programs the test starts inherit
// them) and afterwards gives back the values they had before (removing those that were unset).
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<std::string, std::string>> values) {
    for (const auto& [name, value] : values) {
      const char* before = std::getenv(name.c_str());
      saved_.emplace_back(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The leak-check options with which a program built with the sanitizers, started by a test,
// keeps the tests' suppressions for system caches.
inline std::pair<std::string, std::string> ChildLeakCheckOptions() {
  return {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" PELMORANT_LSAN_SUPPRESSIONS};
}

}  // namespace pelmorant::testing
