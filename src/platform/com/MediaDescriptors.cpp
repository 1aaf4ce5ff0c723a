#include "platform/com/MediaDescriptors.h"

#include <mutex>
#include <string>
#include <utility>

#include "platform/com/AttributesForwarder.h"

namespace pelmorant {
namespace {

class MediaType final : public AttributesForwarder<ComObject<IMediaType>> {};

class MediaTypeHandler final : public ComObject<IMediaTypeHandler> {
 public:
  explicit MediaTypeHandler(std::vector<ComPtr<IMediaType>> types) : types_(std::move(types)) {}

  HResult GetMediaTypeCount(std::uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<std::uint32_t>(types_.size());
    return S_OK;
  }
  HResult GetMediaTypeByIndex(std::uint32_t index, IMediaType** type) override {
    if (!type) return E_POINTER;
    *type = nullptr;
    if (index >= types_.size()) return E_INVALIDARG;
    types_[index].CopyTo(type);
    return S_OK;
  }
  HResult SetCurrentMediaType(IMediaType* type) override {
    if (!type) return E_POINTER;
    std::lock_guard guard(lock_);
    current_ = ComPtr<IMediaType>(type);
    return S_OK;
  }
  HResult GetCurrentMediaType(IMediaType** type) override {
    if (!type) return E_POINTER;
    std::lock_guard guard(lock_);
    current_.CopyTo(type);
    return current_ ? S_OK : MF_E_NOT_INITIALIZED;
  }

 private:
  const std::vector<ComPtr<IMediaType>> types_;
  std::mutex lock_;
  ComPtr<IMediaType> current_;
};

class StreamDescriptor final : public AttributesForwarder<ComObject<IStreamDescriptor>> {
 public:
  StreamDescriptor(std::uint32_t identifier, std::vector<ComPtr<IMediaType>> types)
      : identifier_(identifier), handler_(ComPtr<IMediaTypeHandler>::Attach(new MediaTypeHandler(std::move(types)))) {}

  HResult GetStreamIdentifier(std::uint32_t* identifier) override {
    if (!identifier) return E_POINTER;
    *identifier = identifier_;
    return S_OK;
  }
  HResult GetMediaTypeHandler(IMediaTypeHandler** handler) override {
    if (!handler) return E_POINTER;
    handler_.CopyTo(handler);
    return S_OK;
  }

 private:
  const std::uint32_t identifier_;
  const ComPtr<IMediaTypeHandler> handler_;
};

class PresentationDescriptor final : public AttributesForwarder<ComObject<IPresentationDescriptor>> {
 public:
  PresentationDescriptor(std::vector<ComPtr<IStreamDescriptor>> streams, std::vector<bool> selected)
      : streams_(std::move(streams)), selected_(std::move(selected)) {}

  HResult GetStreamDescriptorCount(std::uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<std::uint32_t>(streams_.size());
    return S_OK;
  }
  HResult GetStreamDescriptorByIndex(std::uint32_t index, bool* selected, IStreamDescriptor** descriptor) override {
    if (!selected || !descriptor) return E_POINTER;
    *descriptor = nullptr;
    if (index >= streams_.size()) return E_INVALIDARG;
    std::lock_guard guard(lock_);
    *selected = selected_[index];
    streams_[index].CopyTo(descriptor);
    return S_OK;
  }
  HResult SelectStream(std::uint32_t index) override { return Select(index, true); }
  HResult DeselectStream(std::uint32_t index) override { return Select(index, false); }
  HResult Clone(IPresentationDescriptor** copy) override {
    if (!copy) return E_POINTER;
    std::vector<bool> selected;
    {
      std::lock_guard guard(lock_);
      selected = selected_;
    }
    auto clone = ComPtr<PresentationDescriptor>::Attach(new PresentationDescriptor(streams_, std::move(selected)));
    const HResult result = CopyAllItems(clone.Get());
    if (Failed(result)) return result;
    *copy = clone.Detach();
    return S_OK;
  }

 private:
  HResult Select(std::uint32_t index, bool selected) {
    if (index >= streams_.size()) return E_INVALIDARG;
    std::lock_guard guard(lock_);
    selected_[index] = selected;
    return S_OK;
  }

  const std::vector<ComPtr<IStreamDescriptor>> streams_;
  std::mutex lock_;
  std::vector<bool> selected_;
};

class SensorProfile final : public ComObject<ISensorProfile> {
 public:
  SensorProfile(const Guid& type, std::uint32_t index) : type_(type), index_(index) {}

  HResult GetProfileId(Guid* type, std::uint32_t* index) override {
    if (!type || !index) return E_POINTER;
    *type = type_;
    *index = index_;
    return S_OK;
  }
  HResult AddProfileFilter(std::uint32_t streamId, const std::string& filter) override {
    std::lock_guard guard(lock_);
    filters_.emplace_back(streamId, filter);
    return S_OK;
  }
  HResult GetProfileFilter(std::uint32_t streamId, std::string* filter) override {
    if (!filter) return E_POINTER;
    std::lock_guard guard(lock_);
    for (const auto& [id, text] : filters_) {
      if (id == streamId) {
        *filter = text;
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }

 private:
  const Guid type_;
  const std::uint32_t index_;
  std::mutex lock_;
  std::vector<std::pair<std::uint32_t, std::string>> filters_;
};

class SensorProfileCollection final : public ComObject<ISensorProfileCollection> {
 public:
  HResult GetProfileCount(std::uint32_t* count) override {
    if (!count) return E_POINTER;
    std::lock_guard guard(lock_);
    *count = static_cast<std::uint32_t>(profiles_.size());
    return S_OK;
  }
  HResult GetProfile(std::uint32_t index, ISensorProfile** profile) override {
    if (!profile) return E_POINTER;
    *profile = nullptr;
    std::lock_guard guard(lock_);
    if (index >= profiles_.size()) return E_INVALIDARG;
    profiles_[index].CopyTo(profile);
    return S_OK;
  }
  HResult AddProfile(ISensorProfile* profile) override {
    if (!profile) return E_POINTER;
    std::lock_guard guard(lock_);
    profiles_.emplace_back(profile);
    return S_OK;
  }

 private:
  std::mutex lock_;
  std::vector<ComPtr<ISensorProfile>> profiles_;
};

}  // namespace

ComPtr<IMediaType> CreateMediaType() { return ComPtr<IMediaType>::Attach(new MediaType()); }

ComPtr<IStreamDescriptor> CreateStreamDescriptor(std::uint32_t streamIdentifier,
                                                 const std::vector<ComPtr<IMediaType>>& types) {
  return ComPtr<IStreamDescriptor>::Attach(new StreamDescriptor(streamIdentifier, types));
}

ComPtr<IPresentationDescriptor> CreatePresentationDescriptor(const std::vector<ComPtr<IStreamDescriptor>>& streams) {
  return ComPtr<IPresentationDescriptor>::Attach(
      new PresentationDescriptor(streams, std::vector<bool>(streams.size(), false)));
}

ComPtr<ISensorProfile> CreateSensorProfile(const Guid& type, std::uint32_t index) {
  return ComPtr<ISensorProfile>::Attach(new SensorProfile(type, index));
}

ComPtr<ISensorProfileCollection> CreateSensorProfileCollection() {
  return ComPtr<ISensorProfileCollection>::Attach(new SensorProfileCollection());
}

}  // namespace pelmorant
