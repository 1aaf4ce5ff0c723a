#include "platform/com/MediaSamples.h"

#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/AttributesForwarder.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

// One NV12 picture's memory, as a plain buffer and as rows.
class Nv12Buffer final : public ComObject<IMediaBuffer, IBuffer2D> {
 public:
  Nv12Buffer(int width, int height, int pitch, std::uint32_t length)
      : bytes_(new std::uint8_t[length]()), maxLength_(length), width_(width), height_(height), pitch_(pitch) {}

  HResult Lock(std::uint8_t** data, std::uint32_t* maxLength, std::uint32_t* currentLength) override {
    if (!data) return E_POINTER;
    *data = bytes_.get();
    if (maxLength) *maxLength = maxLength_;
    if (currentLength) *currentLength = currentLength_;
    return S_OK;
  }
  HResult Unlock() override { return S_OK; }
  HResult GetCurrentLength(std::uint32_t* length) override {
    if (!length) return E_POINTER;
    *length = currentLength_;
    return S_OK;
  }
  HResult SetCurrentLength(std::uint32_t length) override {
    if (length > maxLength_) return E_INVALIDARG;
    currentLength_ = length;
    return S_OK;
  }
  HResult GetMaxLength(std::uint32_t* length) override {
    if (!length) return E_POINTER;
    *length = maxLength_;
    return S_OK;
  }

  HResult Lock2DSize(std::uint8_t** scanline0, std::int32_t* pitch, std::uint8_t** bufferStart,
                     std::uint32_t* bufferLength) override {
    if (!scanline0 || !pitch || !bufferStart || !bufferLength) return E_POINTER;
    *scanline0 = *bufferStart = bytes_.get();
    *pitch = pitch_;
    *bufferLength = maxLength_;
    return S_OK;
  }
  HResult Unlock2D() override { return S_OK; }
  HResult GetContiguousLength(std::uint32_t* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<std::uint32_t>(width_ * (height_ + height_ / 2));
    return S_OK;
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::uint32_t maxLength_;
  std::uint32_t currentLength_ = 0;
  const int width_, height_, pitch_;
};

class Sample final : public AttributesForwarder<ComObject<ISample>> {
 public:
  HResult GetSampleTime(std::int64_t* time) override { return GetTime(time, time_); }
  HResult SetSampleTime(std::int64_t time) override {
    time_ = time;
    return S_OK;
  }
  HResult GetSampleDuration(std::int64_t* duration) override { return GetTime(duration, duration_); }
  HResult SetSampleDuration(std::int64_t duration) override {
    duration_ = duration;
    return S_OK;
  }
  HResult GetBufferCount(std::uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<std::uint32_t>(buffers_.size());
    return S_OK;
  }
  HResult GetBufferByIndex(std::uint32_t index, IMediaBuffer** buffer) override {
    if (!buffer) return E_POINTER;
    *buffer = nullptr;
    if (index >= buffers_.size()) return E_INVALIDARG;
    buffers_[index].CopyTo(buffer);
    return S_OK;
  }

  void Add(IMediaBuffer* buffer) { buffers_.emplace_back(buffer); }

  // True while only the allocator's pool holds the sample.
  bool IsFree() const { return References() == 1; }

  // Forgets what the last user set, before the sample is handed out again.
  void Clear() {
    DeleteAllItems();
    time_ = duration_ = kNoTime;
  }

 private:
  static HResult GetTime(std::int64_t* out, std::int64_t value) {
    if (!out) return E_POINTER;
    if (value == kNoTime) return MF_E_NO_SAMPLE_TIMESTAMP;
    *out = value;
    return S_OK;
  }

  std::int64_t time_ = kNoTime;
  std::int64_t duration_ = kNoTime;
  std::vector<ComPtr<IMediaBuffer>> buffers_;
};

class VideoSampleAllocator final : public ComObject<IVideoSampleAllocator> {
 public:
  HResult InitializeSampleAllocator(std::uint32_t sampleCount, IMediaType* type) override {
    if (!type) return E_POINTER;
    if (sampleCount == 0) return E_INVALIDARG;
    std::uint64_t frameSize = 0;
    if (Failed(type->GetUInt64(ComIds::kFrameSize, &frameSize))) return MF_E_INVALIDTYPE;
    const int width = static_cast<int>(frameSize >> 32), height = static_cast<int>(frameSize & 0xFFFFFFFF);
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return MF_E_INVALIDTYPE;
    const auto length = static_cast<std::uint32_t>(width * (height + height / 2));
    std::vector<ComPtr<Sample>> samples;
    for (std::uint32_t i = 0; i < sampleCount; ++i) {
      auto sample = ComPtr<Sample>::Attach(new Sample());
      sample->Add(CreateNv12Buffer(width, height, width, length).Get());
      samples.push_back(std::move(sample));
    }
    std::lock_guard guard(lock_);
    samples_.swap(samples);
    return S_OK;
  }

  HResult UninitializeSampleAllocator() override {
    std::vector<ComPtr<Sample>> released;  // samples still out stay alive with their users
    std::lock_guard guard(lock_);
    released.swap(samples_);
    return S_OK;
  }

  HResult AllocateSample(ISample** sample) override {
    if (!sample) return E_POINTER;
    *sample = nullptr;
    std::lock_guard guard(lock_);
    if (samples_.empty()) return MF_E_NOT_INITIALIZED;
    for (const auto& pooled : samples_) {
      if (pooled->IsFree()) {
        pooled->Clear();
        pooled->AddRef();
        *sample = pooled.Get();
        return S_OK;
      }
    }
    return MF_E_SAMPLEALLOCATOR_EMPTY;
  }

 private:
  std::mutex lock_;
  std::vector<ComPtr<Sample>> samples_;
};

}  // namespace

ComPtr<IMediaBuffer> CreateNv12Buffer(int width, int height, int pitch, std::uint32_t length) {
  return ComPtr<IMediaBuffer>::Attach(new Nv12Buffer(width, height, pitch, length));
}

ComPtr<IVideoSampleAllocator> CreateVideoSampleAllocator() {
  return ComPtr<IVideoSampleAllocator>::Attach(new VideoSampleAllocator());
}

}  // namespace pelmorant
