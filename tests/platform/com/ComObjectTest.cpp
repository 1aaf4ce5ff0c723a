#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "platform/com/Activation.h"
#include "platform/com/AttributeStore.h"
#include "platform/com/GuidText.h"
#include "platform/com/MediaInterfaces.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

// An object with two interfaces that counts its destruction.
class Probe final : public ComObject<IClassFactory, IGetService> {
 public:
  explicit Probe(int& destroyed) : destroyed_(destroyed) {}
  ~Probe() override { ++destroyed_; }
  HResult CreateInstance(IUnknown*, const Guid&, void**) override { return E_NOTIMPL; }
  HResult LockServer(bool) override { return S_OK; }
  HResult GetService(const Guid&, const Guid&, void**) override { return E_NOINTERFACE; }

 private:
  int& destroyed_;
};

TEST(ComObjectTest, InterfacesAreFoundAndTheLastReleaseDestroys) {
  int destroyed = 0;
  {
    ComPtr<Probe> probe = MakeCom<Probe>(destroyed);
    ComPtr<IClassFactory> factory = probe.As<IClassFactory>();
    ComPtr<IGetService> service = probe.As<IGetService>();
    ComPtr<IUnknown> unknown = probe.As<IUnknown>();
    EXPECT_TRUE(factory && service && unknown);
    // IUnknown is the same pointer from every interface.
    EXPECT_EQ(service.As<IUnknown>().Get(), unknown.Get());
    EXPECT_FALSE(probe.As<IAttributes>());
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(probe->QueryInterface(IAttributes::kIid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(probe->QueryInterface(IAttributes::kIid, nullptr), E_POINTER);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(ComObjectTest, AnInterfaceAnswersForTheInterfacesItExtends) {
  class Stream final : public ComObject<IMediaStream2> {
   public:
    HResult GetEvent(std::uint32_t, IMediaEvent**) override { return E_NOTIMPL; }
    HResult BeginGetEvent(IAsyncCallback*, IUnknown*) override { return E_NOTIMPL; }
    HResult EndGetEvent(IAsyncResult*, IMediaEvent**) override { return E_NOTIMPL; }
    HResult QueueEvent(std::uint32_t, const Guid&, HResult, const PropValue&) override { return E_NOTIMPL; }
    HResult GetMediaSource(IMediaSource**) override { return E_NOTIMPL; }
    HResult GetStreamDescriptor(IStreamDescriptor**) override { return E_NOTIMPL; }
    HResult RequestSample(IUnknown*) override { return E_NOTIMPL; }
    HResult SetStreamState(std::uint32_t) override { return E_NOTIMPL; }
    HResult GetStreamState(std::uint32_t*) override { return E_NOTIMPL; }
  };
  const auto stream = MakeCom<Stream>();
  EXPECT_TRUE(stream.As<IMediaStream2>());
  EXPECT_TRUE(stream.As<IMediaStream>());
  EXPECT_TRUE(stream.As<IMediaEventGenerator>());
  EXPECT_FALSE(stream.As<IMediaSource>());
  // A store is only IAttributes, not the media type that extends it.
  const auto store = AttributeStore::Create();
  EXPECT_TRUE(store.As<IAttributes>());
  EXPECT_FALSE(store.As<IMediaType>());
}

TEST(AttributeStoreTest, ValuesKeepTheirTypesAndTheirOrder) {
  auto store = AttributeStore::Create();
  const Guid a{1}, b{2}, c{3};
  EXPECT_EQ(store->SetUInt32(a, 5), S_OK);
  EXPECT_EQ(store->SetString(b, "text"), S_OK);
  EXPECT_EQ(store->SetGuid(c, a), S_OK);
  EXPECT_EQ(store->SetUInt32(a, 6), S_OK);  // replaces in place
  std::uint32_t number = 0;
  EXPECT_EQ(store->GetUInt32(a, &number), S_OK);
  EXPECT_EQ(number, 6u);
  std::uint64_t wide = 0;
  EXPECT_EQ(store->GetUInt64(a, &wide), MF_E_INVALIDTYPE);
  EXPECT_EQ(store->GetUInt32(Guid{9}, &number), MF_E_ATTRIBUTENOTFOUND);
  EXPECT_EQ(store->GetUInt32(a, nullptr), E_POINTER);
  Guid key;
  PropValue value;
  EXPECT_EQ(store->GetItemByIndex(1, &key, &value), S_OK);
  EXPECT_EQ(key, b);
  EXPECT_EQ(std::get<std::string>(value), "text");
  EXPECT_EQ(store->GetItemByIndex(3, &key, &value), E_INVALIDARG);

  auto copy = AttributeStore::Create();
  copy->SetUInt32(Guid{8}, 1);
  EXPECT_EQ(store->CopyAllItems(copy.Get()), S_OK);
  std::uint32_t count = 0;
  EXPECT_EQ(copy->GetCount(&count), S_OK);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(store->DeleteItem(b), S_OK);
  EXPECT_EQ(store->DeleteItem(b), S_OK);
  EXPECT_EQ(store->GetCount(&count), S_OK);
  EXPECT_EQ(count, 2u);
}

TEST(AttributeStoreTest, ObjectsAreHeldAndHandedOutAsAskedFor) {
  auto store = AttributeStore::Create();
  auto inner = AttributeStore::Create();
  EXPECT_EQ(store->SetUnknown(Guid{1}, inner.Get()), S_OK);
  ComPtr<IAttributes> back;
  EXPECT_EQ(store->GetUnknown(Guid{1}, IAttributes::kIid, back.PutVoid()), S_OK);
  EXPECT_EQ(back.Get(), inner.Get());
  ComPtr<IMediaType> wrong;
  EXPECT_EQ(store->GetUnknown(Guid{1}, IMediaType::kIid, wrong.PutVoid()), E_NOINTERFACE);
  EXPECT_EQ(store->SetUnknown(Guid{2}, nullptr), E_POINTER);
}

TEST(HResultTest, TextsAndCodesOfFailures) {
  EXPECT_EQ(HResultText(S_OK), "S_OK (0x00000000)");
  EXPECT_EQ(HResultText(MF_E_SHUTDOWN), "MF_E_SHUTDOWN (0xC00D3E85)");
  EXPECT_EQ(HResultText(MakeHResult(0x80071234)), "0x80071234");
  EXPECT_EQ(HResultName(E_NOINTERFACE), "E_NOINTERFACE");
  EXPECT_EQ(HResultName(HRESULT_ERROR_SET_NOT_FOUND), "ERROR_SET_NOT_FOUND");
  EXPECT_EQ(HResultOf(std::make_exception_ptr(PlatformError("x", EACCES))), E_ACCESSDENIED);
  EXPECT_EQ(HResultOf(std::make_exception_ptr(PlatformError("x", EIO))), E_FAIL);
  EXPECT_EQ(HResultOf(std::make_exception_ptr(ComError(MF_E_INVALIDTYPE, "x"))), MF_E_INVALIDTYPE);
  EXPECT_EQ(HResultOf(std::make_exception_ptr(std::invalid_argument("x"))), E_INVALIDARG);
  EXPECT_EQ(HResultOf(std::make_exception_ptr(std::runtime_error("x"))), E_FAIL);
}

TEST(GuidTextTest, RegistryFormAndNames) {
  const Guid id{0x0a126789, 0xdbf8, 0x4cc7, {0x9e, 0xa4, 0xaa, 0x37, 0xfb, 0xdf, 0x47, 0x58}};
  EXPECT_EQ(RegistryForm(id), "{0a126789-dbf8-4cc7-9ea4-aa37fbdf4758}");
  EXPECT_EQ(GuidName(id), "{0a126789-dbf8-4cc7-9ea4-aa37fbdf4758}");
  EXPECT_EQ(GuidName(ComIds::kVideoFormatNv12), "VideoFormat_NV12");
  EXPECT_EQ(GuidName(IMediaSource::kIid), "IMediaSource");
}

}  // namespace
}  // namespace pelmorant
