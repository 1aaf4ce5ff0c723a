#pragma once

#include "platform/core/Guid.h"

// The two attribute keys under which the application tells the camera media source which
// Output Feed to open: the session id (on Linux the user's uid), an unsigned 32-bit value, and
// the Output Feed name, a string.
namespace pelmorant::CameraIdentity {

// e794b89c-32c4-49c9-a514-7ef072217879
inline constexpr Guid SessionIdKey{0xe794b89c, 0x32c4, 0x49c9, {0xa5, 0x14, 0x7e, 0xf0, 0x72, 0x21, 0x78, 0x79}};

// 5d1f0c47-8f62-4b0e-9a8e-3f6c2b7d41a9
inline constexpr Guid OutputFeedNameKey{0x5d1f0c47, 0x8f62, 0x4b0e, {0x9a, 0x8e, 0x3f, 0x6c, 0x2b, 0x7d, 0x41, 0xa9}};

// The class id of the camera media source's activator, {0a126789-dbf8-4cc7-9ea4-aa37fbdf4758}:
// the library registers itself under it and its host asks for it.
inline constexpr Guid kSourceClassId{0x0a126789, 0xdbf8, 0x4cc7, {0x9e, 0xa4, 0xaa, 0x37, 0xfb, 0xdf, 0x47, 0x58}};

}  // namespace pelmorant::CameraIdentity
