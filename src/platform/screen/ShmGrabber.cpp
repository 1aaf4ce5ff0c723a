/*
 * Grabs rectangles of a drawable through one shared memory segment that is kept between calls.
 * Grab and GrabInto both go through Fetch, which has Reserve provide enough room and then has the
 * server write the pixels at the start of the segment; CopyOpaque then sets the alpha bytes, in
 * place or while copying out. Every fetch overwrites the same memory, and a larger one replaces
 * it, so an earlier span from Grab must no longer be used. The connection is held by reference and
 * must outlive the grabber, whose destructor still sends a detach on it.
 */
#include "platform/screen/ShmGrabber.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/core/PlatformError.h"
#include "platform/screen/XcbConnection.h"

namespace pelmorant {
namespace {

// `to` = `from` with every alpha byte 255, in one pass (the two may be the same pixels): pixels
// of a 24-bit drawable leave their fourth byte undefined.
void CopyOpaque(std::span<const std::uint8_t> from, std::span<std::uint8_t> to) {
  const std::size_t count = from.size() / 4;
  const std::uint8_t* source = from.data();
  std::uint8_t* target = to.data();
  for (std::size_t i = 0; i < count; ++i) {
    // memcpy reads and writes the pixel without relying on the alignment of the byte pointers.
    // Each pixel is loaded before it is stored, which is what lets both spans be the same memory.
    std::uint32_t pixel;
    std::memcpy(&pixel, source + i * 4, 4);
    // On a little-endian machine the top byte of the word is the fourth in memory, the alpha.
    pixel |= 0xFF000000u;
    std::memcpy(target + i * 4, &pixel, 4);
  }
}

}  // namespace

ShmGrabber::ShmGrabber(const XcbConnection& x) : x_(x) {
  // Starts as null, so a missing extension and a failed version query end in the same test below.
  auto version = TakeXcbReply<xcb_shm_query_version_reply_t>(nullptr);
  if (x.Extension(&xcb_shm_id)) {
    version.reset(xcb_shm_query_version_reply(x.Get(), xcb_shm_query_version(x.Get()), nullptr));
  }
  // 1.1 fails, 1.2 and 2.0 pass.
  if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 2)) {
    throw PlatformError("xcb_shm_query_version", 0, "the display server offers no MIT-SHM 1.2");
  }
}

ShmGrabber::~ShmGrabber() { Release(); }

void ShmGrabber::Release() {
  // A null memory_ means that no segment is attached, which makes a second call harmless.
  if (memory_ == nullptr) return;
  xcb_shm_detach(x_.Get(), segment_);
  munmap(memory_, capacity_);
  memory_ = nullptr;
  capacity_ = 0;
}

// Grows the segment only when needed and never shrinks it: after a 1920 x 1080 grab (8294400
// bytes), an 800 x 600 one (1920000 bytes) reuses it. The old segment is released first, so if a
// step below throws, the grabber is left empty and a later call can try again.
void ShmGrabber::Reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  Release();
  int fd = memfd_create("pelmorant-screen-capture", MFD_CLOEXEC);
  if (fd < 0) PlatformError::ThrowLast("memfd_create");
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    // Saved first, because close may change errno.
    int error = errno;
    close(fd);
    throw PlatformError("ftruncate", error);
  }
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    int error = errno;
    close(fd);
    throw PlatformError("mmap", error);
  }
  // The mapping already exists at this point and stays valid after the descriptor is closed.
  segment_ = xcb_generate_id(x_.Get());
  // xcb hands the descriptor to the server and closes it.
  auto attached = xcb_request_check(x_.Get(), xcb_shm_attach_fd_checked(x_.Get(), segment_, fd, 0));
  if (attached != nullptr) {
    std::free(attached);
    munmap(memory, bytes);
    throw PlatformError("xcb_shm_attach_fd", 0, "the display server refused the shared memory");
  }
  // Recorded only once the server has accepted the segment, so Release never detaches one that was
  // refused.
  memory_ = static_cast<std::uint8_t*>(memory);
  capacity_ = bytes;
}

bool ShmGrabber::Fetch(xcb_drawable_t drawable, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::uint8_t* errorCode) {
  if (errorCode != nullptr) *errorCode = 0;
  if (width <= 0 || height <= 0) return false;
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  Reserve(bytes);
  xcb_generic_error_t* error = nullptr;
  // The server has finished writing once this reply arrives, so the shared pixels may be read only
  // after it.
  auto image = TakeXcbReply(xcb_shm_get_image_reply(
      x_.Get(),
      xcb_shm_get_image(x_.Get(), drawable, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                        static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
      &error));
  if (error != nullptr) {
    if (errorCode != nullptr) *errorCode = error->error_code;
    std::free(error);
  }
  // The size must match exactly, so a drawable whose format is not 4 bytes a pixel counts as
  // refused.
  return image && image->size == bytes;
}

std::span<std::uint8_t> ShmGrabber::Grab(xcb_drawable_t drawable, std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height, std::uint8_t* errorCode) {
  if (!Fetch(drawable, x, y, width, height, errorCode)) return {};
  const std::span<std::uint8_t> pixels(memory_, std::size_t(width) * std::size_t(height) * 4);
  CopyOpaque(pixels, pixels);
  return pixels;
}

bool ShmGrabber::GrabInto(xcb_drawable_t drawable, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, std::span<std::uint8_t> into, std::uint8_t* errorCode) {
  // Checked before anything is requested. An empty rectangle skips the check and comes back as
  // false from Fetch.
  if (width > 0 && height > 0 && into.size() != std::size_t(width) * std::size_t(height) * 4) {
    throw std::invalid_argument("ShmGrabber::GrabInto: the picture does not hold the rectangle");
  }
  if (!Fetch(drawable, x, y, width, height, errorCode)) return false;
  // into.size() equals the fetched byte count here, by the check above.
  CopyOpaque({memory_, into.size()}, into);
  return true;
}

}  // namespace pelmorant
