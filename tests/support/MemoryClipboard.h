#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/core/IClipboard.h"

namespace pelmorant::testing {

// The clipboard in memory: what a test puts there, in the order it put it.
class MemoryClipboard final : public IClipboard {
 public:
  void SetData(const std::string& mimeType, std::vector<std::uint8_t> bytes) override {
    Clear();
    Offer(mimeType, std::move(bytes));
  }
  std::vector<std::string> Types() override {
    std::vector<std::string> types;
    for (const auto& [type, bytes] : data_) types.push_back(type);
    if (!files_.empty()) types.push_back("text/uri-list");
    if (text_) types.push_back("text/plain");
    return types;
  }
  std::optional<std::vector<std::uint8_t>> Data(const std::string& mimeType) override {
    const auto found = data_.find(mimeType);
    return found == data_.end() ? std::nullopt : std::optional<std::vector<std::uint8_t>>(found->second);
  }
  std::vector<std::filesystem::path> LocalFiles() override { return files_; }
  std::optional<std::string> Text() override { return text_; }
  std::uint32_t SequenceNumber() override { return sequence_; }

  void Clear() {
    data_.clear();
    files_.clear();
    text_.reset();
    ++sequence_;
  }
  void Offer(const std::string& mimeType, std::vector<std::uint8_t> bytes) { data_[mimeType] = std::move(bytes); }
  void OfferFiles(std::vector<std::filesystem::path> files) { files_ = std::move(files); }
  void OfferText(std::string text) { text_ = std::move(text); }

 private:
  std::map<std::string, std::vector<std::uint8_t>> data_;
  std::vector<std::filesystem::path> files_;
  std::optional<std::string> text_;
  std::uint32_t sequence_ = 1;
};

}  // namespace pelmorant::testing
