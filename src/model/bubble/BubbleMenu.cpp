#include "model/bubble/BubbleMenu.h"

namespace pelmorant::BubbleMenu {

std::vector<BubbleMenuItem> Items(const BubbleSettings& settings, bool recording, bool sharing) {
  std::vector<BubbleMenuItem> items = {
      {kCircle, "&Circle", settings.Shape == BubbleShape::Circle},
      {kRoundedSquare, "&Rounded square", settings.Shape == BubbleShape::RoundedSquare},
      {},
      {kMirror, "&Mirror", settings.Mirror},
      {kSnapToCorner, "S&nap to a corner", settings.SnapToCorner},
      {},
      {kRecord, recording ? "&Stop recording" : "Record &screen\u2026"},
  };
  if (sharing) items.push_back({kStopSharing, "Stop sh&aring"});
  items.push_back({kHide, "&Hide the Bubble"});
  return items;
}

}  // namespace pelmorant::BubbleMenu
