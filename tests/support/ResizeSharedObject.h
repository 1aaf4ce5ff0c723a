#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace pelmorant::testing {

// Sets the size of the shared-memory object `name` through a handle of its own, as another
// process of the user could while a reader holds it mapped. False when that failed.
inline bool ResizeSharedObject(const std::string& name, std::int64_t size) {
  const int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool resized = ftruncate(fd, static_cast<off_t>(size)) == 0;
  close(fd);
  return resized;
}

}  // namespace pelmorant::testing
