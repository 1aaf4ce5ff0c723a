#pragma once

namespace pelmorant {

// The compiler's 128-bit integer, for products of two 64-bit values (time conversions) that must
// not overflow. __extension__ keeps -Wpedantic quiet about the type.
__extension__ using Int128 = __int128;

}  // namespace pelmorant
