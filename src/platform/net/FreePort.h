#pragma once

namespace pelmorant {

// A TCP port on 127.0.0.1 that was free a moment ago: the port the system assigns to a listener
// on port 0, which is closed again. Nothing reserves it afterwards. Throws PlatformError when
// no listener can be made.
int FreePort();

}  // namespace pelmorant
