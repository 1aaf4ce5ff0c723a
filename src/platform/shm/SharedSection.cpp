#include "platform/shm/SharedSection.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <utility>

#include <fmt/format.h>

#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

std::string PathOf(const std::string& name) { return "/" + name; }

int ProtectionOf(SharedAccess access) { return access == SharedAccess::ReadWrite ? PROT_READ | PROT_WRITE : PROT_READ; }

}  // namespace

SharedView::SharedView(SharedView&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), length_(std::exchange(other.length_, 0)) {}

SharedView& SharedView::operator=(SharedView&& other) noexcept {
  if (this != &other) {
    Dispose();
    address_ = std::exchange(other.address_, nullptr);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

SharedView::~SharedView() { Dispose(); }

void SharedView::Dispose() {
  if (address_ == nullptr) return;
  munmap(address_, length_);
  address_ = nullptr;
  length_ = 0;
}

SharedSection::SharedSection(std::string name, int descriptor, bool removesName)
    : name_(std::move(name)), descriptor_(descriptor), removesName_(removesName) {}

SharedSection::SharedSection(SharedSection&& other) noexcept
    : name_(std::move(other.name_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      removesName_(std::exchange(other.removesName_, false)) {}

SharedSection& SharedSection::operator=(SharedSection&& other) noexcept {
  if (this != &other) {
    Dispose();
    name_ = std::move(other.name_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    removesName_ = std::exchange(other.removesName_, false);
  }
  return *this;
}

SharedSection::~SharedSection() { Dispose(); }

std::optional<SharedSection> SharedSection::CreateNew(const std::string& name, std::size_t size) {
  const std::string path = PathOf(name);
  const int descriptor = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (descriptor < 0) {
    if (errno == EEXIST) return std::nullopt;
    PlatformError::ThrowLast("shm_open(" + path + ")");
  }
  // From here the object is ours: a failure closes and removes it again.
  SharedSection section(name, descriptor, true);
  // The mode is exactly owner read-write, whatever the process umask.
  if (fchmod(descriptor, S_IRUSR | S_IWUSR) != 0) PlatformError::ThrowLast("fchmod(" + path + ")");
  if (ftruncate(descriptor, static_cast<off_t>(size)) != 0) PlatformError::ThrowLast("ftruncate(" + path + ")");
  return section;
}

std::optional<SharedSection> SharedSection::Open(const std::string& name, SharedAccess access) {
  const std::string path = PathOf(name);
  const int flags = (access == SharedAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  const int descriptor = shm_open(path.c_str(), flags, 0);
  if (descriptor < 0) {
    if (errno == ENOENT) return std::nullopt;
    PlatformError::ThrowLast("shm_open(" + path + ")");
  }
  SharedSection section(name, descriptor, false);
  // The creator sizes its object just after making it: until then the object is not there yet.
  if (section.Size() == 0) return std::nullopt;
  return section;
}

SharedSection SharedSection::Duplicate() const {
  const int descriptor = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) PlatformError::ThrowLast("fcntl(F_DUPFD_CLOEXEC, " + PathOf(name_) + ")");
  return SharedSection(name_, descriptor, false);
}

std::uint64_t SharedSection::Size() const { return Status().Size; }

SharedObjectStatus SharedSection::Status() const {
  struct stat st {};
  if (fstat(descriptor_, &st) != 0) PlatformError::ThrowLast("fstat(" + PathOf(name_) + ")");
  return {static_cast<std::uint64_t>(st.st_size), static_cast<std::uint32_t>(st.st_uid),
          static_cast<std::uint32_t>(st.st_mode & 07777), S_ISREG(st.st_mode)};
}

SharedView SharedSection::Map(std::size_t length, SharedAccess access) const {
  const std::uint64_t size = Size();
  if (size < length) {
    throw PlatformError("mmap(" + PathOf(name_) + ")", EINVAL,
                        fmt::format("the object holds {} bytes, fewer than the {} to map", size, length));
  }
  void* address = mmap(nullptr, length, ProtectionOf(access), MAP_SHARED, descriptor_, 0);
  if (address == MAP_FAILED) PlatformError::ThrowLast("mmap(" + PathOf(name_) + ")");
  return SharedView(static_cast<std::uint8_t*>(address), length);
}

void SharedSection::Dispose() {
  if (descriptor_ < 0) return;
  close(descriptor_);
  descriptor_ = -1;
  if (removesName_) shm_unlink(PathOf(name_).c_str());
  removesName_ = false;
}

}  // namespace pelmorant
