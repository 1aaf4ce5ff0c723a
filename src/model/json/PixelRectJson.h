#pragma once

#include "model/core/PixelRect.h"
#include "model/json/JsonRecordFwd.h"

namespace pelmorant {

// Stored as {"x", "y", "width", "height"}; a missing member reads as 0.
const JsonRecord<PixelRect>& DescribeJson(JsonTag<PixelRect>);

}  // namespace pelmorant
