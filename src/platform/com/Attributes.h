#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/com/Unknown.h"

namespace pelmorant {

// One typed value of an attribute store or a media event: empty, a 32-bit or 64-bit number, a
// GUID, a string or an object.
using PropValue = std::variant<std::monostate, std::uint32_t, std::uint64_t, Guid, std::string, ComPtr<IUnknown>>;

// A store of typed values under GUID keys, kept in the order they were first set. Getters
// return MF_E_ATTRIBUTENOTFOUND for a missing key and MF_E_INVALIDTYPE for a value of another
// type; E_POINTER for a null output.
struct IAttributes : IUnknown {
  static constexpr Guid kIid = ComIds::kAttributes;
  using Parent = IUnknown;

  virtual HResult GetItem(const Guid& key, PropValue* value) = 0;
  virtual HResult SetItem(const Guid& key, const PropValue& value) = 0;
  virtual HResult GetUInt32(const Guid& key, std::uint32_t* value) = 0;
  virtual HResult SetUInt32(const Guid& key, std::uint32_t value) = 0;
  virtual HResult GetUInt64(const Guid& key, std::uint64_t* value) = 0;
  virtual HResult SetUInt64(const Guid& key, std::uint64_t value) = 0;
  virtual HResult GetGuid(const Guid& key, Guid* value) = 0;
  virtual HResult SetGuid(const Guid& key, const Guid& value) = 0;
  virtual HResult GetString(const Guid& key, std::string* value) = 0;
  virtual HResult SetString(const Guid& key, std::string_view value) = 0;
  // The object under `key` as the interface `iid`.
  virtual HResult GetUnknown(const Guid& key, const Guid& iid, void** object) = 0;
  virtual HResult SetUnknown(const Guid& key, IUnknown* object) = 0;
  // A missing key is no error.
  virtual HResult DeleteItem(const Guid& key) = 0;
  virtual HResult DeleteAllItems() = 0;
  virtual HResult GetCount(std::uint32_t* count) = 0;
  // E_INVALIDARG past the last item.
  virtual HResult GetItemByIndex(std::uint32_t index, Guid* key, PropValue* value) = 0;
  // Replaces everything in `destination` with copies of these items.
  virtual HResult CopyAllItems(IAttributes* destination) = 0;
};

}  // namespace pelmorant
