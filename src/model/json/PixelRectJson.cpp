#include "model/json/PixelRectJson.h"

#include "model/json/JsonRecord.h"

namespace pelmorant {

const JsonRecord<PixelRect>& DescribeJson(JsonTag<PixelRect>) {
  static const auto record = JsonRecord<PixelRect>()
                                 .Member("x", &PixelRect::X)
                                 .Member("y", &PixelRect::Y)
                                 .Member("width", &PixelRect::Width)
                                 .Member("height", &PixelRect::Height);
  return record;
}

}  // namespace pelmorant
