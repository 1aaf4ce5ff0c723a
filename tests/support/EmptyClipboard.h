#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/core/IClipboard.h"

namespace pelmorant::testing {

// A clipboard that never holds anything, for an imaging service that only encodes and decodes.
class EmptyClipboard final : public IClipboard {
 public:
  void SetData(const std::string&, std::vector<std::uint8_t>) override {}
  std::vector<std::string> Types() override { return {}; }
  std::optional<std::vector<std::uint8_t>> Data(const std::string&) override { return std::nullopt; }
  std::vector<std::filesystem::path> LocalFiles() override { return {}; }
  std::optional<std::string> Text() override { return std::nullopt; }
  std::uint32_t SequenceNumber() override { return 1; }
};

}  // namespace pelmorant::testing
