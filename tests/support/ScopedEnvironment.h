#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace pelmorant::testing {

// Sets environment variables for the life of the object (programs the test starts inherit
// them) and removes them again afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<std::string, std::string>> values) {
    for (const auto& [name, value] : values) {
      setenv(name.c_str(), value.c_str(), 1);
      names_.push_back(name);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& name : names_) unsetenv(name.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::string> names_;
};

// The leak-check options with which a program built with the sanitizers, started by a test,
// keeps the tests' suppressions for system caches.
inline std::pair<std::string, std::string> ChildLeakCheckOptions() {
  return {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" PELMORANT_LSAN_SUPPRESSIONS};
}

}  // namespace pelmorant::testing
