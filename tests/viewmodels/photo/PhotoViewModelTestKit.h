#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/photo/PhotoImagingService.h"
#include "model/core/AsyncEvent.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/Files.h"
#include "support/ManualTimeProvider.h"
#include "support/MemoryClipboard.h"
#include "support/RunTask.h"
#include "support/StartedTask.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant::testing {

// The real imaging service, counting decodes and encodes; a test may hold the next decode or
// encode until it lets it go, or make encodes fail.
class CountingImaging final : public IPhotoImaging {
 public:
  CountingImaging(IExecutor& pool, Dispatcher& ui, IClipboard& clipboard)
      : ui_(ui), inner_(pool, ui, clipboard) {}

  // The next decode (or encode) waits until Release.
  void HoldNextDecode() {
    std::lock_guard lock(mutex_);
    decodeGate_ = std::make_shared<AsyncEvent>();
  }
  void HoldNextEncode() {
    std::lock_guard lock(mutex_);
    encodeGate_ = std::make_shared<AsyncEvent>();
  }
  void Release() {
    std::lock_guard lock(mutex_);
    for (const auto& gate : held_) gate->Set();
    held_.clear();
  }
  void FailEncodes(bool fail) { failEncodes_ = fail; }

  int Decodes() const { return decodes_.load(); }
  int Encodes() const { return encodes_.load(); }
  // Encodes that have handed back their bytes.
  int Encoded() const { return encoded_.load(); }

  Task<PhotoPixels> DecodeAsync(std::filesystem::path path) override {
    std::shared_ptr<AsyncEvent> gate = Take(decodeGate_);
    ++decodes_;
    if (gate) co_await gate->WaitAsync(ui_);
    Task<PhotoPixels> decoding = inner_.DecodeAsync(std::move(path));
    co_return co_await std::move(decoding);
  }
  Task<std::vector<std::uint8_t>> EncodeAsync(PhotoPixels pixels, PhotoFormat format, std::int32_t quality) override {
    // Counted after the gate is taken, and told to the UI thread, which a test may be serving
    // until the count moves.
    std::shared_ptr<AsyncEvent> gate = Take(encodeGate_);
    ++encodes_;
    ui_.Post([] {});
    if (gate) co_await gate->WaitAsync(ui_);
    if (failEncodes_) throw std::runtime_error("the encoder broke");
    Task<std::vector<std::uint8_t>> encoding = inner_.EncodeAsync(std::move(pixels), format, quality);
    std::vector<std::uint8_t> bytes = co_await std::move(encoding);
    ++encoded_;
    co_return bytes;
  }
  Task<std::uint32_t> CopyToClipboardAsync(PhotoPixels pixels) override {
    return inner_.CopyToClipboardAsync(std::move(pixels));
  }
  Task<std::optional<PhotoPixels>> ReadClipboardAsync() override { return inner_.ReadClipboardAsync(); }
  std::uint32_t GetClipboardSequenceNumber() override { return inner_.GetClipboardSequenceNumber(); }
  Task<std::optional<std::string>> ReadClipboardTextAsync() override { return inner_.ReadClipboardTextAsync(); }

 private:
  // The gate, once: it joins the held ones.
  std::shared_ptr<AsyncEvent> Take(std::shared_ptr<AsyncEvent>& gate) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<AsyncEvent> taken = std::exchange(gate, nullptr);
    if (taken) held_.push_back(taken);
    return taken;
  }

  Dispatcher& ui_;
  PhotoImagingService inner_;
  std::atomic<int> decodes_{0};
  std::atomic<int> encodes_{0};
  std::atomic<int> encoded_{0};
  std::atomic<bool> failEncodes_{false};
  std::shared_ptr<AsyncEvent> decodeGate_;
  std::shared_ptr<AsyncEvent> encodeGate_;
  // Taken on whichever thread a call starts, released on the test's.
  std::mutex mutex_;
  std::vector<std::shared_ptr<AsyncEvent>> held_;
};

// A photo view model on a manual UI thread and a real pool, with the real imaging service, an
// in-memory clipboard, a manual clock and a temporary Snapshot folder; what it shows, logs and
// announces is recorded.
class PhotoViewModelTestKit : public ::testing::Test {
 protected:
  PhotoViewModelTestKit() {
    photo_ = PhotoViewModel::Create(
        imaging_, [this] { return snapshotFolder_; }, clock_, ui_, pool_);
    photo_->SetShowError([this](const std::string& text) { errors_.push_back(text); });
    photo_->SetShowToast(
        [this](const std::string& text, const std::optional<std::string>&) { toasts_.push_back(text); });
    photo_->SetLog([this](const std::string& line) { logs_.push_back(line); });
    photo_->SetDragFolder(folder_ / "Drag");
    photo_->SubscribePropertyChanged(
        [this](Observable&, const PropertyChangedEventArgs& args) { notices_.emplace_back(args.PropertyName); });
  }
  ~PhotoViewModelTestKit() override {
    if (photo_) Settle();
  }

  // Serves the UI thread until no tracked work is left.
  void Settle() { StartedTask<void>(photo_->PendingWork()).Wait(*ui_); }

  template <typename T>
  T Run(Task<T> task) {
    return RunOnDispatcher(*ui_, std::move(task));
  }

  // A w x h picture file of one colour, written as PNG (or JPEG for a ".jpg" name).
  std::filesystem::path Picture(const std::filesystem::path& path, int width = 8, int height = 6) const {
    std::filesystem::create_directories(path.parent_path());
    if (path.extension() == ".jpg") {
      WriteJpeg(path, width, height, 200, 100, 50);
    } else {
      std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4, 0);
      for (std::size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = 50;
        bgra[i + 1] = 100;
        bgra[i + 2] = 200;
        bgra[i + 3] = 255;
      }
      WritePng(path, width, height, bgra);
    }
    return path;
  }

  // Opens the file and waits for it.
  void Open(const std::filesystem::path& path) {
    photo_->OpenFileAsync(path);
    Settle();
  }

  // The names of the strip's items, in order.
  std::vector<std::string> StripNames() const {
    std::vector<std::string> names;
    for (const auto& item : photo_->Strip()->Items()) names.push_back(item->Name);
    return names;
  }

  // The names of the files in the folder, sorted.
  static std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder folder_;
  std::optional<std::string> snapshotFolder_ = (folder_ / "Snapshots").string();
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(2, "photo view model test");
  std::shared_ptr<ManualDispatcher> ui_ = std::make_shared<ManualDispatcher>();
  MemoryClipboard clipboard_;
  std::shared_ptr<CountingImaging> imaging_ = std::make_shared<CountingImaging>(*pool_, *ui_, clipboard_);
  std::shared_ptr<ManualTimeProvider> clock_ = std::make_shared<ManualTimeProvider>();
  std::vector<std::string> errors_;
  std::vector<std::string> toasts_;
  std::vector<std::string> logs_;
  std::vector<std::string> notices_;
  std::shared_ptr<PhotoViewModel> photo_;
};

}  // namespace pelmorant::testing
