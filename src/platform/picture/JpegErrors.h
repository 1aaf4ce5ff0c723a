#pragma once

#include <jpeglib.h>

#include <csetjmp>

namespace pelmorant {

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// reader or writer with the library's message kept.
struct JpegErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Return;
  char Message[JMSG_LENGTH_MAX];
};

inline void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->Message);
  std::longjmp(errors->Return, 1);
}

}  // namespace pelmorant
