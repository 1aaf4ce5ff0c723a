/*
 * Fetches the X resources text from the root window over a connection that lives only for this
 * call, and has ScaleFromResources parse it.
 */
#include "platform/layered/DesktopScale.h"

#include <xcb/xcb.h>

#include "platform/core/PlatformError.h"
#include "platform/layered/LayeredWindow.h"
#include "platform/screen/XcbConnection.h"

namespace pelmorant {

double ReadDesktopScale() {
  try {
    const XcbConnection x;
    const auto resources = x.Text(x.Root(), XCB_ATOM_RESOURCE_MANAGER);
    return resources ? ScaleFromResources(*resources) : 1.0;
  } catch (const PlatformError&) {
    return 1.0;
  }
}

}  // namespace pelmorant
