#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pelmorant {

enum class SharedAccess { ReadOnly, ReadWrite };

// What the system tells of a shared-memory object: its size, owner, permission bits and whether
// it is a plain object (not a device, folder or link).
struct SharedObjectStatus {
  std::uint64_t Size = 0;
  std::uint32_t Owner = 0;
  std::uint32_t Mode = 0;  // the permission bits, e.g. 0600
  bool IsRegular = false;
};

// A mapped range of a shared-memory object; unmapped on Dispose or destruction.
class SharedView {
 public:
  SharedView() = default;
  SharedView(SharedView&& other) noexcept;
  SharedView& operator=(SharedView&& other) noexcept;
  ~SharedView();

  // The mapped bytes (empty once disposed). Writing is allowed only in a read-write view.
  std::span<std::uint8_t> Bytes() const { return {address_, length_}; }
  void Dispose();

 private:
  friend class SharedSection;
  SharedView(std::uint8_t* address, std::size_t length) : address_(address), length_(length) {}
  std::uint8_t* address_ = nullptr;
  std::size_t length_ = 0;
};

// A named shared-memory object in the user's namespace (POSIX shm, "/" + name). The creator's
// handle removes the name when it is disposed, so the object disappears once every process has
// closed it. Objects are created for the owner only (mode 0600).
class SharedSection {
 public:
  SharedSection(SharedSection&& other) noexcept;
  SharedSection& operator=(SharedSection&& other) noexcept;
  ~SharedSection();

  // Creates a new zero-filled object of `size` bytes, read-write, or none when an object of
  // that name already exists (which is left untouched). Throws PlatformError on other failures.
  static std::optional<SharedSection> CreateNew(const std::string& name, std::size_t size);

  // Opens an existing object, or none when there is no object of that name or it is still empty
  // (its creator has not sized it yet). Throws
  // PlatformError on other failures (such as a refused access).
  static std::optional<SharedSection> Open(const std::string& name, SharedAccess access);

  // Another handle to the same object with the same access; it never removes the name.
  SharedSection Duplicate() const;

  // Maps the first `length` bytes with `access`. Throws PlatformError when the object holds
  // fewer bytes (touching a page past its end would kill the process) or the mapping fails.
  SharedView Map(std::size_t length, SharedAccess access) const;

  // The object's size in bytes now.
  std::uint64_t Size() const;
  // The object's size, owner and mode now.
  SharedObjectStatus Status() const;
  const std::string& Name() const { return name_; }

  // Closes the handle; the creator's handle also removes the name. Later calls do nothing.
  void Dispose();

 private:
  SharedSection(std::string name, int descriptor, bool removesName);
  std::string name_;
  int descriptor_ = -1;
  bool removesName_ = false;
};

}  // namespace pelmorant
