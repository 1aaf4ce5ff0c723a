#pragma once

#include <cstdint>
#include <utility>

#include "platform/com/ComIds.h"
#include "platform/com/HResult.h"

namespace pelmorant {

// The root of every interface of the object model: interface lookup by id and reference
// counting. An object lives while it holds references; the last Release destroys it. Each
// interface names its id (kIid) and the interface it extends (Parent).
struct IUnknown {
  static constexpr Guid kIid = ComIds::kUnknown;

  // Puts an added reference to the interface `iid` into *object (S_OK), or null and
  // E_NOINTERFACE; E_POINTER when `object` is null.
  virtual HResult QueryInterface(const Guid& iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// An owning interface pointer: one reference, released when it goes.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes an added reference to `pointer`.
  explicit ComPtr(T* pointer) : pointer_(pointer) {
    if (pointer_) pointer_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  template <typename U>
  ComPtr(ComPtr<U>&& other) noexcept : pointer_(other.Detach()) {}
  template <typename U>
  ComPtr(const ComPtr<U>& other) : ComPtr(other.Get()) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Takes over a reference the caller already owns.
  static ComPtr Attach(T* pointer) {
    ComPtr result;
    result.pointer_ = pointer;
    return result;
  }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(pointer_, nullptr); }
  void Reset() {
    if (T* old = std::exchange(pointer_, nullptr)) old->Release();
  }

  T* Get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  T& operator*() const { return *pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // For calls that hand out a reference: releases the current one first.
  T** Put() {
    Reset();
    return &pointer_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // Hands the caller an added reference (null stays null).
  void CopyTo(T** out) const {
    *out = pointer_;
    if (pointer_) pointer_->AddRef();
  }

  // The same object as another interface, or null when it has none.
  template <typename U>
  ComPtr<U> As() const {
    ComPtr<U> result;
    if (pointer_) pointer_->QueryInterface(U::kIid, result.PutVoid());
    return result;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.pointer_ == b.pointer_; }

 private:
  T* pointer_ = nullptr;
};

// Puts `pointer`'s interface `iid` into *object: the common tail of QueryInterface-style calls.
template <typename T>
HResult QueryOut(T* pointer, const Guid& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return pointer ? pointer->QueryInterface(iid, object) : E_NOINTERFACE;
}

}  // namespace pelmorant
