#pragma once

#include "platform/com/Attributes.h"
#include "platform/com/Unknown.h"

namespace pelmorant {

// Makes the objects of one class.
struct IClassFactory : IUnknown {
  static constexpr Guid kIid = ComIds::kClassFactory;
  using Parent = IUnknown;

  // A new object's interface `iid` in *object; `outer` is for aggregation.
  virtual HResult CreateInstance(IUnknown* outer, const Guid& iid, void** object) = 0;
  virtual HResult LockServer(bool lock) = 0;
};

// An attribute store that makes another object on request.
struct IActivate : IAttributes {
  static constexpr Guid kIid = ComIds::kActivate;
  using Parent = IAttributes;

  virtual HResult ActivateObject(const Guid& iid, void** object) = 0;
  virtual HResult ShutdownObject() = 0;
  virtual HResult DetachObject() = 0;
};

// The four functions a library of the object model exports, by their names.
using GetClassObjectFunction = HResult (*)(const Guid* classId, const Guid* iid, void** object);
using RegisterServerFunction = HResult (*)();
using CanUnloadNowFunction = HResult (*)();

}  // namespace pelmorant
