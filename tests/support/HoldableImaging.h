#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/photo/PhotoImagingService.h"
#include "model/core/AsyncEvent.h"
#include "support/EmptyClipboard.h"

namespace pelmorant::testing {

// The real imaging service, whose encodes the test can hold back until it releases them.
class HoldableImaging final : public IPhotoImaging {
 public:
  HoldableImaging(IExecutor& pool, IExecutor& ui) : ui_(ui), service_(pool, ui, clipboard_) {}

  void Hold() { held_ = std::make_shared<AsyncEvent>(); }
  void Release() { std::exchange(held_, nullptr)->Set(); }
  // An encode waits for Release.
  bool Waiting() const { return waiting_; }
  int Encodes() const { return encodes_; }

  Task<PhotoPixels> DecodeAsync(std::filesystem::path path) override { return service_.DecodeAsync(std::move(path)); }
  Task<std::vector<std::uint8_t>> EncodeAsync(PhotoPixels pixels, PhotoFormat format, std::int32_t quality) override {
    ++encodes_;
    if (const std::shared_ptr<AsyncEvent> held = held_) {
      waiting_ = true;
      co_await held->WaitAsync(ui_);
      waiting_ = false;
    }
    Task<std::vector<std::uint8_t>> encoding = service_.EncodeAsync(std::move(pixels), format, quality);
    co_return co_await std::move(encoding);
  }
  Task<std::uint32_t> CopyToClipboardAsync(PhotoPixels pixels) override {
    return service_.CopyToClipboardAsync(std::move(pixels));
  }
  Task<std::optional<PhotoPixels>> ReadClipboardAsync() override { return service_.ReadClipboardAsync(); }
  std::uint32_t GetClipboardSequenceNumber() override { return service_.GetClipboardSequenceNumber(); }
  Task<std::optional<std::string>> ReadClipboardTextAsync() override { return service_.ReadClipboardTextAsync(); }

 private:
  IExecutor& ui_;
  EmptyClipboard clipboard_;
  PhotoImagingService service_;
  std::shared_ptr<AsyncEvent> held_;
  std::atomic<bool> waiting_{false};
  std::atomic<int> encodes_{0};
};

}  // namespace pelmorant::testing
