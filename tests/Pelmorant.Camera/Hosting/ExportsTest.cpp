// The library's entry points, called as a host calls them: the built library loaded by path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Pelmorant.Camera/Hosting/ComHosting.h"
#include "model/feed/CameraIdentity.h"
#include "platform/com/Activation.h"
#include "platform/com/ComRegistration.h"
#include "platform/core/PlatformError.h"
#include "platform/core/SharedLibrary.h"
#include "platform/registry/Registry.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

constexpr Guid kOtherClassId{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

class ExportsTest : public ::testing::Test {
 protected:
  template <typename F>
  F Export(const char* name) {
    return reinterpret_cast<F>(library_.Symbol(name));
  }

  Registry MachineRegistry() const { return Registry(folder_ / "etc" / "pelmorant" / "registry.json"); }

  testing::TempFolder folder_;
  const testing::ScopedEnvironment environment_{{"PELMORANT_SYSTEM_CONFIG", (folder_ / "etc").string()}};
  SharedLibrary library_{PELMORANT_CAMERA_LIBRARY};
  GetClassObjectFunction getClassObject_ = Export<GetClassObjectFunction>("DllGetClassObject");
  RegisterServerFunction registerServer_ = Export<RegisterServerFunction>("DllRegisterServer");
  RegisterServerFunction unregisterServer_ = Export<RegisterServerFunction>("DllUnregisterServer");
  CanUnloadNowFunction canUnloadNow_ = Export<CanUnloadNowFunction>("DllCanUnloadNow");
};

TEST_F(ExportsTest, OnlyTheFourEntryPointsAreExported) {
  EXPECT_THROW(library_.Symbol("_ZN9pelmorant10ComHosting11LibraryPathEv"), PlatformError);
}

TEST_F(ExportsTest, GetClassObjectChecksItsArgumentsAndTheClassId) {
  const Guid classId = CameraIdentity::kSourceClassId;
  EXPECT_EQ(getClassObject_(&classId, &IClassFactory::kIid, nullptr), E_POINTER);

  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject_(nullptr, &IClassFactory::kIid, &object), E_INVALIDARG);
  EXPECT_EQ(object, nullptr);
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject_(&kOtherClassId, &IClassFactory::kIid, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(getClassObject_(&classId, &IActivate::kIid, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ExportsTest, TheClassFactoryMakesActivatorsAndRefusesAggregation) {
  const Guid classId = CameraIdentity::kSourceClassId;
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject_(&classId, &IClassFactory::kIid, factory.PutVoid()), S_OK);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(factory->QueryInterface(IUnknown::kIid, unknown.PutVoid()), S_OK);
  EXPECT_EQ(factory->LockServer(true), S_OK);

  ComPtr<IActivate> activator;
  EXPECT_EQ(factory->CreateInstance(factory.Get(), IActivate::kIid, activator.PutVoid()), CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(activator);
  EXPECT_EQ(factory->CreateInstance(nullptr, IClassFactory::kIid, activator.PutVoid()), E_NOINTERFACE);
  EXPECT_FALSE(activator);
  ASSERT_EQ(factory->CreateInstance(nullptr, IActivate::kIid, activator.PutVoid()), S_OK);
  std::uint32_t count = 0;
  EXPECT_EQ(activator->GetCount(&count), S_OK);
  EXPECT_EQ(count, 2u);
}

TEST_F(ExportsTest, RegisteringWritesTheLibraryPathAndThreadingModelOnceAndUnregisteringRemovesThem) {
  const std::string key = ComRegistration::InprocServerKey(CameraIdentity::kSourceClassId);
  EXPECT_EQ(key, "Software\\Classes\\CLSID\\{0a126789-dbf8-4cc7-9ea4-aa37fbdf4758}\\InprocServer32");
  ASSERT_EQ(registerServer_(), S_OK);
  ASSERT_EQ(registerServer_(), S_OK);
  const Registry registry = MachineRegistry();
  EXPECT_EQ(registry.GetString(key, ""), std::filesystem::canonical(PELMORANT_CAMERA_LIBRARY).string());
  EXPECT_EQ(registry.GetString(key, "ThreadingModel"), "Both");
  std::ifstream file(registry.File());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("InprocServer32"), text.rfind("InprocServer32")) << text;

  EXPECT_EQ(unregisterServer_(), S_OK);
  EXPECT_EQ(registry.GetString(key, ""), std::nullopt);
  EXPECT_EQ(unregisterServer_(), S_OK);
}

TEST_F(ExportsTest, AFailureInsideAnExportComesBackAsItsResultCode) {
  // The machine's settings folder lies below a plain file, so no folder can be made there.
  std::ofstream(folder_ / "file") << "x";
  setenv("PELMORANT_SYSTEM_CONFIG", (folder_ / "file" / "etc").c_str(), 1);
  EXPECT_EQ(registerServer_(), E_FAIL);
  EXPECT_EQ(unregisterServer_(), E_FAIL);
}

TEST_F(ExportsTest, CanUnloadNowIsAlwaysFalse) {
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  const Guid classId = CameraIdentity::kSourceClassId;
  {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject_(&classId, &IClassFactory::kIid, factory.PutVoid()), S_OK);
  }
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
}

}  // namespace
}  // namespace pelmorant
