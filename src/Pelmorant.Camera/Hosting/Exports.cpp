// The library's four exported entry points; everything else in it is hidden.
#include "Pelmorant.Camera/Hosting/ClassFactory.h"
#include "Pelmorant.Camera/Hosting/ComHosting.h"
#include "model/feed/CameraIdentity.h"
#include "platform/com/ComRegistration.h"
#include "platform/registry/Registry.h"

using namespace pelmorant;

#define PELMORANT_EXPORT extern "C" __attribute__((visibility("default")))

PELMORANT_EXPORT HResult DllGetClassObject(const Guid* classId, const Guid* iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!classId || !iid) return E_INVALIDARG;
  if (*classId != CameraIdentity::kSourceClassId) return CLASS_E_CLASSNOTAVAILABLE;
  return ComHosting::WrapErrors([&] {
    const ComPtr<ClassFactory> factory = MakeCom<ClassFactory>();
    return factory->QueryInterface(*iid, object);
  });
}

PELMORANT_EXPORT HResult DllRegisterServer() {
  return ComHosting::WrapErrors([] {
    const std::string path = ComHosting::LibraryPath().string();
    Registry::Open(RegistryScope::LocalMachine)
        .SetStrings(ComRegistration::InprocServerKey(CameraIdentity::kSourceClassId), {{"", path}, {"ThreadingModel", "Both"}});
    return S_OK;
  });
}

PELMORANT_EXPORT HResult DllUnregisterServer() {
  return ComHosting::WrapErrors([] {
    Registry::Open(RegistryScope::LocalMachine)
        .DeleteTree(ComRegistration::ClassKey(CameraIdentity::kSourceClassId));
    return S_OK;
  });
}

// The library is never unloaded once loaded.
PELMORANT_EXPORT HResult DllCanUnloadNow() { return S_FALSE; }
