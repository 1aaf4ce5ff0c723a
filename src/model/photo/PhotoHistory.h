#pragma once

#include "model/photo/EditHistory.h"
#include "model/photo/PhotoState.h"

namespace pelmorant {

// The history of one open picture: states compared by PhotoState's equality.
using PhotoHistory = EditHistory<PhotoStatePtr, PointeeEquals>;

}  // namespace pelmorant
