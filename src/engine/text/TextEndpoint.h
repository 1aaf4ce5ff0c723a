#pragma once

#include <string>

namespace pelmorant {

// Where a running language-model server listens, and the key of its launch.
struct TextEndpoint {
  // "http://127.0.0.1:" and the port.
  std::string BaseAddress;
  // 48 lower-case hexadecimal digits.
  std::string ApiKey;

  // The address only: the key never goes into a diagnostic text.
  std::string ToString() const { return "TextEndpoint { BaseAddress = " + BaseAddress + " }"; }

  friend bool operator==(const TextEndpoint&, const TextEndpoint&) = default;
};

}  // namespace pelmorant
